// The renderer's per-frame pass drawn for real at a 64 x 36 output: the
// tracks' composite with the final transforms, the program rebuild, the
// frame history, the luminance probe, the final effect and the preview.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gl/shader_cache.h"
#include "app/render.h"
#include "app/render_composite.h"
#include "canvas_projection.h"
#include "core/config.h"
#include "core/gl_names.h"
#include "core/gl_state_cache.h"
#include "core/heapmanager.h"
#include "core/matrix_stack.h"
#include "core/singleton.h"
#include "effects/effect_manager.h"
#include "gl_test_window.h"
#include "media/globalmediacache.h"
#include "show/layer_count.h"
#include "show/track.h"
#include "show/track_links.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/pick_list.h"
#include "widgets/widget_registry.h"

namespace {

namespace fs = std::filesystem;
using t_rgba = std::array<int, 4>;

constexpr int k_w = 64, k_h = 36;
// The canvas is 17 units wide and high, so canvas coordinates times 10 give window pixels.
constexpr int k_window = 170;  // 10 pixels per canvas unit

// Plain ignores the fader; Fade weighs the sample by it.
const char* const k_test_wipes =
    "vec2 coord_Plain(float p, vec2 tc) { return tc; }\n"
    "vec4 color_Plain(float p, vec2 tc, vec4 c) { return vec4(1.0); }\n"
    "vec2 coord_Fade(float p, vec2 tc) { return tc; }\n"
    "vec4 color_Fade(float p, vec2 tc, vec4 c) { return vec4(p); }\n";

// A framebuffer of its own for reading a texture back.
std::vector<uint8_t> read_rgba(uint32_t texture, int w, int h) {
  // Needs the context that owns the texture to be current. It leaves framebuffer 0 bound whatever
  // was bound before, so it belongs after a pass and not inside one. The first row of the result
  // is the bottom of the picture.
  GLuint fb = 0;
  glGenFramebuffersEXT(1, &fb);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
  // The cast comes first so that the whole product is computed in std::size_t.
  std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glDeleteFramebuffersEXT(1, &fb);
  return px;
}
t_rgba at(const std::vector<uint8_t>& px, int w, int x, int y) {
  // Four bytes per pixel, row by row: in a picture 64 wide, pixel (32, 18) starts at (18 * 64 +
  // 32) * 4 = 4736.
  const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
  return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}
// Compares each channel by itself, alpha included. The default tolerance of 2 takes up the
// rounding to bytes in the shader and in blending; a test that needs exact bytes passes 0.
bool near(const t_rgba& a, const t_rgba& b, int tolerance = 2) {
  for (int i = 0; i < 4; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}
std::string str(const t_rgba& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
         std::to_string(c[3]) + ")";
}

// Builds the renderer with the managers it draws from, in a GL window of its own and without the
// rest of the program. The members are made in SetUp in the order of their dependence and taken
// down in TearDown by hand, since the GL objects among them need the window's context while they
// are destroyed.
class render_composite_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win_ = std::make_unique<zvr_test::gl_test_window>(k_window, k_window);
    ASSERT_TRUE(win_->ok());
    // This window brings a new context with GL's default state. What the state cache, the bind
    // stack and the shader cache remember of an earlier test's context does not hold for it, so
    // all three start afresh before anything is drawn.
    gl_state_cache_reset();
    FramebufferObject::reset_bind_stack();
    drop_shader_cache();
    cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
    (*cfg_)->set_bool("/windows/out/", "use_different_rendersize", true);
    (*cfg_)->set_int("/windows/out/", "rendersizeX", k_w);
    (*cfg_)->set_int("/windows/out/", "rendersizeY", k_h);
    (*cfg_)->set_int("/windows/misc/", "layer_count", 2);
    (*cfg_)->set_int("/windows/misc/", "track_count", 2);
    // The counts are cached once read, so the two layers and two tracks written above take effect
    // only after this reset.
    reset_layer_count_cache_for_tests();
    cache_ = std::make_unique<zvr_globalmediacache>();
    registry_ = std::make_unique<zvr_widgetregistry>();
    // The global pointers do not own; registry_ and effects_ do, and TearDown clears the globals
    // along with them.
    g_widgetregistry = registry_.get();
    // The links are global state, so they are put back to their defaults before the tracks are
    // made and again after they are gone.
    track_links() = t_track_links();
    // An effects folder of the test's own; the link to the shipped packs
    // comes back in TearDown for the suites after this one.
    const fs::path effects_dir = fs::path(zvr_test::resources_directory()) / "effects";
    // The target has to be read before the next line removes the link. If the folder is no link,
    // the path stays empty and TearDown restores nothing.
    if (fs::is_symlink(effects_dir)) shipped_effects_ = fs::read_symlink(effects_dir);
    fs::remove_all(effects_dir);  // a link goes, not what it points to
    fs::create_directories(effects_dir);
    // Made while the folder is empty, so it knows no pack until a test adds one and scans again.
    effects_ = std::make_unique<zvr_effectmanager>();
    g_effectmanager = effects_.get();
    manager_ = std::make_unique<zvr_trackmanager>();

    // The frame loop's GL state that drawing relies on.
    zvr_test::use_canvas_projection(k_window, k_window);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    render_ = std::make_unique<zvr_render>();
    zvr_render& r = *render_;
    // Short wipes of the test's own replace the shipped ones, so the expected colours can be
    // worked out by hand. A mode's name selects its functions: "Fade" goes with coord_Fade and
    // color_Fade.
    r.wipe_source = k_test_wipes;
    r.wipe_modes.Clear();
    r.wipe_modes.Add("Plain");
    r.wipe_modes.Add("Fade");
    // The wipe source is compiled into the program, so changing it has no effect until a rebuild.
    r.rebuild_program = true;
    // The neutral final transforms.
    r.slider_opacity.setValue(1.0f);
    r.slider_translationX.setValue(0.5f);
    r.slider_translationY.setValue(0.5f);
    r.slider_rotation.setValue(0.0f);
    r.slider_scale.setValue(0.2f);
    r.slider_scaleratio.setValue(0.5f);
    r.preview_effect_check.setValue(1.0f);
    r.view_toggle.setValue(0.0f);
    r.final_effect_name = "0-No-Effect";
    r.box = {1.0f, 1.0f, 11.0f, 7.0f};
    // Where the base drawing projects that box on this canvas.
    r.screen_rect = {10.0f, 10.0f, 110.0f, 70.0f};
  }
  void TearDown() override {
    // Runs after a skipped SetUp too, when there is no window. Otherwise its context must be
    // current before the first GL object is released.
    if (win_) win_->make_current();
    // The renderer goes before the tracks and effects it draws with, and those before the
    // registry.
    render_.reset();
    manager_.reset();
    g_effectmanager = nullptr;
    effects_.reset();
    track_links() = t_track_links();
    registry_.reset();
    g_widgetregistry = nullptr;
    // The test's own textures are GL objects as well, so they go while the window is still there.
    textures_.clear();
    cache_.reset();
    drop_shader_cache();
    cfg_.reset();
    // Without this the next suite would go on with this fixture's two layers and two tracks.
    reset_layer_count_cache_for_tests();
    win_.reset();
    zvr_test::remove_config_files();
    const fs::path effects_dir = fs::path(zvr_test::resources_directory()) / "effects";
    if (!shipped_effects_.empty()) {
      fs::remove_all(effects_dir);
      fs::create_directory_symlink(shipped_effects_, effects_dir);
    }
  }

