// A still clip keeps its last picture while nothing it is drawn from
// changes, and draws again in the very frame something does; a movie draws
// every frame.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gl/shader_cache.h"
#include "clip_test_support.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "effects/effect_manager.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "media/movie_decoder.h"
#include "media/movie_media.h"
#include "movie_fixtures.h"
#include "test_environment.h"

namespace zvr_ctest {
namespace {

using rgb = std::array<int, 3>;

// Reads level 0 back as four bytes per pixel with no row padding, taking the size from the texture
// itself. It leaves the texture bound and the pack alignment at 1.
std::vector<uint8_t> pixels_of(unsigned int texture, int& width, int& height) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  std::vector<uint8_t> px(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

rgb centre_of(unsigned int texture) {
  int w = 0, h = 0;
  const std::vector<uint8_t> px = pixels_of(texture, w, h);
  // No colour channel can be negative, so a texture without pixels fails the comparison instead of
  // looking black.
  if (px.empty()) return {-1, -1, -1};
  // For 8 x 8 this is row 4, column 4: (4 * 8 + 4) * 4 = byte 144.
  const std::size_t i = (static_cast<std::size_t>(h / 2) * w + w / 2) * 4;
  return {px[i], px[i + 1], px[i + 2]};
}

void expect_near(const rgb& got, const rgb& want, const std::string& what) {
  // Two steps of 255 are allowed for rounding on the way through the shaders.
  for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 2) << what << ", channel " << c;
}

class StillSkipTest : public clip_test {
 protected:
  void SetUp() override {
    install_still_picture_kind();
    clip_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Programs cached under an earlier test's context are not this one's.
    drop_shader_cache();
    effects_ = make_shipped_effect_manager();
    if (!effects_) GTEST_SKIP() << "no shipped packs (scripts/make-resources.sh)";
    // A new GL context starts with this array disabled, and each test gets its own window.
    glEnableClientState(GL_VERTEX_ARRAY);
    // A fixed starting time, which frame() moves on by 40 each time, so these tests do not depend
    // on the real clock.
    set_frame_time(20000.0);
  }
  void TearDown() override {
    if (win_) win_->make_current();
    clip_.reset();
    g_effectmanager = nullptr;
    effects_.reset();
    drop_shader_cache();
    clip_test::TearDown();
  }

  // An 8 x 8 PNG of one colour, opened (or reloaded) through the cache.
  zvr_cached_media* open_picture(const std::string& name, const rgb& c, bool reload = false) {
    // The same name gives the same file, so a second call overwrites the picture; with reload set,
    // the cache is asked to read it again.
    const std::string file = zvr_test::scratch_directory() + "/" + name + ".png";
    const std::string command = "convert -size 8x8 'xc:rgb(" + std::to_string(c[0]) + "," + std::to_string(c[1]) +
                                "," + std::to_string(c[2]) + ")' -alpha off 'PNG24:" + file + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    auto* pic = dynamic_cast<zvr_cached_pic*>(cache_->get_media(wxString::FromUTF8(file), false, reload));
    if (pic) pic->wait_for_loader();
    return pic;
  }
  // Its own footage pass every frame: the medium's texture as it is would
  // keep no picture of the clip's.
  zvr_clip& make_clip(zvr_cached_media* medium) {
    clip_ = std::make_unique<zvr_clip>();
    clip_->direct_picture_allowed = false;
    clip_->set_media(medium, true);
    return *clip_;
  }
  // One frame of the cycle: the clip renders, the pool is serviced after.
  void frame(zvr_clip& clip) {
    // Counter and time move on even when nothing else does, so a picture is not kept merely
    // because time stood still.
    frame_counter.store(frame_counter.load() + 1);
    set_frame_time(frame_time.load() + 40.0);
    clip.render_frame();
  }
  void end_frame() { zvr_globalmediacache::service_pools(); }
  // A few frames with nothing changed; the last one's picture stays readable.
  void settle(zvr_clip& clip, int frames = 4) {
    for (int i = 0; i < frames; ++i) {
      // The pool is serviced before the render and not after it, so the picture of the last round
      // has not been through a service yet when the test reads it.
      end_frame();
      frame(clip);
    }
  }
  zvr_widget& brightness(zvr_clip& clip) {
    return *effects_->get_parameter_widget("Brightness-Contrast", zvr_wptr<zvr_widget>(&clip), 0);
  }

