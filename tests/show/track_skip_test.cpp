// A track keeps its composite while nothing that enters it changes, and
// composites again in the very frame a slot's input does; the kept picture
// is the one a fresh drawing gives.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gl/shader_cache.h"
#include "layer_fixture.h"
#include "media/globalmediacache.h"
#include "show/track.h"
#include "texture_picture.h"

namespace zvr_stest {
namespace {

// Larger than the clips' 64 x 48 media, which show 1:1 in the middle.
constexpr int k_w = 128, k_h = 96;

class track_skip_test : public layer_fixture {
 protected:
  void SetUp() override {
    layer_fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    cfg().set_int("/windows/out/", "rendersizeX", k_w);
    cfg().set_int("/windows/out/", "rendersizeY", k_h);
    cfg().set_int("/windows/misc/", "layer_count", 4);
    reset_layer_count_cache_for_tests();
    // Normal and Add with the opacity.
    track_links().layer_modes = []() -> const t_layer_mode_table& {
      static const t_layer_mode_table modes{
          {"BUFCOL = mix(BUFCOL, LAYCOL, LAYCOL.a * OPACITY);",
           "BUFCOL = vec4(BUFCOL.rgb + LAYCOL.rgb * (LAYCOL.a * OPACITY), BUFCOL.a);"},
          {"Normal", "Add"}};
      return modes;
    };
    drop_shader_cache();
    glEnableClientState(GL_VERTEX_ARRAY);
  }
  void TearDown() override {
    if (win_) win_->make_current();
    track_.reset();
    drop_shader_cache();
    layer_fixture::TearDown();
  }

  // A 4 x 4 texture of one colour standing for a clip's drawn picture.
  uint32_t solid(uint8_t r, uint8_t g, uint8_t b) {
    uint32_t t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    std::vector<uint8_t> texels;
    for (int i = 0; i < 16; ++i) texels.insert(texels.end(), {r, g, b, 255});
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glBindTexture(GL_TEXTURE_2D, 0);
    textures_.push_back(t);
    return t;
  }
  // A clip whose last drawing gave the texture.
  zvr_clip& drawn_clip(uint32_t texture) {
    zvr_clip& c = make_clip(true, false);
    c.output_texture = texture;
    c.kept_picture.forget();
    return c;
  }
  // Red, full, in slot 0; green at half opacity and half size over it in slot 1.
  zvr_track& two_layer_track() {
    track_ = std::make_unique<zvr_track>();
    red_ = &drawn_clip(solid(255, 0, 0));
    green_ = &drawn_clip(solid(0, 255, 0));
    bottom_ = track_->load_clip_into_layer(0, zvr_wptr<zvr_clip>(red_)).get();
    top_ = track_->load_clip_into_layer(1, zvr_wptr<zvr_clip>(green_)).get();
    top_->opacity_slider.setValue(0.5f);
    top_->scale_slider.setValue(0.1f);
    return *track_;
  }
  // One frame: the pool serviced (last frame's one-frame textures back), then the composite.
  t_picture frame() {
    zvr_globalmediacache::service_pools();
    track_->compile_shader();
    return read_back(track_->composite_texture);
  }
  // The composite drawn from scratch, nothing kept.
  t_picture fresh() {
    track_->kept_composite.forget();
    track_->compile_shader();
    return read_back(track_->composite_texture);
  }

  std::unique_ptr<zvr_track> track_;
  zvr_clip* red_ = nullptr;
  zvr_clip* green_ = nullptr;
  zvr_layer* bottom_ = nullptr;
  zvr_layer* top_ = nullptr;
};

TEST_F(track_skip_test, an_unchanged_track_keeps_the_picture_a_fresh_composite_gives) {
  zvr_track& track = two_layer_track();
  const t_picture first = frame();
  ASSERT_EQ(first.width, k_w);
  const uint32_t kept = track.composite_texture;
  const uint64_t reuses = track.kept_composite.reuses();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(frame(), first);
    // The pool lends other textures of that size, never the kept one.
    const uint32_t other = zvr_globalmediacache::get_pooled_texture(k_w, k_h, pooled_texture::tag_one_frame,
                                                                    pooled_texture::kind_uncompressed, GL_RGBA);
    EXPECT_NE(other, kept);
  }
  EXPECT_EQ(track.kept_composite.reuses(), reuses + 5);
  EXPECT_EQ(track.composite_texture, kept);
  EXPECT_EQ(fresh(), first) << "the kept composite is pixel for pixel a fresh one";
}

TEST_F(track_skip_test, a_change_after_unchanged_frames_shows_in_the_next_composite) {
  zvr_track& track = two_layer_track();
  frame();
  const uint32_t blue = solid(0, 0, 255);
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"layer opacity", [&] { top_->opacity_slider.setValue(0.25f); }},
      {"layer translation", [&] { top_->translation_x_slider.setValue(0.7f); }},
      {"layer scale", [&] { top_->scale_slider.setValue(0.15f); }},
      {"layer rotation", [&] { top_->rotation_slider.setValue(0.6f); }},
      {"tiling", [&] { top_->tiling_mode.selected = 3; }},
      {"blend mode", [&] {
         top_->blend_mode.selected = 1;
         track.mark_stale();  // as the layer's draw does on a new mode
       }},
      {"clip drew another texture", [&] {
         green_->output_texture = blue;
         green_->kept_picture.forget();
       }},
      {"clip drew anew into the same texture", [&] {
         const std::vector<uint8_t> yellow(4 * 4 * 4, 255);
         glBindTexture(GL_TEXTURE_2D, blue);
         glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, yellow.data());
         glBindTexture(GL_TEXTURE_2D, 0);
         green_->kept_picture.forget();
       }},
      {"another clip in the slot", [&] { top_->set_clip(zvr_wptr<zvr_clip>(red_)); }},
      {"layer deleted", [&] { track.delete_layer(zvr_wptr<zvr_layer>(top_)); }},
      {"render size", [&] { cfg().set_int("/windows/out/", "rendersizeX", k_w + 4); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 3; ++i) frame();
    const t_picture before = frame();
    const uint64_t reuses = track.kept_composite.reuses();
    c.change();
    const t_picture after = frame();
    EXPECT_EQ(track.kept_composite.reuses(), reuses) << "composited anew";
    EXPECT_FALSE(after == before) << "the change shows";
    EXPECT_EQ(after, fresh()) << "as a fresh composite draws it";
  }
}

// A slot whose clip drew no picture has no part in the composite (it would
// sample whatever its unit holds): the composite is kept while it stays so.
TEST_F(track_skip_test, a_slot_without_a_drawn_clip_picture_is_left_out_and_the_composite_is_kept) {
  track_ = std::make_unique<zvr_track>();
  zvr_clip& undrawn = make_clip(true, false);  // output_texture 0: nothing bound for its slot
  track_->load_clip_into_layer(0, zvr_wptr<zvr_clip>(&undrawn));
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_GT(track_->kept_composite.reuses(), 0u);
}

}  // namespace
}  // namespace zvr_stest