  // An index without a track throws instead of reading past the end.
  zvr_track& track(int i) { return *manager_->tracks.at(static_cast<std::size_t>(i)); }

  // One frame as the frame loop runs it: the pass, then the pool's upkeep.
  void frame() {
    // Drawing starts from a known projection, and the snapshot below is filled from it, so the two
    // agree on where a widget lies in the window.
    zvr_test::use_canvas_projection(k_window, k_window);
    t_frame_snapshot snapshot;
    snapshot.viewport[2] = snapshot.viewport[3] = k_window;
    snapshot.projection = matrix_get(GL_PROJECTION_MATRIX);
    set_frame_snapshot(snapshot);
    render_->draw();
    // Textures released during the pass become free for reuse here, which the tests of the history
    // and the steady state count on.
    zvr_globalmediacache::service_pools();
  }

  // A texture of w x h whose left half has one colour and right half another.
  uint32_t halves(const t_rgba& left, const t_rgba& right, int w = 4, int h = 4) {
    // Built row by row with four bytes per pixel; for an odd width the middle column takes the
    // right colour, as w / 2 rounds down.
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c : (x < w / 2 ? left : right)) px.push_back(static_cast<uint8_t>(c));
    // textures_ owns the texture until TearDown, so a test may use the returned name to its end
    // without deleting it.
    textures_.emplace_back();
    const uint32_t t = textures_.back().get();
    glBindTexture(GL_TEXTURE_2D, t);
    // Without mipmaps GL's default minifying filter would leave the texture incomplete. Nearest
    // also keeps the border between the halves sharp when 4 x 4 texels are stretched over 64 x 36
    // pixels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
  }
  uint32_t solid(const t_rgba& c) { return halves(c, c); }

  // The composite of explicit track pictures through the renderer's program.
  std::vector<uint8_t> composite(const std::vector<t_composite_input>& inputs) {
    // Rebuilds only on request: a test that changes a wipe choice has to set the flag, or the
    // program of the previous choice is used.
    if (render_->rebuild_program) render_->rebuild_composite_program();
    EXPECT_TRUE(render_->valid());
    {
      t_offscreen_frame offscreen;
      // The offscreen frame ends with these braces, before read_rgba binds a framebuffer of its
      // own.
      composite_tracks(*render_, inputs, k_w, k_h, offscreen);
    }
    return read_rgba(render_->output_texture, k_w, k_h);
  }

  // Declared first and therefore destroyed last, after the members that TearDown has already
  // emptied.
  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<zvr_test::gl_test_window> win_;
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  std::unique_ptr<zvr_globalmediacache> cache_;
  std::unique_ptr<zvr_widgetregistry> registry_;
  std::unique_ptr<zvr_effectmanager> effects_;
  std::unique_ptr<zvr_trackmanager> manager_;
  std::unique_ptr<zvr_render> render_;
  std::vector<zvr_gl_texture> textures_;
  fs::path shipped_effects_;
};