  std::unique_ptr<zvr_effectmanager> effects_;
  std::unique_ptr<zvr_clip> clip_;
};

TEST_F(StillSkipTest, UnchangedStillKeepsItsPictureThroughPoolServices) {
  zvr_cached_media* pic = open_picture("kept_still", {200, 100, 50});
  ASSERT_NE(pic, nullptr);
  zvr_clip& clip = make_clip(pic);
  // Replaces the first entry of the chain. Inverting takes each channel from 255: 200, 100, 50
  // become 55, 155, 205.
  clip.effect_names[0] = "Invert";
  frame(clip);
  const rgb first = centre_of(clip.output_texture);
  expect_near(first, {55, 155, 205}, "inverted");
  settle(clip, 2);  // the footage effect's declarations are known from here on
  const uint64_t reuses = clip.kept_picture.reuses();
  const unsigned int kept = clip.output_texture;
  // Other one-frame textures of the same size taken meanwhile must not be the kept one.
  for (int i = 0; i < 6; ++i) {
    end_frame();
    frame(clip);
    // Asks for the size and format of the clip's own picture, the request most likely to be given
    // that texture if it had wrongly become free.
    const uint32_t other = zvr_globalmediacache::get_pooled_texture(8, 8, pooled_texture::tag_one_frame,
                                                                    pooled_texture::kind_uncompressed, GL_RGBA);
    EXPECT_NE(other, kept);
  }
  // One reuse for each of the six frames: a single redraw would leave the count short.
  EXPECT_EQ(clip.kept_picture.reuses(), reuses + 6) << "no drawing while nothing changed";
  EXPECT_EQ(clip.output_texture, kept);
  expect_near(centre_of(clip.output_texture), first, "the same picture");
}

// Each change, made after several unchanged frames, shows in the next frame.
TEST_F(StillSkipTest, EveryChangeShowsInTheNextFrame) {
  zvr_cached_media* pic = open_picture("changing_still", {200, 100, 40});
  ASSERT_NE(pic, nullptr);
  zvr_cached_media* other = open_picture("other_still", {10, 20, 250});
  ASSERT_NE(other, nullptr);
  zvr_clip& clip = make_clip(pic);
  clip.effect_names[0] = "Brightness-Contrast";
  frame(clip);
  settle(clip);
  expect_near(centre_of(clip.output_texture), {200, 100, 40}, "brightness 1: unchanged");

  // Each row starts from what the row before left, so the order matters. At 0.75 the brightness is
  // 1.5, an offset of +0.5 or 127.5: 200 is clipped to 255, 100 becomes 228 and 40 becomes 168.
  const struct {
    const char* what;
    std::function<void()> change;
    rgb want;
  } cases[] = {
      // Brightness 0..2 over the slider: 0.25 is 0.5, half the value added as an offset of -0.5.
      {"effect parameter", [&] { brightness(clip).setValue(0.75f); }, {255, 228, 168}},
      {"effect parameter back", [&] { brightness(clip).setValue(0.5f); }, {200, 100, 40}},
      {"effect added", [&] { clip.effect_names.Add("Invert"); }, {55, 155, 215}},
      {"effect removed", [&] { clip.effect_names.RemoveAt(1); }, {200, 100, 40}},
      {"another medium", [&] { clip.set_media(other, true); }, {10, 20, 250}},
      {"the first medium again", [&] { clip.set_media(pic, true); }, {200, 100, 40}},
      {"finaliser on", [&] { clip.finalizer_enabled = true; }, {200, 100, 40}},
      {"finaliser's red gain", [&] {
         // A slider value of 0.25 halves the red, from 200 to 100, and leaves the other channels
         // as they are.
         effects_->get_parameter_widget("sys_visual_finalizer", zvr_wptr<zvr_widget>(&clip), 0)->setValue(0.25f);
       }, {100, 100, 40}},
      {"finaliser off", [&] { clip.finalizer_enabled = false; }, {200, 100, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The serial changes with each drawing and reuses() counts the frames without one. The serial
    // is needed because switching the finaliser on gives the same colour, so pixels alone would
    // not show the new drawing.
    const uint64_t serial = clip.kept_picture.serial();
    c.change();
    end_frame();
    frame(clip);
    EXPECT_NE(clip.kept_picture.serial(), serial) << "drawn anew";
    expect_near(centre_of(clip.output_texture), c.want, c.what);
    const uint64_t reuses = clip.kept_picture.reuses();
    settle(clip);
    EXPECT_GT(clip.kept_picture.reuses(), reuses) << "kept again once nothing changes";
    expect_near(centre_of(clip.output_texture), c.want, std::string(c.what) + ", kept");
  }
}

TEST_F(StillSkipTest, PictureReloadedInPlaceIsDrawnAgain) {
  zvr_cached_media* pic = open_picture("reloaded_still", {30, 60, 90});
  ASSERT_NE(pic, nullptr);
  zvr_clip& clip = make_clip(pic);
  frame(clip);
  settle(clip);
  expect_near(centre_of(clip.output_texture), {30, 60, 90}, "before");
  ASSERT_GT(clip.kept_picture.reuses(), 0u) << "the picture was kept";
  // The file changes and is read again into the same object.
  zvr_cached_media* again = open_picture("reloaded_still", {240, 10, 10}, true);
  // The clip still holds the same pointer, so comparing media cannot reveal the change; it must
  // notice that the content is new.
  ASSERT_EQ(again, pic) << "rebuilt in place";
  end_frame();
  frame(clip);
  expect_near(centre_of(clip.output_texture), {240, 10, 10}, "after the reload");
}

TEST_F(StillSkipTest, ClipLeavingItsLastLayerGivesItsPictureBack) {
  zvr_cached_media* pic = open_picture("leaving_still", {90, 90, 90});
  ASSERT_NE(pic, nullptr);
  zvr_clip& clip = make_clip(pic);
  // An empty layer pointer will do: the test needs only one attach for the detach below to undo.
  clip.attach_layer(zvr_wptr<zvr_layer>(), true);
  frame(clip);
  settle(clip);
  // Noted while the clip still holds it, as texture() returns 0 after the detach.
  const uint32_t kept = clip.kept_picture.texture();
  ASSERT_TRUE(zvr_globalmediacache::pooled_texture_in_use(kept, pooled_texture::tag_held));
  clip.attach_layer(zvr_wptr<zvr_layer>(), false);
  EXPECT_EQ(clip.kept_picture.texture(), 0u);
  // Giving the picture up clears the clip's hold at once, but the texture counts as free only
  // after the pool has been serviced.
  end_frame();
  EXPECT_TRUE(zvr_globalmediacache::is_free_texture(kept)) << "back in the pool after the frame";
}

TEST_F(StillSkipTest, PictureNotDrawnFromItsFileIsNotKept) {
  // A still still loading hands out the default texture: its picture is not final.
  fake_medium loading(1, 40.0f, media_kind::still_picture);
  zvr_clip& clip = make_clip(&loading);
  for (int i = 0; i < 4; ++i) {
    end_frame();
    frame(clip);
  }
  EXPECT_EQ(clip.kept_picture.reuses(), 0u);
  // The fake lives on this function's stack while the clip is a member that lasts until TearDown,
  // so the clip has to let go of it here.
  clip.set_media(nullptr, true);
}

constexpr int k_movie_width = 64;
constexpr int k_movie_height = 48;
const char* const k_movie = "clip_ramp.mp4";  // a grey ramp, 25 frames a second

class MovieSkipTest : public clip_test {
 protected:
  // Runs once for the whole suite and before any window exists; the tests then open the finished
  // file.
  static void SetUpTestSuite() {
    ASSERT_TRUE(zvr_mtest::make_movie(
        zvr_mtest::t_movie_fixture{k_movie, "25", k_movie_width, k_movie_height, true, 4.0}));
  }
  void SetUp() override {
    install_movie_kind();
    clip_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    drop_shader_cache();
    effects_ = make_shipped_effect_manager();
    if (!effects_) GTEST_SKIP() << "no shipped packs (scripts/make-resources.sh)";
    glEnableClientState(GL_VERTEX_ARRAY);
  }
  void TearDown() override {
    if (win_) win_->make_current();
    clip_.reset();
    // The clip is gone by now, so its decoders can finish. They are waited for before the base
    // TearDown takes away the media cache and the window.
    EXPECT_TRUE(t_decoder::wait_until_all_ended(5000));
    g_effectmanager = nullptr;
    effects_.reset();
    drop_shader_cache();
    clip_test::TearDown();
  }
  std::unique_ptr<zvr_effectmanager> effects_;
  std::unique_ptr<zvr_clip> clip_;
};

TEST_F(MovieSkipTest, MovieClipDrawsEveryFrame) {
  // Unlike the still tests, this one follows the real clock: frame time is the milliseconds since
  // this point plus 10000, so the movie and its decoder advance in step with it.
  const double zero = zvr_clock::now_ms();
  set_frame_time(10000.0);
  zvr_cached_media* movie = cache_->get_media(wxString(zvr_mtest::movie_path(k_movie)));
  ASSERT_NE(movie, nullptr);
  clip_ = std::make_unique<zvr_clip>();
  clip_->set_media(movie, true);
  std::set<int> greys;
  for (int i = 0; i < 40; ++i) {
    set_frame_time(zvr_clock::now_ms() - zero + 10000.0);
    frame_counter.store(frame_counter.load() + 1);
    const uint64_t serial = clip_->kept_picture.serial();
    clip_->render_frame();
    EXPECT_NE(clip_->kept_picture.serial(), serial) << "frame " << i;
    // The first 15 frames, at least 600 ms, give the decoder time to start. The remaining 25 span
    // about a second of the ramp, of which five different greys are enough. The picture is grey,
    // so the red channel stands for all three.
    if (i >= 15) greys.insert(centre_of(clip_->output_texture)[0]);
    zvr_globalmediacache::service_pools();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  // Together with the serial check in the loop: each frame was a new drawing and none a kept
  // picture, even where two frames looked the same.
  EXPECT_EQ(clip_->kept_picture.reuses(), 0u);
  EXPECT_GE(greys.size(), 5u) << "the ramp moves on the output";
}

}  // namespace
}  // namespace zvr_ctest
