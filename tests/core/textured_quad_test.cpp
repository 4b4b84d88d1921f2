/*
 * Draws quads into a small GL window and reads the pixels back, to check where they land, which
 * colours they get and what GL state they leave. Before each test the fixture opens the window,
 * resets the state cache and sets a 17-unit projection; a test that needs other matrices sets them
 * itself. The background is blue, so that red and yellow quads stand out.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <glm/mat4x4.hpp>
#include <vector>

#include "core/gl_names.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/texture_units.h"
#include "core/textured_quad.h"
#include "gl_test_window.h"
#include "test_environment.h"

namespace {

constexpr int k_size = 128;

// Starts inside out so that the first pixel found sets all four sides through min and max.
struct pixel_bounds {
  int x1 = k_size, y1 = k_size, x2 = -1, y2 = -1;  // inclusive; x2 < x1 when empty
};

class TexturedQuadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win_ = std::make_unique<zvr_test::gl_test_window>(k_size, k_size);
    ASSERT_TRUE(win_->ok());
    // The window comes first, as the GL calls need its context. State cached from an earlier
    // window would not match the new context.
    gl_state_cache_reset();
    set_canvas_size(k_size, k_size);
    glEnableClientState(GL_VERTEX_ARRAY);
    // The main canvas's projection: 17 units wide.
    matrix_mode(GL_PROJECTION);
    matrix_load_identity();
    // 128 pixels over 17 units are about 7.5 pixels a unit, so a rectangle from 1 to 5 covers
    // about pixels 8 to 37.
    matrix_ortho(0, 17, 0, 17, -10, 0);
    matrix_mode(GL_MODELVIEW);
    matrix_load_identity();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void TearDown() override { gl_state_cache_reset(); }

  // A texture of width x height texels, each the colour from `texel`.
  static zvr_gl_texture make_texture(int width, int height, const std::vector<uint32_t>& rgba) {
    zvr_gl_texture tex;
    glBindTexture(GL_TEXTURE_2D, tex.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return tex;
  }
  static constexpr uint32_t red = 0xFF0000FFu, white = 0xFFFFFFFFu, black = 0xFF000000u,
                            yellow = 0xFF00FFFFu;

  // Pixels whose colour is pure red.
  pixel_bounds red_bounds() const {
    const std::vector<uint8_t> px = win_->read_rgba(0, 0, k_size, k_size);
    pixel_bounds b;
    for (int y = 0; y < k_size; ++y)
      for (int x = 0; x < k_size; ++x) {
        const uint8_t* p = &px[(static_cast<size_t>(y) * k_size + x) * 4];
        if (p[0] == 255 && p[1] == 0 && p[2] == 0) {
          b.x1 = std::min(b.x1, x);
          b.y1 = std::min(b.y1, y);
          b.x2 = std::max(b.x2, x);
          b.y2 = std::max(b.y2, y);
        }
      }
    return b;
  }

  std::unique_ptr<zvr_test::gl_test_window> win_;
};

}  // namespace

TEST_F(TexturedQuadTest, FittedTexturesKeepTheirAspectCentredInTheBox) {
  const zvr_gl_texture tex = make_texture(1, 1, {red});
  // The texture has one texel; the sizes passed in set the aspect. 200 x 100 in the 100-pixel box
  // is scaled by 0.5 to 100 x 50, which leaves 50 rows free, 25 on each side: rows 35 to 84.
  struct fit_case {
    int tex_w, tex_h;
    pixel_bounds expected;  // inclusive pixel rows and columns
    const char* why;
  };
  const fit_case cases[] = {
      {200, 100, {10, 35, 109, 84}, "wide: full width, 25 pixels free above and below"},
      {100, 200, {35, 10, 84, 109}, "tall: full height, centred horizontally"},
      {300, 300, {10, 10, 109, 109}, "square fills the box"},
  };
  for (const fit_case& c : cases) {
    SCOPED_TRACE(c.why);
    // Without this the red of the case before would widen the bounds.
    glClear(GL_COLOR_BUFFER_BIT);
    // The caller's x/y translation is dropped: the box is in window pixels.
    matrix_load_identity();
    matrix_translate(2.0f, 3.0f, 0.5f);
    const glm::mat4 before = matrix_get(GL_MODELVIEW_MATRIX);
    int setups = 0;
    draw_texture_fitted(c.tex_w, tex.get(), c.tex_h, {10, 10, 110, 110}, [&] { ++setups; });
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(matrix_get(GL_MODELVIEW_MATRIX), before);
    const pixel_bounds b = red_bounds();
    EXPECT_NEAR(b.x1, c.expected.x1, 1);
    EXPECT_NEAR(b.y1, c.expected.y1, 1);
    EXPECT_NEAR(b.x2, c.expected.x2, 1);
    EXPECT_NEAR(b.y2, c.expected.y2, 1);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TexturedQuadTest, FittingATextureWithoutSizeDrawsNothing) {
  const zvr_gl_texture tex = make_texture(1, 1, {red});
  for (auto size : {std::array<int, 2>{0, 100}, std::array<int, 2>{100, 0}}) {
    bool called = false;
    draw_texture_fitted(size[0], tex.get(), size[1], {10, 10, 110, 110}, [&] { called = true; });
    EXPECT_FALSE(called);
    EXPECT_LT(red_bounds().x2, 0) << "something was drawn";
    EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), 1);
  }
}

TEST_F(TexturedQuadTest, TextureZeroDrawsWithTheBoundTextureAndLeavesItBound) {
  const zvr_gl_texture tex = make_texture(1, 1, {red});
  glBindTexture(GL_TEXTURE_2D, tex.get());
  draw_textured_rect({0, 0, 1, 1}, {1, 1, 5, 5}, 0, false, white_color, grey_color);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<unsigned int>(bound), tex.get());
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_GT(red_bounds().x2, 0);

  glBindTexture(GL_TEXTURE_2D, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  draw_textured_rect({0, 0, 1, 1}, {1, 1, 5, 5}, tex.get(), false, white_color, grey_color);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
  EXPECT_GT(red_bounds().x2, 0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(TexturedQuadTest, OutlineIsDrawnNearerAfterTheFill) {
  const zvr_gl_texture tex = make_texture(1, 1, {white});
  // Window pixels, with the depth test on: an outline at the fill's own depth
  // would lose against the fill at the edge pixels.
  matrix_mode(GL_PROJECTION);
  matrix_load_identity();
  matrix_ortho(0, k_size, 0, k_size, -10, 0);
  matrix_mode(GL_MODELVIEW);
  // With near -10 and far 0 the visible z runs from 0, the far plane, to 10, and a greater z is
  // nearer. 0.5 moves the fill off the far plane.
  matrix_translate(0, 0, 0.5f);
  gl_set_enabled(GL_DEPTH_TEST, true);
  const glm::mat4 before = matrix_get(GL_MODELVIEW_MATRIX);
  // One unit is one pixel here. The edge at 10.25 lies before the centre of pixel 10 at 10.5, so
  // the fill covers that pixel too and the outline has to win there by depth.
  draw_textured_rect({0, 0, 1, 1}, {10.25f, 10.25f, 50.25f, 40.25f}, tex.get(), true, {1, 0, 0, 1},
                     {0, 1, 0, 1});
  gl_set_enabled(GL_DEPTH_TEST, false);
  EXPECT_EQ(matrix_get(GL_MODELVIEW_MATRIX), before);
  const auto inside = win_->read_pixel(30, 25);
  const auto left_edge = win_->read_pixel(10, 25);
  const auto bottom_edge = win_->read_pixel(30, 10);
  EXPECT_EQ(inside[0], 255);
  EXPECT_EQ(inside[1], 0);
  EXPECT_EQ(left_edge[1], 255);
  EXPECT_EQ(left_edge[0], 0);
  EXPECT_EQ(bottom_edge[1], 255);
  EXPECT_EQ(gl_current_color().g, 1.0f) << "the outline colour stays current";
}

TEST_F(TexturedQuadTest, MultitextureQuadFeedsEveryUnitAndLeavesTheirArraysOff) {
  const zvr_gl_texture unit0 = make_texture(1, 1, {yellow});
  const zvr_gl_texture unit1 = make_texture(2, 1, {white, black});  // left half white
  const zvr_gl_texture unit2 = make_texture(1, 1, {white});
  const GLuint names[] = {unit0.get(), unit1.get(), unit2.get()};
  for (int u = 0; u < 3; ++u) {
    glActiveTexture(GL_TEXTURE0 + u);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, names[u]);
    // GL_MODULATE multiplies the units' colours: yellow by white by white stays yellow, yellow by
    // black gives black, so a pixel tells which half of unit 1 it got.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  glActiveTexture(GL_TEXTURE0);
  gl_set_color(white_color);
  // Under identity matrices -0.5 to 0.5 is the middle half of the window, pixels 32 to 95, with
  // unit 1 changing from white to black at 64.
  push_identity_matrices();
  draw_multitexture_quad(3, 1.0f, 1.0f, -0.5f, 0.5f);
  pop_identity_matrices();
  // Counts down so that unit 0 ends as the active one. The coordinate array flag belongs to the
  // client-active unit, which has to be selected before asking.
  for (int u = 2; u >= 0; --u) {
    glActiveTexture(GL_TEXTURE0 + u);
    glDisable(GL_TEXTURE_2D);
    glClientActiveTexture(GL_TEXTURE0 + u);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << "unit " << u;
  }
  // Whatever unit was client-active before, unit 0 is afterwards.
  glClientActiveTexture(GL_TEXTURE2);
  // Back under the 17-unit projection this quad reaches at most about 4 pixels from the corner, so
  // the pixels read below keep the first draw's colours.
  draw_multitexture_quad(3, 1.0f, 1.0f, -0.5f, 0.5f);
  GLint client_active = 0;
  glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &client_active);
  EXPECT_EQ(client_active, GL_TEXTURE0);

  glActiveTexture(GL_TEXTURE0);
  const auto left = win_->read_pixel(48, 64);    // yellow x white
  const auto right = win_->read_pixel(80, 64);   // yellow x black
  const auto outside = win_->read_pixel(10, 10); // the clear colour
  EXPECT_EQ(left[0], 255);
  EXPECT_EQ(left[1], 255);
  EXPECT_EQ(left[2], 0);
  EXPECT_EQ(right[0], 0);
  EXPECT_EQ(right[1], 0);
  EXPECT_EQ(outside[2], 255);
}