// ---- the composite ----

TEST_F(render_composite_test, neutral_transforms_fill_the_output_corner_to_corner) {
  // The second track is clear and its fader is 0, so the picture comes from the first track alone.
  // The corners are looked at because a picture shrunk or shifted by one pixel would show there
  // first.
  const uint32_t clear = solid({0, 0, 0, 0});
  const auto px = composite({{solid({255, 0, 0, 255}), 1.0f}, {clear, 0.0f}});
  for (int y : {0, k_h - 1})
    for (int x : {0, k_w - 1}) EXPECT_TRUE(near(at(px, k_w, x, y), {255, 0, 0, 255})) << x << "," << y << " " << str(at(px, k_w, x, y));
  // The pass leaves the main window's state as it found it.
  EXPECT_EQ(FramebufferObject::bind_stack_entries(), std::vector<unsigned int>{0});
  // The pass draws into 64 x 36, so a viewport left behind would show as a width of 64 instead of
  // 170.
  EXPECT_EQ(canvas_viewport().width, static_cast<float>(k_window));
  GLint program = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);
}

TEST_F(render_composite_test, tracks_are_added_and_weighed_by_the_opacity_and_their_wipe) {
  struct row {
    const char* what;
    float opacity;
    t_rgba first;
    t_rgba second;
    float second_fader;
    int second_wipe;  // index into the renderer's wipe modes
    t_rgba expected;
  } rows[] = {
      {"opacity halves the colour, alpha stays 1", 0.5f, {255, 255, 255, 255}, {0, 0, 0, 0}, 0.0f, 0, {128, 128, 128, 255}},
      {"0.2 + 0.3 add up to 0.5", 1.0f, {51, 51, 51, 255}, {77, 77, 77, 255}, 0.0f, 0, {128, 128, 128, 255}},
      // Blending stays on as the frame loop set it: a half-transparent sum is weighed once more.
      {"the fader drives the wipe", 1.0f, {0, 0, 0, 0}, {255, 0, 255, 255}, 0.5f, 1, {64, 0, 64, 64}},
      {"an index beyond the modes takes the first", 1.0f, {0, 0, 0, 0}, {0, 255, 0, 255}, 0.0f, 9, {0, 255, 0, 255}},
  };
  for (const row& r : rows) {
    render_->slider_opacity.setValue(r.opacity);
    // The choice is made on the second track, the one whose fader the rows vary.
    track(1).wipe_chooser.selected = r.second_wipe;
    // The chosen wipe is part of the program's text, so each row needs a program of its own.
    render_->rebuild_program = true;
    const auto px = composite({{solid(r.first), 1.0f}, {solid(r.second), r.second_fader}});
    const t_rgba seen = at(px, k_w, k_w / 2, k_h / 2);
    EXPECT_TRUE(near(seen, r.expected)) << r.what << ": " << str(seen);
    // These rows bypass frame(), so the pool's upkeep is called by hand.
    zvr_globalmediacache::service_pools();
  }
}

