/*
 * Checks the software copies of GL state against GL itself in a small real window: capabilities,
 * colour, scissor box, texture units and matrices. Many tests change GL directly, behind the
 * cache, and then repeat a cached request: if the direct change survives, no GL call was made. The
 * cached state outlives a single window, so the fixture resets it once a window exists and again
 * after the test.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "core/texture_units.h"
#include "gl_test_window.h"
#include "test_environment.h"

namespace {

constexpr int k_width = 64, k_height = 48;

class GlStateCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    // The window comes before the reset and the canvas size, since GL calls need a current
    // context.
    win_ = std::make_unique<zvr_test::gl_test_window>(k_width, k_height);
    ASSERT_TRUE(win_->ok());
    gl_state_cache_reset();
    set_canvas_size(k_width, k_height);
  }
  void TearDown() override {
    // The window still exists here; it goes later, with the fixture object.
    gl_state_cache_reset();
    // Removes the source a test may have set, so the next test starts with the default count.
    set_layer_count_source(nullptr);
  }

  // Asks GL and not the cache, so that a skipped call becomes visible.
  static std::array<GLint, 4> gl_scissor_box() {
    std::array<GLint, 4> box{};
    glGetIntegerv(GL_SCISSOR_BOX, box.data());
    return box;
  }
  static std::array<float, 4> gl_color() {
    std::array<float, 4> c{};
    glGetFloatv(GL_CURRENT_COLOR, c.data());
    return c;
  }
  // Clears the whole window red, then green through the current scissor box.
  void paint_through_scissor() {
    // glClear obeys the scissor box, so the test has to be off for red to cover the whole window.
    gl_set_enabled(GL_SCISSOR_TEST, false);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Goes through the cache with the state it already records, so cache and GL agree again after
    // painting.
    gl_set_enabled(GL_SCISSOR_TEST, scissor_current().enabled);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The red clear leaves green at 0, so 255 means that the second clear reached this pixel.
  bool green_at(int x, int y) { return win_->read_pixel(x, y)[1] == 255; }

  std::unique_ptr<zvr_test::gl_test_window> win_;
};

using Box = std::array<GLint, 4>;

}  // namespace

TEST_F(GlStateCacheTest, CapabilitiesReachGlOnlyWhenTheyChange) {
  EXPECT_FALSE(gl_set_enabled(GL_BLEND, true));  // seeded from GL: off in a fresh context
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  glDisable(GL_BLEND);  // behind the cache's back
  // The return value is the previous state as the cache knows it: true, although GL has the
  // capability off by now.
  EXPECT_TRUE(gl_set_enabled(GL_BLEND, true));
  EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "an unchanged capability made a GL call";
  EXPECT_TRUE(gl_set_enabled(GL_BLEND, false));
  EXPECT_FALSE(gl_set_enabled(GL_BLEND, false));

  // A capability GL already has on is seeded as on.
  glEnable(GL_DEPTH_TEST);
  EXPECT_TRUE(gl_set_enabled(GL_DEPTH_TEST, true));
}

TEST_F(GlStateCacheTest, TextureTargetsAlwaysReachGl) {
  for (GLenum target : {GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_RECTANGLE)}) {
    EXPECT_FALSE(gl_set_enabled(target, true));
    EXPECT_TRUE(glIsEnabled(target));
    glDisable(target);
    // False although the last cached call turned the target on: the previous state follows the
    // direct glDisable, so it is not remembered from earlier calls.
    EXPECT_FALSE(gl_set_enabled(target, true));
    EXPECT_TRUE(glIsEnabled(target));
    EXPECT_TRUE(gl_set_enabled(target, false));
    EXPECT_FALSE(glIsEnabled(target));
  }
}

TEST_F(GlStateCacheTest, ColourReachesGlOnlyWhenItChanges) {
  // GL starts white; the first colour must reach it even when it equals the
  // cache's initial (0, 0, 0, 0).
  EXPECT_EQ(gl_color(), (std::array<float, 4>{1, 1, 1, 1}));
  gl_set_color(0, 0, 0, 0);
  EXPECT_EQ(gl_color(), (std::array<float, 4>{0, 0, 0, 0}));

  gl_set_color(0.5f, 0.25f, 1.0f, 1.0f);
  EXPECT_EQ(gl_current_color().g, 0.25f);
  glColor4f(1, 1, 1, 1);  // behind the cache's back
  // Floats just above 1 are about 1.2e-7 apart, so adding 1e-8 rounds back to 1 and the colour is
  // the same.
  gl_set_color(0.5f, 0.25f, 1.0f, 1.0f + 1e-8f);
  EXPECT_EQ(gl_color(), (std::array<float, 4>{1, 1, 1, 1})) << "an unchanged colour made a GL call";
  gl_set_color(0.5f, 0.25f, 1.0f, 0.5f);
  EXPECT_EQ(gl_color()[3], 0.5f);
}

TEST_F(GlStateCacheTest, NestedScissorsIntersectAndRestore) {
  zvr_scissorstate outer, inner, disjoint;
  // The arguments are two corners, not a size: 10, 10 to 40, 30 becomes a box at 10, 10 that is 30
  // wide and 20 high. The first argument receives the state to go back to.
  push_scissor(outer, 10, 10, 40, 30);
  EXPECT_FALSE(outer.enabled);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_EQ(gl_scissor_box(), (Box{10, 10, 30, 20}));
  paint_through_scissor();
  EXPECT_TRUE(green_at(10, 10));
  EXPECT_TRUE(green_at(39, 29));
  // The right edge is exclusive: column 39 is the last one inside.
  EXPECT_FALSE(green_at(40, 29));
  EXPECT_FALSE(green_at(9, 10));

  push_scissor(inner, 30, 0, 60, 20);  // overlaps the outer box's right half
  EXPECT_TRUE(inner.enabled);
  EXPECT_EQ(inner.x, 10.0f);
  EXPECT_EQ(inner.width, 30.0f);
  // x runs over the overlap of 10 to 40 and 30 to 60, y over that of 10 to 30 and 0 to 20, which
  // leaves 30, 10 with a size of 10 by 10.
  EXPECT_EQ(gl_scissor_box(), (Box{30, 10, 10, 10}));

  push_scissor(disjoint, 50, 40, 60, 45);  // outside the current box
  // No overlap gives a box of no size, so nothing is painted; a negative size would be a GL error.
  EXPECT_EQ(gl_scissor_box(), (Box{0, 0, 0, 0}));
  paint_through_scissor();
  EXPECT_FALSE(green_at(0, 0));
  EXPECT_FALSE(green_at(35, 15));

  // Popped in the reverse order of the pushes, since each object holds the state that was current
  // just before its own push.
  pop_scissor(disjoint);
  EXPECT_EQ(gl_scissor_box(), (Box{30, 10, 10, 10}));
  pop_scissor(inner);
  EXPECT_EQ(gl_scissor_box(), (Box{10, 10, 30, 20}));
  pop_scissor(outer);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_FALSE(scissor_current().enabled);
  EXPECT_EQ(gl_scissor_box(), (Box{0, 0, k_width, k_height}));
}

TEST_F(GlStateCacheTest, AnUnchangedScissorBoxCostsNoGlCall) {
  zvr_scissorstate a, b;
  push_scissor(a, 5, 5, 20, 20);
  glScissor(1, 2, 3, 4);  // behind the cache's back
  push_scissor(b, 0, 0, 30, 30);  // the intersection is the same box
  EXPECT_EQ(gl_scissor_box(), (Box{1, 2, 3, 4}));
  // Takes a width and a height. Only the width differs from the current 15 by 15 box, and that is
  // enough for a GL call.
  scissor_set_box(5, 5, 16, 15);
  EXPECT_EQ(gl_scissor_box(), (Box{5, 5, 16, 15}));
  pop_scissor(b);
  pop_scissor(a);
}

TEST_F(GlStateCacheTest, ResetTextureUnitsClearsEveryUsableUnit) {
  EXPECT_EQ(usable_texture_units(), 1);
  set_layer_count_source([] { return 3; });
  glm::mat4 scaled(2.0f);
  // glm::mat4(2.0f) puts 2 on the whole diagonal; with the last element back at 1 it is a plain
  // scale by 2.
  scaled[3][3] = 1.0f;
  // One unit more than the source reports, so unit 3 shows that the reset stops at the count.
  for (int unit = 0; unit < 4; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(glm::value_ptr(scaled));
  }
  glActiveTexture(GL_TEXTURE2);
  glMatrixMode(GL_MODELVIEW);

  reset_texture_units();
  EXPECT_EQ(usable_texture_units(), 3);
  for (int unit = 0; unit < 4; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glm::mat4 m;
    glGetFloatv(GL_TEXTURE_MATRIX, glm::value_ptr(m));
    const bool usable = unit < 3;
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, !usable) << unit;
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_RECTANGLE) == GL_TRUE, !usable) << unit;
    EXPECT_EQ(m, usable ? glm::mat4(1.0f) : scaled) << unit;
  }
  glActiveTexture(GL_TEXTURE0);
  // The unit count is found once.
  set_layer_count_source([] { return 2; });
  reset_texture_units();
  // Still 3 after the source has changed to 2, so a source must be set before the first reset.
  EXPECT_EQ(usable_texture_units(), 3);

  GLint active = 0, mode = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(active, GL_TEXTURE0);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(matrix_current_mode(), GL_MODELVIEW);
}

TEST_F(GlStateCacheTest, UsableUnitsAreBoundByTheHardware) {
  set_layer_count_source([] { return 1000; });
  reset_texture_units();
  GLint fixed = 0, image = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &fixed);
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &image);
  // The request for 1000 is cut to the smaller of the two limits, as a unit has to exist for fixed
  // drawing and for shaders.
  EXPECT_EQ(usable_texture_units(), std::min(fixed, image));
}

TEST_F(GlStateCacheTest, IdentityBracketForScreenSpaceDrawing) {
  reset_texture_units();  // 8 usable units by default
  matrix_mode(GL_PROJECTION);
  matrix_ortho(0, 17, 0, 12.75f, -10, 0);
  matrix_mode(GL_MODELVIEW);
  matrix_translate(1, 2, 3);
  const glm::mat4 projection = matrix_get(GL_PROJECTION_MATRIX);
  const glm::mat4 modelview = matrix_get(GL_MODELVIEW_MATRIX);
  matrix_mode(GL_TEXTURE);
  matrix_scale(3, 3, 1);
  const glm::mat4 texture = matrix_get(GL_TEXTURE_MATRIX);

  push_identity_matrices();
  // The texture mode was current before the push; the bracket moves on to modelview.
  EXPECT_EQ(matrix_current_mode(), GL_MODELVIEW);
  glm::mat4 m;
  glGetFloatv(GL_PROJECTION_MATRIX, glm::value_ptr(m));
  EXPECT_EQ(m, glm::mat4(1.0f));
  glGetFloatv(GL_MODELVIEW_MATRIX, glm::value_ptr(m));
  EXPECT_EQ(m, glm::mat4(1.0f));

  // Someone scales the texture matrix of unit 5 while drawing.
  glActiveTexture(GL_TEXTURE5);
  glMatrixMode(GL_TEXTURE);
  glScalef(4, 4, 1);
  glMatrixMode(GL_MODELVIEW);
  glActiveTexture(GL_TEXTURE0);

  pop_identity_matrices();
  EXPECT_EQ(matrix_get(GL_PROJECTION_MATRIX), projection);
  EXPECT_EQ(matrix_get(GL_MODELVIEW_MATRIX), modelview);
  EXPECT_EQ(matrix_get(GL_TEXTURE_MATRIX), texture) << "the software texture stack is left alone";
  glGetFloatv(GL_MODELVIEW_MATRIX, glm::value_ptr(m));
  EXPECT_EQ(m, modelview);
  // First, changed and last of the 8 units. Unit 0 now has an identity matrix in GL while the
  // software texture stack still holds its scale by 3.
  for (int unit : {0, 5, 7}) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetFloatv(GL_TEXTURE_MATRIX, glm::value_ptr(m));
    EXPECT_EQ(m, glm::mat4(1.0f)) << unit;
  }
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
