/*
 * Renders clips through real GL passes and compares the pixels of the clip's output texture with
 * colours worked out on the CPU. The pixel tests follow one path: a picture is written to disk,
 * opened through the media cache and given to a clip, the effect chain is set, a frame is rendered
 * and the texture is read back. The frame counter, the frame time, the global effect registry and
 * the GL context are shared by the whole process, so each render steps the clock first and the
 * fixture takes things down in a fixed order. The last test swaps the picture for a medium that
 * counts which footage effect it is asked for.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gl/framebuffer_object.h"
#include "gl/shader_cache.h"
#include "clip_test_support.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "effects/effect_manager.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "test_environment.h"

namespace zvr_ctest {
namespace {

namespace fs = std::filesystem;

using rgb = std::array<int, 3>;

// Left half and right half of the still picture.
constexpr rgb k_left{200, 100, 50};
constexpr rgb k_right{40, 80, 120};

struct t_image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  rgb at(int x, int y) const {
    // Rows are tightly packed RGBA, four bytes a pixel: at(6, 4) in an 8 wide image starts at byte
    // (4 x 8 + 6) x 4 = 152. The range is not checked, so x and y must lie inside the image.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

// Needs the context that owns the texture to be current. The size is asked from GL first, because
// the buffer must hold the whole of level 0 before glGetTexImage writes into it. The texture stays
// bound and the pack alignment stays 1 afterwards.
t_image read_back(unsigned int texture) {
  t_image image;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  return image;
}

// A difference of 2 per channel is let through, since a pass that writes 8-bit colours may round.
void expect_near(const rgb& got, const rgb& want, const char* what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[static_cast<std::size_t>(c)], want[static_cast<std::size_t>(c)], 2)
      << what << " channel " << c;
}

// Invert, then Brightness-Contrast at brightness b (1: unchanged), contrast 1.
rgb invert_then_brightness(const rgb& c, double b) {
  rgb out{};
  for (std::size_t i = 0; i < 3; ++i) {
    // Brightness is an offset here, not a factor. For k_left at b = 0.75 red gives 55 / 255 -
    // 0.25, which is below zero and clamps to 0, while green gives 91 and blue 141.
    const double v = (255.0 - c[i]) / 255.0 + (b - 1.0);
    out[i] = static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  }
  return out;
}

// The clip fixture with the still-picture kind and an effect registry on
// the shipped effect packs.
class ClipRenderTest : public clip_test {
 protected:
  void SetUp() override {
    install_still_picture_kind();
    clip_test::SetUp();
    // GTEST_SKIP and fatal failures only leave the function they occur in, so the outcome of the
    // base set-up has to be asked for before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    effects_ = make_shipped_effect_manager();
    if (!effects_) GTEST_SKIP() << "no shipped packs (scripts/make-resources.sh)";
    glEnableClientState(GL_VERTEX_ARRAY);
    set_frame_time(20000.0);
  }
  // The context is made current first, because releasing the clip, the effects and the shaders may
  // need it. The clip goes before the registry, and the global pointer is cleared before the
  // registry is destroyed. win_ can still be null when set-up stopped early.
  void TearDown() override {
    if (win_) win_->make_current();
    clip_.reset();
    g_effectmanager = nullptr;
    effects_.reset();
    drop_shader_cache();
    clip_test::TearDown();
  }

  // An 8 x 8 PNG, left half k_left, right half k_right, opened through the cache.
  zvr_cached_media* open_picture() {
    const std::string file = zvr_test::scratch_directory() + "/halves.png";
    // The colours repeat k_left and k_right and must be changed together with them. The single
    // quotes keep the shell from reading the parentheses, and +append joins the two 4 x 8 halves
    // from left to right.
    const std::string command = "convert -size 4x8 'xc:rgb(200,100,50)' -size 4x8 'xc:rgb(40,80,120)' +append "
                                "-alpha off 'PNG24:" + file + "'";
    // An ASSERT cannot be used in a function that returns a value, so a failed command is only
    // recorded here and the callers assert on the returned pointer.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    auto* pic = dynamic_cast<zvr_cached_pic*>(cache_->get_media(wxString::FromUTF8(file)));
    // Waiting here keeps the first render from racing the loader.
    if (pic) pic->wait_for_loader();
    return pic;
  }
  // The fixture owns the clip, so it lives until TearDown has made the context current. A second
  // call destroys the clip of the first.
  zvr_clip& make_clip(zvr_cached_media* medium) {
    clip_ = std::make_unique<zvr_clip>();
    clip_->set_media(medium, true);
    return *clip_;
  }
  // A clip updates once per frame counter value, so without the new count a second render in a
  // test would leave the old output in place.
  void render(zvr_clip& clip) {
    frame_counter.store(frame_counter.load() + 1);
    set_frame_time(frame_time.load() + 40.0);
    clip.render_frame();
  }

  std::unique_ptr<zvr_effectmanager> effects_;
  std::unique_ptr<zvr_clip> clip_;
};

// The empty slot in the middle must hand the inverted picture on unchanged.
TEST_F(ClipRenderTest, StillPictureThroughTwoEffects) {
  zvr_cached_media* pic = open_picture();
  ASSERT_NE(pic, nullptr);
  zvr_clip& clip = make_clip(pic);
  clip.effect_names.Clear();
  clip.effect_names.Add("Invert");
  clip.effect_names.Add("0-No-Effect");
  clip.effect_names.Add("Brightness-Contrast");
  // Brightness 0..2 over the slider: 0.375 is 0.75, a quarter darker.
  zvr_wptr<zvr_widget> brightness =
      effects_->get_parameter_widget("Brightness-Contrast", zvr_wptr<zvr_widget>(&clip), 0);
  ASSERT_TRUE(brightness);
  brightness->setValue(0.375f);
  render(clip);
  const t_image out = read_back(clip.output_texture);
  ASSERT_EQ(out.width, 8);
  ASSERT_EQ(out.height, 8);
  // Columns 1 and 6 lie well away from the seam between columns 3 and 4, so filtering cannot mix
  // the halves.
  expect_near(out.at(1, 4), invert_then_brightness(k_left, 0.75), "left");
  expect_near(out.at(6, 4), invert_then_brightness(k_right, 0.75), "right");
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0) << "framebuffer 0 bound again";
}

TEST_F(ClipRenderTest, UnknownEffectPassesThePictureThroughAndTheChainGoesOn) {
  zvr_cached_media* pic = open_picture();
  ASSERT_NE(pic, nullptr);
  zvr_clip& clip = make_clip(pic);
  clip.effect_names.Clear();
  clip.effect_names.Add("No-Such-Effect");
  render(clip);
  // The default texture is what a clip without a medium shows, so getting another one proves that
  // the unknown name did not end the chain.
  ASSERT_NE(clip.output_texture, zvr_globalmediacache::default_texture) << "never -33 as a texture name";
  expect_near(read_back(clip.output_texture).at(1, 4), k_left, "the picture as it is");

  clip.effect_names.Add("Invert");  // receives the picture passed through
  render(clip);
  ASSERT_NE(clip.output_texture, zvr_globalmediacache::default_texture);
  const rgb inverted{255 - k_left[0], 255 - k_left[1], 255 - k_left[2]};
  expect_near(read_back(clip.output_texture).at(1, 4), inverted, "inverted");
}

// The render step keeps the effects it found by name between frames: a
// changed chain, a rescan and a new registry are each seen at the next frame.
TEST_F(ClipRenderTest, ChainAndRegistryChangesActAtTheNextFrame) {
  zvr_cached_media* pic = open_picture();
  ASSERT_NE(pic, nullptr);
  zvr_clip& clip = make_clip(pic);
  const rgb inverted{255 - k_left[0], 255 - k_left[1], 255 - k_left[2]};
  // Slot 0 is written without adding a name, which relies on a new clip starting with at least one
  // slot.
  clip.effect_names[0] = "Invert";
  render(clip);
  expect_near(read_back(clip.output_texture).at(1, 4), inverted, "inverted");
  clip.effect_names[0] = "0-No-Effect";
  render(clip);
  expect_near(read_back(clip.output_texture).at(1, 4), k_left, "slot emptied");
  clip.effect_names[0] = "Invert";
  render(clip);
  expect_near(read_back(clip.output_texture).at(1, 4), inverted, "inverted again");
  effects_->scan_effects();  // every effect object made anew
  render(clip);
  expect_near(read_back(clip.output_texture).at(1, 4), inverted, "after a rescan");
  auto fresh = std::make_unique<zvr_effectmanager>();
  fresh->scan_effects();
  // The new registry is filled and made global before the assignment below destroys the old one.
  // Moving the unique_ptr leaves the object at its address, so the global pointer stays valid.
  g_effectmanager = fresh.get();
  effects_ = std::move(fresh);  // the old registry and its effects are gone
  render(clip);
  expect_near(read_back(clip.output_texture).at(1, 4), inverted, "with a new registry");
}

// The parameter is set while the pass is off: it must change nothing then, and must take effect
// once the pass is enabled. With gain 0.5 red goes from 200 to 100 on the left and from 40 to 20
// on the right.
TEST_F(ClipRenderTest, FinaliserAppliesTheColourControlsOnceEnabled) {
  zvr_cached_media* pic = open_picture();
  ASSERT_NE(pic, nullptr);
  zvr_clip& clip = make_clip(pic);
  zvr_wptr<zvr_widget> red = effects_->get_parameter_widget("sys_visual_finalizer", zvr_wptr<zvr_widget>(&clip), 0);
  ASSERT_TRUE(red);
  red->setValue(0.25f);  // gain 0.5
  render(clip);
  expect_near(read_back(clip.output_texture).at(1, 4), k_left, "finaliser off: the picture");
  clip.finalizer_enabled = true;  // as a colour receiver's change does
  render(clip);
  const t_image out = read_back(clip.output_texture);
  expect_near(out.at(1, 4), {100, 100, 50}, "left, red halved");
  expect_near(out.at(6, 4), {20, 80, 120}, "right, red halved");
}

// Here the chain has no slot at all, unlike a chain whose slots hold "0-No-Effect", so the render
// cannot count on a first name.
TEST_F(ClipRenderTest, EmptyChainShowsTheFootage) {
  zvr_cached_media* pic = open_picture();
  ASSERT_NE(pic, nullptr);
  zvr_clip& clip = make_clip(pic);
  clip.effect_names.Clear();  // as loading an empty "fxbatch" leaves it
  render(clip);
  expect_near(read_back(clip.output_texture).at(6, 4), k_right, "right");
}

TEST_F(ClipRenderTest, GlStateIsPutBack) {
  zvr_cached_media* pic = open_picture();
  ASSERT_NE(pic, nullptr);
  zvr_clip& clip = make_clip(pic);
  clip.effect_names[0] = "Invert";
  zvr_scissorstate saved;
  push_scissor(saved, 1.0f, 2.0f, 30.0f, 40.0f);
  glViewport(3, 4, 50, 60);
  // The viewport is held both by GL and by the tracked canvas state, and the render has to restore
  // the two together, so both get the same unusual values.
  set_canvas_viewport(3.0f, 4.0f, 50.0f, 60.0f);
  // Both stacks in use already (a fresh stack gains its base matrix on first use).
  matrix_mode(GL_PROJECTION);
  matrix_load_identity();
  matrix_mode(GL_MODELVIEW);
  matrix_load_identity();
  matrix_translate(1.0f, 2.0f, 3.0f);
  const int depth = matrix_stack_depth(GL_MODELVIEW);
  const int projection_depth = matrix_stack_depth(GL_PROJECTION);
  render(clip);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_TRUE(scissor_current().enabled);
  // The scissor was pushed with edges 1 and 30, which makes a width of 29.
  EXPECT_FLOAT_EQ(scissor_current().width, 29.0f);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 3);
  EXPECT_EQ(viewport[3], 60);
  EXPECT_FLOAT_EQ(canvas_viewport().width, 50.0f);
  EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), depth);
  EXPECT_EQ(matrix_stack_depth(GL_PROJECTION), projection_depth);
  EXPECT_FLOAT_EQ(matrix_get(GL_MODELVIEW_MATRIX)[3][2], 3.0f);
  EXPECT_FLOAT_EQ(gl_current_color().a, 1.0f);
  // The checks above are EXPECTs, so this line is reached even when one fails and the scissor does
  // not leak into later tests.
  pop_scissor(saved);
}

// A medium that records which footage effect the clip asked it for.
class footage_medium : public fake_medium {
 public:
  footage_medium(int32_t kind, bool slow) : fake_medium(10, 40.0f, kind), slow_(slow) {}
  bool supports_slow_motion() const override { return slow_; }
  wxString get_display_shader() const override {
    ++display_asked;
    return "0-No-Effect";
  }
  wxString get_slow_motion_shader() const override {
    ++slow_asked;
    return "sys_SlowMotion";
  }
  // Mutable because the const getters count their own calls.
  mutable int display_asked = 0, slow_asked = 0;

 private:
  bool slow_;
};

TEST_F(ClipRenderTest, FootagePassFollowsSpeedAndTheFirstEffect) {
  const struct {
    const char* what;
    int32_t kind;
    bool slow_capable;
    float speed_value;
    const char* first_effect;
    int display, slow;
  } cases[] = {
      {"speed 0.5 slows", media_kind::movie, true, 0.55f, "Invert", 0, 1},
      {"speed 1 shows", media_kind::movie, true, 0.6f, "Invert", 1, 0},
      {"speed 0 shows", media_kind::movie, true, 0.5f, "Invert", 1, 0},
      {"no slow motion", media_kind::still_picture, false, 0.55f, "Invert", 1, 0},
      {"neighbour frames, streamed", media_kind::movie, true, 0.55f, "sys_SlowMotion", 1, 0},
      {"neighbour frames: direct", media_kind::picture_folder, true, 0.55f, "sys_SlowMotion", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    footage_medium medium(c.kind, c.slow_capable);
    // Declared after the medium, so the clip is destroyed first and its pointer to the medium
    // stays valid.
    zvr_clip clip;
    clip.set_media(&medium, true);
    clip.speed_slider.setValue(c.speed_value);
    clip.effect_names[0] = c.first_effect;
    // Cleared after set_media and the sliders, so that only questions asked during the render
    // count.
    medium.display_asked = medium.slow_asked = 0;
    render(clip);
    EXPECT_EQ(medium.display_asked, c.display);
    EXPECT_EQ(medium.slow_asked, c.slow);
    EXPECT_NE(clip.output_texture, 0u);
  }
}

}  // namespace
}  // namespace zvr_ctest