// Works on plain numbers without a window, hence no fixture. Each transform row changes one value,
// so a check that is left out fails under its own name. Faders at 0 or 1 leave a wipe at one of
// its ends and stay exact; 0.5 does not.
TEST(render_composite_exactness, only_neutral_transforms_without_a_wipe_in_between_are_pixel_exact) {
  const t_final_transform neutral;
  t_final_transform turned;
  turned.rotation = 0.25f;
  t_final_transform scaled;
  scaled.scale = 0.3f;
  t_final_transform moved;
  moved.translate_x = 0.6f;
  struct row {
    const char* what;
    t_final_transform t;
    std::vector<float> faders;
    bool exact;
  } rows[] = {
      {"at rest", neutral, {1.0f, 0.0f}, true},
      {"no tracks", neutral, {}, true},
      {"a wipe half way", neutral, {1.0f, 0.5f}, false},
      {"turned", turned, {1.0f}, false},
      {"scaled", scaled, {1.0f}, false},
      {"moved", moved, {1.0f}, false},
  };
  for (const row& r : rows) {
    std::vector<t_composite_input> inputs;
    // The texture name 0 will do, since nothing is drawn.
    for (float f : r.faders) inputs.push_back({0u, f});
    EXPECT_EQ(composite_is_pixel_exact(r.t, inputs), r.exact) << r.what;
  }
}

TEST_F(render_composite_test, a_pixel_exact_composite_leaves_the_tracks_textures_filtered) {
  // The picture has the size of the output, so one texel falls on one pixel.
  const uint32_t picture = halves({255, 0, 0, 255}, {0, 0, 255, 255}, k_w, k_h);
  glBindTexture(GL_TEXTURE_2D, picture);
  // Replaces the nearest filter that halves() sets: sampled with linear filtering even slightly
  // off the texel centres, the two columns at the border would mix. It also gives the checks at
  // the end a state that the pass could have changed.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  const auto px = composite({{picture, 1.0f}, {solid({0, 0, 0, 0}), 0.0f}});
  // Each output pixel is its texel: the halves meet without a blended column.
  EXPECT_TRUE(near(at(px, k_w, k_w / 2 - 1, k_h / 2), {255, 0, 0, 255})) << str(at(px, k_w, k_w / 2 - 1, k_h / 2));
  EXPECT_TRUE(near(at(px, k_w, k_w / 2, k_h / 2), {0, 0, 255, 255})) << str(at(px, k_w, k_w / 2, k_h / 2));
  GLint min_filter = 0, mag_filter = 0;
  glBindTexture(GL_TEXTURE_2D, picture);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag_filter);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(min_filter, GL_LINEAR) << "the tracks' previews sample it filtered";
  EXPECT_EQ(mag_filter, GL_LINEAR);
}

