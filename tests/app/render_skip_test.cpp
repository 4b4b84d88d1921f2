// The renderer keeps the tracks' composite while none of its inputs
// changes; the final effect still runs on it every frame, and any change
// shows in the very next frame as a fresh composite draws it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "clips/clip.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "render_fixture.h"
#include "show/layer.h"
#include "show/track.h"

namespace zvr_rtest {
namespace {

constexpr int k_size = 16;

// A loaded still of 4 x 4 in one colour.
class still_medium : public zvr_cached_media {
 public:
  // A single frame: the picture does not change with time, so only the test's own changes can
  // alter the output.
  still_medium() {
    width = height = 4;
    frame_count = 1;
    frame_time = 40.0f;
  }
  // Needs a current GL context, which is why the fixture's TearDown makes the window current
  // before it drops the media.
  ~still_medium() override {
    if (picture) glDeleteTextures(1, &picture);
  }
  // Painting again replaces the texels under the same texture name. The 16 texels are the 4 x 4
  // picture.
  void paint(uint8_t r, uint8_t g, uint8_t b) {
    if (!picture) glGenTextures(1, &picture);
    std::vector<uint8_t> texels;
    for (int i = 0; i < 16; ++i) texels.insert(texels.end(), {r, g, b, 255});
    glBindTexture(GL_TEXTURE_2D, picture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // The default minifying filter wants mipmaps, and without them the texture would be
    // incomplete. Nearest filtering also keeps the one colour exact.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  int32_t get_type() const override { return media_kind::still_picture; }
  bool openVerifyInit(const wxString&) override { return true; }
  // Lends the texture's name and ignores the widget and the number; the medium stays the owner.
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override { texture = picture; }

  uint32_t picture = 0;
};

// Takes the size from the texture itself, so it serves the 16 x 16 output and the 640 x 480
// loopback alike. Rows of RGBA are packed, bottom first.
std::vector<uint8_t> read_back(uint32_t texture) {
  GLint w = 0, h = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return px;
}

class render_skip_test : public render_fixture {
 protected:
  void SetUp() override {
    render_fixture::SetUp();
    // A skip or failure inside the base SetUp has only left that function, and the members used
    // below may be null.
    if (IsSkipped() || HasFatalFailure()) return;
    // Programs cached under an earlier test's context are not this one's.
    drop_shader_cache();
    cfg().set_int("/windows/out/", "rendersizeX", k_size);
    cfg().set_int("/windows/out/", "rendersizeY", k_size);
    medium_ = std::make_unique<still_medium>();
    medium_->paint(200, 80, 40);
    other_ = std::make_unique<still_medium>();
    other_->paint(20, 40, 250);
    clip_ = std::make_unique<zvr_clip>();
    // The clip gets a plain pointer, medium_ keeps the ownership. TearDown therefore undoes this
    // chain from the other end: layer, clip, medium.
    clip_->set_media(medium_.get(), true);
    track().load_clip_into_layer(0, zvr_wptr<zvr_clip>(clip_.get()));
    zvr_render& r = make_render();
    r.set_box(0.0f, 0.0f, 5.0f, 5.0f);
  }
  void TearDown() override {
    if (win_) win_->make_current();
    // Null when the base SetUp stopped early. The layers go before the clip they were given is
    // destroyed.
    if (tracks_) {
      track().remove_all_layers();
      track().delete_removed_layers(true);
    }
    if (clip_) clip_->set_media(nullptr, true);
    clip_.reset();
    medium_.reset();
    other_.reset();
    render_fixture::TearDown();
  }

  zvr_track& track() { return *tracks_->tracks.at(0); }
  // One frame of the loop: the renderer's pass (clips, tracks, composite,
  // final effect), then the pool's service. The output as drawn in it.
  std::vector<uint8_t> frame() {
    // Counted up before the draw, so that each pass runs under a new frame number.
    ++frame_counter;
    begin_frame(64, 64);
    render_->draw();
    // Read before the pools are serviced, while the texture surely still holds this frame's
    // picture.
    const std::vector<uint8_t> px = read_back(render_->output_texture);
    zvr_globalmediacache::service_pools();
    return px;
  }
  // Dropping the kept composite forces the next pass to draw it anew, which gives the reference
  // for a reused one. It counts as a full frame.
  std::vector<uint8_t> fresh() {
    render_->kept_output.forget();
    return frame();
  }
  std::vector<uint8_t> loopback() const { return read_back(render_->loopback_texture); }
  // The loopback picture drawn from this frame's tap picture, whatever was kept.
  std::vector<uint8_t> loopback_drawn_anew() {
    // Emptying the record of what the loopback was drawn from makes the taps draw it again. No new
    // frame is run, so both pictures come from the same tap picture.
    render_->loopback_drawn_from.clear();
    render_->output_taps();
    return loopback();
  }

  std::unique_ptr<still_medium> medium_;
  std::unique_ptr<still_medium> other_;
  std::unique_ptr<zvr_clip> clip_;
};

// One change of what the output is drawn from, and whether it changes pixels.
struct t_change_case {
  const char* what;
  std::function<void()> change;
  bool changes_pixels;
};

TEST_F(render_skip_test, an_unchanged_output_keeps_the_composite_a_fresh_one_draws) {
  frame();
  // The second frame is the reference, as the first one has nothing kept to start from.
  const std::vector<uint8_t> first = frame();
  const uint32_t kept = render_->output_texture;
  const uint64_t reuses = render_->kept_output.reuses();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(frame(), first);
    EXPECT_EQ(render_->output_texture, kept);
  }
  // Exactly one reuse for each of the four frames, so none of them was composited in secret with
  // the same pixels.
  EXPECT_EQ(render_->kept_output.reuses(), reuses + 4);
  EXPECT_GT(track().kept_composite.reuses(), 0u) << "the track kept its composite too";
  EXPECT_EQ(fresh(), first) << "pixel for pixel";
}

TEST_F(render_skip_test, a_change_after_unchanged_frames_shows_in_the_next_frame) {
  // The changes add up, as no case is undone: the track fader is moved while the master opacity is
  // already 0.5. Each case is compared only with the frame just before it.
  const t_change_case cases[] = {
      {"master opacity", [&] { render_->slider_opacity.setValue(0.5f); }, true},
      {"track fader", [&] { track().setValue(0.5f); }, true},
      {"final rotation", [&] { render_->slider_rotation.setValue(0.1f); }, true},
      {"final scale", [&] { render_->slider_scale.setValue(0.1f); }, true},
      {"final translation", [&] { render_->slider_translationY.setValue(0.7f); }, true},
      {"the clip shows another still", [&] { clip_->set_media(other_.get(), true); }, true},
      {"layer opacity", [&] { track().layers[0]->opacity_slider.setValue(0.3f); }, true},
      {"program rebuilt", [&] { render_->rebuild_program = true; }, false},
  };
  for (int i = 0; i < 3; ++i) frame();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> before = frame();
    const uint64_t reuses = render_->kept_output.reuses();
    c.change();
    const std::vector<uint8_t> after = frame();
    // An unchanged count means that the frame after the change did not reuse the composite. This
    // also catches the rebuilt program, whose pixels stay the same.
    EXPECT_EQ(render_->kept_output.reuses(), reuses) << "composited anew";
    if (c.changes_pixels) {
      EXPECT_NE(after, before);
    }
    // A stale part in the composite would differ from one drawn from nothing kept.
    EXPECT_EQ(after, fresh());
    for (int i = 0; i < 2; ++i) EXPECT_EQ(frame(), after) << "kept again";
    EXPECT_GT(render_->kept_output.reuses(), reuses);
  }
}

TEST_F(render_skip_test, the_final_effect_runs_every_frame_on_the_kept_composite) {
  render_->final_effect_name = "Gains";
  for (int i = 0; i < 3; ++i) frame();
  const std::vector<uint8_t> before = frame();
  const uint64_t reuses = render_->kept_output.reuses();
  // Parameter 0 is "Gain", the first slider uniform in the shader text.
  zvr_wptr<zvr_widget> gain = render_->get_effect_param_widget(0);
  ASSERT_TRUE(gain);
  gain->setValue(0.0f);  // gain 0: only the bias is left
  const std::vector<uint8_t> after = frame();
  EXPECT_GT(render_->kept_output.reuses(), reuses) << "the composite under the effect was kept";
  EXPECT_NE(after, before);
  // The shader gives c.rgb * 0 + 0.25, and 0.25 * 255 is 63.75, so the red byte is about 64
  // whatever the clip's colour.
  EXPECT_NEAR(after[0], 64, 2) << "bias 0.25 alone";
}

TEST_F(render_skip_test, the_loopback_picture_is_the_one_drawn_anew_at_rest_and_after_every_change) {
  for (int i = 0; i < 3; ++i) frame();
  const std::vector<uint8_t> rest = loopback();
  ASSERT_EQ(rest.size(), 640u * 480u * 4u);
  EXPECT_EQ(loopback_drawn_anew(), rest);

  // At rest the loopback is not drawn again: a picture put into it stays.
  const std::vector<uint8_t> zeros(rest.size(), 0);
  // Black texels serve as a marker: a loopback drawn again in the next frame would overwrite them.
  glBindTexture(GL_TEXTURE_2D, render_->loopback_texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  frame();
  EXPECT_EQ(loopback(), zeros) << "kept at rest";
  EXPECT_EQ(loopback_drawn_anew(), rest);

  zvr_wptr<zvr_widget> gain;
  // The order matters: the gain can only be fetched once the case before it has chosen "Gains".
  // The last three cases must leave the loopback's pixels alone.
  const t_change_case cases[] = {
      {"master opacity", [&] { render_->slider_opacity.setValue(0.5f); }, true},
      {"track fader", [&] { track().setValue(0.5f); }, true},
      {"final rotation", [&] { render_->slider_rotation.setValue(0.1f); }, true},
      {"the clip shows another still", [&] { clip_->set_media(other_.get(), true); }, true},
      {"a final effect over the kept composite", [&] { render_->final_effect_name = "Gains"; }, true},
      {"its gain",
       [&] {
         gain = render_->get_effect_param_widget(0);
         ASSERT_TRUE(gain);
         gain->setValue(0.0f);
       },
       true},
      {"no final effect again", [&] { render_->final_effect_name = "0-No-Effect"; }, true},
      {"a clear colour left by another pass", [&] { glClearColor(0.0f, 1.0f, 0.0f, 1.0f); }, false},
      {"a frame history", [&] { render_->output.frame_history_length = 2; }, false},
      {"no frame history", [&] { render_->output.frame_history_length = 0; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frame();
    const std::vector<uint8_t> before = loopback();
    c.change();
    frame();
    const std::vector<uint8_t> after = loopback();
    // Drawing anew also renews the record, so the frames that follow are at rest again.
    EXPECT_EQ(after, loopback_drawn_anew());
    for (int i = 0; i < 2; ++i) {
      frame();
      EXPECT_EQ(loopback(), after) << "the same at rest";
    }
    if (c.changes_pixels) {
      EXPECT_NE(after, before);
    }
  }
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

TEST_F(render_skip_test, a_frame_history_takes_a_new_texture_every_frame) {
  frame();
  // While earlier outputs are held in the history, drawing into the same texture would overwrite
  // them. The newest one is at the back.
  render_->output.frame_history_length = 2;
  std::vector<uint32_t> outputs;
  for (int i = 0; i < 3; ++i) {
    frame();
    outputs.push_back(render_->output_texture);
    EXPECT_EQ(render_->output_texture, render_->output.frame_history.back());
  }
  EXPECT_NE(outputs[1], outputs[2]);
}

}  // namespace
}  // namespace zvr_rtest