// A rotation of 0.25 is a quarter turn. It must be made in pixels and not in the output's unit
// square, where the picture would be squeezed to fill 64 x 36 again.
TEST_F(render_composite_test, a_quarter_turn_keeps_the_shape_on_a_wide_output) {
  render_->slider_rotation.setValue(0.25f);
  const auto px = composite({{halves({255, 0, 0, 255}, {0, 0, 255, 255}), 1.0f}, {solid({0, 0, 0, 0}), 0.0f}});
  // The 64 x 36 picture stands 36 wide and 64 high: columns 14 to 49 of the
  // output, cut at the top and bottom; its right half (blue) turned upwards.
  for (int y : {1, k_h / 2 - 2}) {
    // Alpha 0 just beside the edge shows that nothing was drawn there, which black alone would
    // not.
    EXPECT_EQ(at(px, k_w, 13, y)[3], 0) << y;
    EXPECT_TRUE(near(at(px, k_w, 14, y), {255, 0, 0, 255})) << y << " " << str(at(px, k_w, 14, y));
    EXPECT_TRUE(near(at(px, k_w, 49, y), {255, 0, 0, 255})) << y << " " << str(at(px, k_w, 49, y));
    EXPECT_EQ(at(px, k_w, 50, y)[3], 0) << y;
  }
  // Rows 20 and 35, the upper half, with the same edges.
  for (int y : {k_h / 2 + 2, k_h - 1}) {
    EXPECT_TRUE(near(at(px, k_w, 14, y), {0, 0, 255, 255})) << y << " " << str(at(px, k_w, 14, y));
    EXPECT_EQ(at(px, k_w, 50, y)[3], 0) << y;
  }
}

// ---- the program ----

TEST_F(render_composite_test, without_tracks_the_program_compiles_and_the_output_is_black) {
  // With the manager gone the renderer has no tracks to ask, and its program has to compile
  // without any wipe.
  manager_.reset();
  frame();
  EXPECT_FALSE(render_->rebuild_program);
  EXPECT_TRUE(render_->valid());
  EXPECT_NE(render_->program(), 0u);
  render_->rebuild_program = false;
  // A second pass without a rebuild, so the picture comes from the program that the first frame
  // left.
  render_->draw();
  const auto px = read_rgba(render_->output_texture, k_w, k_h);
  for (int y : {0, k_h / 2, k_h - 1})
    for (int x : {0, k_w / 2, k_w - 1}) EXPECT_TRUE(near(at(px, k_w, x, y), {0, 0, 0, 255}, 0)) << str(at(px, k_w, x, y));
}

TEST_F(render_composite_test, every_shipped_wipe_mode_compiles_into_the_program) {
  // Puts the shipped wipes, which the track manager has loaded, in place of the test's two.
  render_->wipe_source = manager_->wipe_mode_code;
  render_->wipe_modes = manager_->wipe_mode_names;
  ASSERT_FALSE(render_->wipe_modes.empty());
  for (std::size_t m = 0; m < render_->wipe_modes.size(); ++m) {
    track(0).wipe_chooser.selected = static_cast<int32_t>(m);
    // The second track is one mode ahead and wraps at the end: with three modes the pairs are 0/1,
    // 1/2 and 2/0. Each mode is thus compiled once for either track.
    track(1).wipe_chooser.selected = static_cast<int32_t>((m + 1) % render_->wipe_modes.size());
    render_->rebuild_composite_program();
    EXPECT_TRUE(render_->valid()) << render_->wipe_modes[m];
  }
}

TEST_F(render_composite_test, empty_wipe_modes_clear_the_flag_and_keep_the_program) {
  frame();
  const unsigned int program = render_->program();
  ASSERT_NE(program, 0u);
  // Without modes there is no text to build from. The flag still has to be cleared, or the
  // renderer would try again in each frame, and the working program has to stay.
  render_->wipe_modes.Clear();
  track(0).wipe_chooser.selected = 1;  // texts that would differ
  render_->rebuild_program = true;
  render_->rebuild_composite_program();
  EXPECT_FALSE(render_->rebuild_program);
  EXPECT_EQ(render_->program(), program);
  EXPECT_TRUE(render_->valid());
}

TEST_F(render_composite_test, a_wipe_change_rebuilds_the_program_in_the_next_frame) {
  // New tracks build their wipe programs in the first frame, which asks the
  // renderer for a rebuild in the second.
  frame();
  EXPECT_TRUE(render_->rebuild_program);
  frame();
  EXPECT_FALSE(render_->rebuild_program);
  const unsigned int before = render_->program();
  track(1).wipe_chooser.selected = 1;
  // Setting the selection tells nobody; this call stands in for the chooser's notice to its track.
  track(1).child_changed(0.0f, 0.0f, 0.0f, 1.0f);  // the chooser's choice
  frame();
  EXPECT_TRUE(render_->rebuild_program) << "the track's frame asks for the renderer's rebuild";
  // The old program is still drawn with in this frame: the track rebuilds its own program first,
  // and the renderer follows one frame later.
  EXPECT_EQ(render_->program(), before);
  frame();
  EXPECT_FALSE(render_->rebuild_program);
  EXPECT_NE(render_->program(), before);
  EXPECT_TRUE(render_->valid());
}

// A track deleted behind the manager's back must end the frame with an exception that leaves the
// matrix stacks and the framebuffer binding as they were.
TEST_F(render_composite_test, a_gone_track_raises_null_pointer_out_of_the_frame) {
  frame();
  zvr_track* gone = manager_->tracks[1].get();
  // Taken off the crossfade list first, which would otherwise still name the deleted track.
  manager_->crossfade_tracks.forget(gone);
  delete gone;
  // Taken before the draw, since a matrix pushed and not popped while the exception unwinds would
  // show as a greater depth.
  const int modelview = matrix_stack_depth(GL_MODELVIEW), projection = matrix_stack_depth(GL_PROJECTION);
  try {
    render_->draw();
    // Reached only if draw() returns normally, which would otherwise let the test pass without any
    // exception.
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Null pointer");
  }
  EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), modelview);
  EXPECT_EQ(matrix_stack_depth(GL_PROJECTION), projection);
  EXPECT_EQ(FramebufferObject::bind_stack_entries(), std::vector<unsigned int>{0});
}

// ---- history and steady state ----

TEST_F(render_composite_test, the_history_keeps_its_length_and_gives_the_oldest_back) {
  render_->output.frame_history_length = 3;
  // With a length of 3 the history grows over three frames; the fourth adds a picture and drops
  // the oldest, so the size stays at 3.
  const std::size_t expected_sizes[] = {1, 2, 3, 3};
  uint32_t oldest = 0;
  for (std::size_t f = 0; f < 4; ++f) {
    // Read before the fourth frame, while the front is still the picture about to be dropped.
    if (f == 3) oldest = render_->output.frame_history.front();
    frame();
    ASSERT_EQ(render_->output.frame_history.size(), expected_sizes[f]) << "frame " << f;
    EXPECT_EQ(render_->output_texture, render_->output.frame_history.back());
  }
  for (uint32_t t : render_->output.frame_history) EXPECT_NE(t, oldest);
  // It counts as free because frame() ends with the pool's upkeep.
  EXPECT_TRUE(zvr_globalmediacache::is_free_texture(oldest)) << "the oldest went back to the pool";
}

TEST_F(render_composite_test, the_steady_state_makes_no_texture_and_asks_gl_for_no_uniform) {
  // Once without a history and once with one, as a history holds textures back over several
  // frames.
  for (uint32_t length : {0u, 2u}) {
    render_->output.frame_history_length = length;
    // The first frames may compile programs and create textures: new tracks build theirs in the
    // first, the renderer rebuilds in the second, and a history of 2 fills up. Counting starts
    // when that is over.
    for (int f = 0; f < 3; ++f) frame();
    const int64_t asked = uniform_locations_asked_of_gl();
    // A texture moving between used and free leaves the sum alone, so a change of the sum means
    // that one was created or deleted.
    const std::size_t textures =
        zvr_globalmediacache::used_texture_count() + zvr_globalmediacache::free_texture_count();
    for (int f = 0; f < 3; ++f) frame();
    EXPECT_EQ(uniform_locations_asked_of_gl(), asked) << "history " << length;
    EXPECT_EQ(zvr_globalmediacache::used_texture_count() + zvr_globalmediacache::free_texture_count(), textures)
        << "history " << length;
  }
}

// ---- luminance ----

TEST_F(render_composite_test, the_luminance_probe_measures_black_and_white_on_its_own_scale) {
  render_->output.measure_luminance = true;
  frame();
  // A request holds for one measurement: the pass clears the flag.
  EXPECT_FALSE(render_->output.measure_luminance);
  // Points into the renderer's own array, so the checks after the second measurement read the new
  // values through it.
  const float* l = render_->output.output_luminance;
  EXPECT_EQ(l[0], 0.0f);
  EXPECT_EQ(l[1], 0.0f);
  EXPECT_EQ(l[2], 0.0f);
  EXPECT_EQ(l[3], 1.0f);

  // A white output sums 256 x 3 x 255 bytes: 0.747 on the 2^-18 scale.
  render_->output_texture = solid({255, 255, 255, 255});
  render_->output.measure_luminance = true;
  // Called directly, because a whole frame would put its black composite in place of the white
  // texture. The sum is 256 * 3 * 255 = 195840, and divided by 2^18 = 262144 that gives 0.74707.
  measure_output_luminance(*render_);
  EXPECT_FALSE(render_->output.measure_luminance);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(l[i], 0.74707f, 1e-5f) << i;
  EXPECT_EQ(l[3], 1.0f);
  EXPECT_EQ(render_->output.frame_history.size(), 0u);
}

// ---- final effect and preview ----

class render_effect_test : public render_composite_test {
 protected:
  // Adds one effect pack to the empty folder of the base fixture, so a test can tell the effect's
  // white from the black composite.
  void SetUp() override {
    render_composite_test::SetUp();
    // A skip in the base SetUp returns only from there; without this check the lines below would
    // use an effect manager that was never made.
    if (IsSkipped() || HasFatalFailure()) return;
    // A pack whose effect paints everything white.
    const fs::path dir = fs::path(zvr_test::resources_directory()) / "effects";
    const fs::path stage = dir / ".stage";
    fs::create_directories(stage / "effects");
    fs::create_directories(stage / "textures");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // zip reads it.
    std::ofstream(stage / "effects" / "effect.zvf") << "void main() { gl_FragColor = vec4(1.0); }\n";
    // Zip runs inside the staging folder so that the paths in the pack begin with effects/ and
    // textures/ and not with the folder's own path.
    const std::string command =
        "cd '" + stage.string() + "' && zip -q -r '" + (dir / "White.fxpack").string() + "' effects textures";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Removed before the scan, which should find the pack alone.
    fs::remove_all(stage);
    // The manager was made before the pack existed and has to look again.
    effects_->scan_effects();
    ASSERT_NE(effects_->find("White"), nullptr);
  }
  t_rgba output_centre() const {
    return at(read_rgba(render_->output_texture, k_w, k_h), k_w, k_w / 2, k_h / 2);
  }
  // The middle of the renderer's box in the main window.
  t_rgba preview_centre() const {
    // The middle of the screen box 10..110 by 10..70. The window's own alpha is not compared, so
    // 255 is filled in.
    const auto p = win_->read_pixel(60, 40);
    return {p[0], p[1], p[2], 255};
  }
};

TEST_F(render_effect_test, the_final_effect_replaces_the_output_and_an_unknown_one_leaves_the_composite) {
  frame();
  EXPECT_TRUE(near(output_centre(), {0, 0, 0, 255})) << "0-No-Effect: " << str(output_centre());

  render_->final_effect_name = "White";
  // The pass alone, without the pool's upkeep, so the output is read before its texture can be
  // given to someone else.
  render_->draw();
  EXPECT_TRUE(near(output_centre(), {255, 255, 255, 255})) << str(output_centre());
  zvr_globalmediacache::service_pools();

  // No pack has this name, as when a chosen effect has disappeared after a rescan. The output must
  // then still be a real pooled texture of the output's size, holding the composite.
  render_->final_effect_name = "Reloaded Away";
  render_->draw();
  zvr_globalmediacache::t_texture record;
  ASSERT_TRUE(zvr_globalmediacache::find_pooled_texture(render_->output_texture, record))
      << "not a texture: " << static_cast<int32_t>(render_->output_texture);
  EXPECT_EQ(record.width, static_cast<uint32_t>(k_w));
  EXPECT_EQ(record.height, static_cast<uint32_t>(k_h));
  EXPECT_TRUE(near(output_centre(), {0, 0, 0, 255})) << str(output_centre());
  zvr_globalmediacache::service_pools();
}

TEST_F(render_effect_test, a_frame_leaves_the_main_window_state_as_it_found_it) {
  render_->final_effect_name = "White";
  render_->output.frame_history_length = 2;
  render_->output.measure_luminance = true;
  // A first frame with everything switched on builds what is built once, so the measured pass
  // below is an ordinary one.
  frame();
  zvr_test::use_canvas_projection(k_window, k_window);
  const int modelview = matrix_stack_depth(GL_MODELVIEW), projection = matrix_stack_depth(GL_PROJECTION);
  const glm::mat4 top = matrix_get(GL_MODELVIEW_MATRIX);
  // Requested again because the frame above used the request up; otherwise the probe would not run
  // in the pass that is compared.
  render_->output.measure_luminance = true;
  render_->draw();
  EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), modelview);
  EXPECT_EQ(matrix_stack_depth(GL_PROJECTION), projection);
  // The same depth could still hide a changed top matrix, so the matrix itself is compared too.
  EXPECT_EQ(matrix_get(GL_MODELVIEW_MATRIX), top);
  EXPECT_EQ(matrix_current_mode(), GL_MODELVIEW);
  EXPECT_EQ(FramebufferObject::bind_stack_entries(), std::vector<unsigned int>{0});
  // Asked of GL itself, as the cached viewport and the bind stack could agree with each other
  // while GL stands elsewhere.
  GLint viewport[4] = {}, program = -1, framebuffer = -1;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
  EXPECT_EQ(viewport[2], k_window);
  EXPECT_EQ(viewport[3], k_window);
  EXPECT_EQ(canvas_viewport().width, static_cast<float>(k_window));
  EXPECT_EQ(canvas_viewport().height, static_cast<float>(k_window));
  EXPECT_EQ(program, 0);
  EXPECT_EQ(framebuffer, 0);
  zvr_globalmediacache::service_pools();
}

TEST_F(render_effect_test, the_history_keeps_the_frames_with_the_effect) {
  // With a length of 1 the history holds just the picture of this frame, so white in its corners
  // shows that the effect was applied before the picture was kept.
  render_->output.frame_history_length = 1;
  render_->final_effect_name = "White";
  frame();
  ASSERT_EQ(render_->output.frame_history.size(), 1u);
  const auto px = read_rgba(render_->output.frame_history.back(), k_w, k_h);
  for (int y : {0, k_h - 1})
    for (int x : {0, k_w - 1}) EXPECT_TRUE(near(at(px, k_w, x, y), {255, 255, 255, 255})) << str(at(px, k_w, x, y));
}

TEST_F(render_effect_test, the_check_and_the_view_toggle_choose_the_preview) {
  render_->final_effect_name = "White";
  const struct {
    float check, view;
    // The check on gives the effect in the preview, the check off the black composite; with the
    // view toggle on, the effect shows although the check is off.
    int expected;
  } rows[] = {{1.0f, 0.0f, 255}, {0.0f, 0.0f, 0}, {0.0f, 1.0f, 255}};
  for (const auto& r : rows) {
    render_->preview_effect_check.setValue(r.check);
    render_->view_toggle.setValue(r.view);
    // Grey is neither of the expected colours, so a preview that was not drawn fails in every row.
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Back to the fixture's clear colour, since the passes of the frame clear their own targets
    // with it.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    frame();
    const t_rgba seen = preview_centre();
    EXPECT_TRUE(near(seen, {r.expected, r.expected, r.expected, 255}, 3))
        << "check " << r.check << " view " << r.view << ": " << str(seen);
  }
}

}  // namespace
