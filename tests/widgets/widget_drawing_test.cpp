// Drawing, the pick list and hit testing with real windows: widgets drawn by
// the registry's pass, pixels read back where the canvas coordinates put them.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <glm/gtc/type_ptr.hpp>
#include <wx/glcanvas.h>

#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "canvas_projection.h"
#include "gl_test_window.h"
#include "test_environment.h"
#include "widgets/pick_list.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

// The projection is 17 units wide, so 340 / 17 = 20 pixels per unit, and 200 pixels are 10 units
// high. The pixel numbers in the tests below follow from this.
constexpr int k_width = 340;  // 20 pixels per canvas unit
constexpr int k_height = 200;

using rgba = std::array<uint8_t, 4>;

// A widget that places itself, draws in its colour through the base draw and
// then runs what the test gives it (children, checks).
class box_widget : public zvr_widget {
 public:
  box_widget(float x1, float y1, float x2, float y2, t_color4f c = {1, 0, 0, 1}) : colour(c) {
    set_box(x1, y1, x2, y2);
  }
  int32_t get_type_id() const override { return 22; }
  // The order matters to the tests. The offset and before_base change the matrix ahead of the base
  // draw, which derives the screen rectangle and the pick entry from it. after_base runs next,
  // when those results exist but the children are not yet drawn, so it can narrow the scissor for
  // them. The children are drawn before the pop and inherit the matrix.
  void draw() override {
    matrix_push();
    matrix_translate(offset[0], offset[1], offset[2]);
    if (before_base) before_base();
    gl_set_color(colour);
    zvr_widget::draw();
    if (after_base) after_base();
    for (box_widget* c : inner) c->draw();
    matrix_pop();
  }
  t_color4f colour;
  float offset[3] = {0, 0, 0};
  // Not owned, and drawn in this order; such children are not registered as roots, or they would
  // be drawn twice.
  std::vector<box_widget*> inner;
  std::function<void()> before_base, after_base;
};

// The matrix stacks are kept beside OpenGL's own. Both are read in column order, so equal indices
// mean equal elements, and a small tolerance allows for rounding.
void expect_stacks_agree_with_gl() {
  glm::mat4 gl_mv, gl_proj;
  glGetFloatv(GL_MODELVIEW_MATRIX, glm::value_ptr(gl_mv));
  glGetFloatv(GL_PROJECTION_MATRIX, glm::value_ptr(gl_proj));
  const glm::mat4 mv = matrix_get(GL_MODELVIEW_MATRIX), proj = matrix_get(GL_PROJECTION_MATRIX);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      EXPECT_NEAR(mv[c][r], gl_mv[c][r], 1e-5f) << "model-view " << c << "," << r;
      EXPECT_NEAR(proj[c][r], gl_proj[c][r], 1e-5f) << "projection " << c << "," << r;
    }
}

// Compares red, green and blue and ignores alpha; the tolerance covers rounding to 8 bits.
bool near_colour(const rgba& px, int r, int g, int b, int tolerance = 2) {
  return std::abs(px[0] - r) <= tolerance && std::abs(px[1] - g) <= tolerance &&
         std::abs(px[2] - b) <= tolerance;
}

class WidgetDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win = std::make_unique<zvr_test::gl_test_window>(k_width, k_height);
    ASSERT_TRUE(win->ok());
    // A new window brings a new GL context, so states remembered from an earlier test no longer
    // hold and must be forgotten before any are set.
    gl_state_cache_reset();
    zvr_widget::touched_widgets().clear();
    use_canvas(k_width, k_height);
    glEnableClientState(GL_VERTEX_ARRAY);
    gl_set_enabled(GL_BLEND, true);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // With the depth test off, later drawing covers earlier drawing whatever its depth, while the
    // pick list still sorts by depth.
    gl_set_enabled(GL_DEPTH_TEST, false);
    g_widgetregistry = new zvr_widgetregistry;
  }
  void TearDown() override {
    delete g_widgetregistry;
    // SetUp can end before there is a window, and TearDown runs all the same. If there is one, its
    // context is made current before the cache is reset and the window goes.
    if (win) win->make_current();
    gl_state_cache_reset();
    win.reset();
  }

  // The canvas's viewport set-up: 17 units wide, y up, near -10, far 0.
  void use_canvas(int w, int h) { zvr_test::use_canvas_projection(w, h); }

  // One frame as the frame handler runs it.
  void frame() {
    // Clears to black, which is what the tests read where nothing was drawn.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Must come before the drawing pass: it starts the list anew, and the widgets add their
    // entries as they are drawn.
    pick_list_begin_frame(g_widgetregistry->live_widget_count());
    g_widgetregistry->process_frame();
    // Waits until the drawing is complete, so that the pixels read afterwards belong to this
    // frame.
    glFinish();
  }

  // Uses the same coordinates as screen_rect, with y counted upwards from the bottom.
  rgba pixel(int x, int y) const { return win->read_pixel(x, y); }

  std::unique_ptr<zvr_test::gl_test_window> win;
};

TEST_F(WidgetDrawingTest, BoxProjectsToTheCanvasPixelsAndDepth) {
  // A 1700 x 1000 canvas (only its numbers are read): 100 pixels per unit.
  use_canvas(1700, 1000);
  box_widget flat(0, 0, 1, 1, zvr_widget::transparent_reference);
  box_widget raised(0, 0, 1, 1, zvr_widget::transparent_reference);
  // Depth runs from 0 at z = 10 to 1 at z = 0, so z = 5 gives (10 - 5) / 10 = 0.5 and the flat box
  // gives 1.
  raised.offset[2] = 5;
  flat.register_root();
  raised.register_root();
  frame();
  EXPECT_FLOAT_EQ(flat.screen_rect.x1, 0);
  EXPECT_FLOAT_EQ(flat.screen_rect.y1, 0);
  EXPECT_NEAR(flat.screen_rect.x2, 100, 1e-3);
  EXPECT_NEAR(flat.screen_rect.y2, 100, 1e-3);
  const auto& entries = pick_list_entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, flat.id);
  EXPECT_NEAR(entries[0].depth, 1.0, 1e-6);
  EXPECT_EQ(entries[1].id, raised.id);
  EXPECT_NEAR(entries[1].depth, 0.5, 1e-6);
}

TEST_F(WidgetDrawingTest, FilledPixelsAreTheScreenRectangle) {
  box_widget w(1, 1, 3, 2);
  w.offset[0] = 2;
  w.offset[1] = 3;  // box (3, 4)-(5, 5) in canvas units: pixels (60, 80)-(100, 100)
  // Compares the stacks while the widget's own matrix is pushed; the check at the end of the test
  // does so after the pops.
  w.after_base = [] { expect_stacks_agree_with_gl(); };
  w.register_root();
  frame();
  EXPECT_NEAR(w.screen_rect.x1, 60, 1e-3);
  EXPECT_NEAR(w.screen_rect.y1, 80, 1e-3);
  EXPECT_NEAR(w.screen_rect.x2, 100, 1e-3);
  EXPECT_NEAR(w.screen_rect.y2, 100, 1e-3);
  for (auto [x, y] : {std::pair{60, 80}, {99, 99}, {80, 90}}) EXPECT_TRUE(near_colour(pixel(x, y), 255, 0, 0)) << x << "," << y;
  // A pixel is filled when its centre lies inside, so column 99 is the last red one and 100 stays
  // black. Picking includes the edge instead and still hits at (100, 100).
  for (auto [x, y] : {std::pair{59, 85}, {100, 85}, {80, 79}, {80, 100}}) EXPECT_TRUE(near_colour(pixel(x, y), 0, 0, 0)) << x << "," << y;
  EXPECT_EQ(zvr_widget::pick_at(60, 80), (std::deque<zvr_widget_id>{w.id}));
  EXPECT_EQ(zvr_widget::pick_at(100, 100), (std::deque<zvr_widget_id>{w.id}));  // edges included
  EXPECT_TRUE(zvr_widget::pick_at(101, 90).empty());
  expect_stacks_agree_with_gl();
}

TEST_F(WidgetDrawingTest, HitsComeNearestFirstThenInDrawingOrder) {
  box_widget panel(0, 0, 10, 8, {0.2f, 0.2f, 0.2f, 1});
  box_widget first(1, 1, 4, 4), second(2, 2, 5, 5, {0, 1, 0, 1});
  box_widget overlay(3, 3, 6, 6, {0, 0, 1, 1});
  // Gives a depth of (10 - 0.01) / 10 = 0.999, just in front of the 1.0 that the panel and the
  // other two boxes share.
  overlay.offset[2] = 0.01f;  // a panel's overlay: nearer
  // The overlay is drawn first on purpose, so its leading place among the hits can come from its
  // depth alone.
  panel.inner = {&overlay, &first, &second};
  panel.register_root();
  frame();
  // Pixel (70, 70) = unit (3.5, 3.5) lies in all four boxes.
  EXPECT_EQ(zvr_widget::pick_at(70, 70),
            (std::deque<zvr_widget_id>{overlay.id, panel.id, first.id, second.id}));
  // Unit (1.5, 1.5) lies outside the second box, which begins at 2, and outside the overlay, which
  // begins at 3.
  EXPECT_EQ(zvr_widget::pick_at(30, 30), (std::deque<zvr_widget_id>{panel.id, first.id}));
  EXPECT_TRUE(zvr_widget::pick_at(300, 190).empty());
  // Without the depth test the drawing order decides what shows.
  EXPECT_TRUE(near_colour(pixel(45, 45), 0, 255, 0));
  // The second box is drawn last and shows here, although the overlay is the nearest hit at this
  // pixel.
  EXPECT_TRUE(near_colour(pixel(70, 70), 0, 255, 0));
  // Unit (5.5, 5.5) is beyond the first two boxes, so the overlay shows over the panel.
  EXPECT_TRUE(near_colour(pixel(110, 110), 0, 0, 255));
}

TEST_F(WidgetDrawingTest, PickListOfTheLastFrameOnly) {
  box_widget a(0, 0, 2, 2), b(0, 0, 2, 2);
  a.register_root();
  b.register_root();
  frame();
  EXPECT_EQ(zvr_widget::pick_at(10, 10).size(), 2u);
  // The widget stays alive and registered by id; it merely leaves the drawing pass.
  g_widgetregistry->remove_root(&b);  // no longer drawn: no entry, no hit
  frame();
  EXPECT_EQ(zvr_widget::pick_at(10, 10), (std::deque<zvr_widget_id>{a.id}));
  EXPECT_EQ(pick_list_entries().size(), 1u);
}

TEST_F(WidgetDrawingTest, ScissorNarrowsThePickRectangleAndHidesClippedWidgets) {
  box_widget root(0, 0, 17, 10, zvr_widget::transparent_reference);
  box_widget child(0, 0, 5, 5);  // pixels (0, 0)-(100, 100)
  root.inner = {&child};
  zvr_scissorstate saved;
  float clip[4] = {50, 50, 150, 150};
  // The root narrows the scissor for its children after its own base draw.
  root.after_base = [&] { push_scissor(saved, clip[0], clip[1], clip[2], clip[3]); };
  // The child restores what the root saved, as soon as its own base draw is done. The scissor thus
  // covers the child alone, and both hooks must share the one saved state.
  child.after_base = [&] { pop_scissor(saved); };
  root.register_root();

  frame();
  const auto& entries = pick_list_entries();
  ASSERT_EQ(entries.size(), 2u);
  const t_pick_entry& e = entries[1];
  EXPECT_EQ(e.id, child.id);
  // The entry is the overlap of the child's 0 to 100 with the scissor's 50 to 150, so 50 to 100 on
  // both axes.
  EXPECT_FLOAT_EQ(e.x1, 50);
  EXPECT_FLOAT_EQ(e.y1, 50);
  EXPECT_FLOAT_EQ(e.x2, 100);
  EXPECT_FLOAT_EQ(e.y2, 100);
  EXPECT_NEAR(child.screen_rect.x1, 0, 1e-3);  // the screen rectangle is not narrowed
  EXPECT_NEAR(child.screen_rect.x2, 100, 1e-3);
  EXPECT_TRUE(near_colour(pixel(60, 60), 255, 0, 0));
  EXPECT_TRUE(near_colour(pixel(40, 40), 0, 0, 0));
  EXPECT_EQ(zvr_widget::pick_at(40, 40), (std::deque<zvr_widget_id>{root.id}));
  EXPECT_EQ(zvr_widget::pick_at(60, 60), (std::deque<zvr_widget_id>{root.id, child.id}));

  // Scissor (200, 200, 10, 10) lies beside the child: it is clipped away entirely,
  // leaves no entry, and a click at the canvas corner reaches nothing hidden.
  clip[0] = clip[1] = 200;
  // These are corners, not a size: 200 to 210 makes a scissor 10 pixels wide. The hook captured
  // the array by reference, so the next frame uses the new numbers.
  clip[2] = clip[3] = 210;
  frame();
  ASSERT_EQ(pick_list_entries().size(), 1u);
  EXPECT_EQ(pick_list_entries()[0].id, root.id);
  EXPECT_EQ(zvr_widget::pick_at(0, 0), (std::deque<zvr_widget_id>{root.id}));
  EXPECT_TRUE(near_colour(pixel(10, 10), 0, 0, 0));
}

TEST_F(WidgetDrawingTest, MirroredBoxClipsLikeAnyOther) {
  box_widget w(0, 0, 5, 5);
  // Maps x to 5 - x, so x1 = 0 lands at unit 5, pixel 100, and x2 = 5 at pixel 0.
  w.before_base = [] {
    matrix_translate(5, 0, 0);
    matrix_scale(-1, 1, 1);  // x1 lands right of x2 on screen
  };
  zvr_scissorstate saved;
  w.after_base = [&] { pop_scissor(saved); };
  const auto scissored = [&] { push_scissor(saved, 50, 50, 150, 150); };
  // An empty box that serves to set the scissor before its child is drawn.
  box_widget root(0, 0, 0.0f, 0.0f, zvr_widget::transparent_reference);
  root.inner = {&w};
  root.after_base = scissored;
  root.register_root();
  frame();
  EXPECT_NEAR(w.screen_rect.x1, 100, 1e-3);
  EXPECT_NEAR(w.screen_rect.x2, 0, 1e-3);
  // The edges have to be put in order before the overlap is taken: 0 to 100 with 50 to 150 leaves
  // 50 to 100, so 75 hits and 25 misses.
  EXPECT_EQ(zvr_widget::pick_at(75, 75).size(), 1u);
  EXPECT_TRUE(zvr_widget::pick_at(25, 25).empty());
}

TEST_F(WidgetDrawingTest, TransparentColourKeepsTheEntryRoutesTintTheFill) {
  box_widget ghost(0, 0, 5, 5, zvr_widget::transparent_reference);
  box_widget routed(6, 0, 11, 5, {0.5f, 0.5f, 0.5f, 1});
  // A listed route is all that the tint asks for.
  routed.attach_route(zvr_wptr<zvr_route>(), false);
  ghost.register_root();
  routed.register_root();
  frame();
  EXPECT_EQ(zvr_widget::pick_at(50, 50), (std::deque<zvr_widget_id>{ghost.id}));
  EXPECT_TRUE(near_colour(pixel(50, 50), 0, 0, 0));
  // The tint keeps red at 0.5 and brings green and blue down to 0.3; in 8 bits that is about 128
  // and 77.
  EXPECT_TRUE(near_colour(pixel(170, 50), 128, 77, 77));
  // The tinted colour is still the current one after the frame, as the routed box was drawn last.
  const t_color4f c = gl_current_color();
  EXPECT_FLOAT_EQ(c.r, 0.5f);
  EXPECT_FLOAT_EQ(c.g, 0.3f);
  EXPECT_FLOAT_EQ(c.b, 0.3f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
  routed.detach_route(nullptr);
}

TEST_F(WidgetDrawingTest, SetScissorAndClipScissor) {
  box_widget w(0, 0, 5, 5);  // pixels (0, 0)-(100, 100)
  w.register_root();
  // set_scissor and clip_scissor work from the screen rectangle, which exists only after a draw.
  frame();
  scissor_set_enabled(false);
  // The result tells whether the scissor test was on before the call, not whether the call
  // succeeded.
  EXPECT_FALSE(w.set_scissor());
  EXPECT_TRUE(w.set_scissor());  // on already; the box is unchanged
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ((std::array<GLint, 4>{box[0], box[1], box[2], box[3]}), (std::array<GLint, 4>{0, 0, 100, 100}));
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));

  // Here the last two numbers are a size, so the box spans 50 to 150; cut with the widget's 0 to
  // 100 it leaves 50 to 100, a width of 50.
  scissor_set_box(50, 50, 100, 100);
  EXPECT_TRUE(w.clip_scissor());
  // Refers to the live state, so the comparison after the last clip reads the new values through
  // it.
  const zvr_scissorstate& s = scissor_current();
  EXPECT_NEAR(s.x, 50, 1e-3);
  EXPECT_NEAR(s.y, 50, 1e-3);
  EXPECT_NEAR(s.width, 50, 1e-3);
  EXPECT_NEAR(s.height, 50, 1e-3);
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ((std::array<GLint, 4>{box[0], box[1], box[2], box[3]}), (std::array<GLint, 4>{50, 50, 50, 50}));

  scissor_set_enabled(false);
  scissor_set_box(200, 150, 10, 10);  // takes part while off
  // The box from 200 to 210 does not meet the widget, so the call returns false and leaves an
  // empty scissor.
  EXPECT_FALSE(w.clip_scissor());
  EXPECT_EQ((std::array<float, 4>{s.x, s.y, s.width, s.height}), (std::array<float, 4>{0, 0, 0, 0}));
  scissor_set_enabled(false);
}

TEST_F(WidgetDrawingTest, PixelConversions) {
  box_widget w(0, 0, 2, 2);
  // No frame is drawn here: with an identity model-view matrix the projection alone sets 20 pixels
  // per unit.
  matrix_load_identity();
  w.scale_to_pixels(-1, 20);  // only along y: 2 units * 20 px * sy = 20 px
  glm::mat4 m = matrix_get(GL_MODELVIEW_MATRIX);
  EXPECT_FLOAT_EQ(m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(m[1][1], 0.5f);
  expect_stacks_agree_with_gl();
  // A negative size leaves its axis alone, so y keeps the 0.5 from the call before.
  w.scale_to_pixels(10, -1);  // 2 units * 20 px * 0.25 = 10 px
  m = matrix_get(GL_MODELVIEW_MATRIX);
  EXPECT_FLOAT_EQ(m[0][0], 0.25f);
  EXPECT_FLOAT_EQ(m[1][1], 0.5f);

  matrix_load_identity();
  matrix_scale(2, 4, 1);
  w.scale_pixels(10, 20);  // 10 px at 40 px per unit, 20 px at 80 px per unit
  m = matrix_get(GL_MODELVIEW_MATRIX);
  // 10 pixels at 40 per unit are 0.25 local units, and the scale of 2 already in the matrix makes
  // that 0.5 in the translation column.
  EXPECT_FLOAT_EQ(m[3][0], 2 * 0.25f);
  EXPECT_FLOAT_EQ(m[3][1], 4 * 0.25f);
  expect_stacks_agree_with_gl();
  matrix_load_identity();
}

TEST_F(WidgetDrawingTest, TranslateAlongXAndYByTheWidth) {
  box_widget w(0, 0, 2, 1);
  matrix_load_identity();
  w.translate_y(1, 0);  // by the width, 2, not the height
  glm::mat4 m = matrix_get(GL_MODELVIEW_MATRIX);
  EXPECT_FLOAT_EQ(m[3][0], 0.0f);
  EXPECT_FLOAT_EQ(m[3][1], 2.0f);
  // The first argument counts in widths and the second in units: 0.5 * 2 + 0.25 = 1.25.
  w.translate_x(0.5f, 0.25f);
  m = matrix_get(GL_MODELVIEW_MATRIX);
  EXPECT_FLOAT_EQ(m[3][0], 1.25f);
  expect_stacks_agree_with_gl();
  matrix_load_identity();
}

TEST_F(WidgetDrawingTest, MapPixelsToBoxPutsTheCornersOnThePixels) {
  box_widget w(0, 0, 1, 1);
  // Size first, then position: 100 by 50 pixels from (10, 20) ends at (110, 70). It runs before
  // the base draw, so the box is drawn through this mapping.
  w.before_base = [&] { w.map_pixels_to_box(100, 50, 10, 20); };
  w.register_root();
  frame();
  EXPECT_NEAR(w.screen_rect.x1, 10, 1e-3);
  EXPECT_NEAR(w.screen_rect.y1, 20, 1e-3);
  EXPECT_NEAR(w.screen_rect.x2, 110, 1e-3);
  EXPECT_NEAR(w.screen_rect.y2, 70, 1e-3);
  EXPECT_TRUE(near_colour(pixel(10, 20), 255, 0, 0));
  EXPECT_TRUE(near_colour(pixel(109, 69), 255, 0, 0));
  EXPECT_TRUE(near_colour(pixel(110, 45), 0, 0, 0));
  EXPECT_TRUE(near_colour(pixel(50, 70), 0, 0, 0));

  // The same on a 1700-pixel canvas, by the numbers.
  use_canvas(1700, 1000);
  frame();
  EXPECT_NEAR(w.screen_rect.x1, 10, 1e-3);
  EXPECT_NEAR(w.screen_rect.y1, 20, 1e-3);
  EXPECT_NEAR(w.screen_rect.x2, 110, 1e-3);
  EXPECT_NEAR(w.screen_rect.y2, 70, 1e-3);
}

TEST_F(WidgetDrawingTest, ResizeMarkersAreOnePixelStripsInsideTheBox) {
  box_widget w(1, 1, 4, 3, zvr_widget::transparent_reference);  // pixels (20, 20)-(80, 60)
  w.marker_sides = 1 | 8;  // right and top
  // Runs after the base draw because the markers need the screen rectangle to know how large a
  // pixel is.
  w.after_base = [&] {
    gl_set_color(0, 1, 0, 1);
    w.draw_resize_markers();
  };
  w.register_root();
  frame();
  // The right strip is column 79 alone, the last one inside the box; likewise the top strip is row
  // 59.
  EXPECT_TRUE(near_colour(pixel(79, 40), 0, 255, 0));
  EXPECT_TRUE(near_colour(pixel(78, 40), 0, 0, 0));
  EXPECT_TRUE(near_colour(pixel(79, 20), 0, 0, 0));  // the strips stop a pixel short
  EXPECT_TRUE(near_colour(pixel(50, 59), 0, 255, 0));
  EXPECT_TRUE(near_colour(pixel(50, 58), 0, 0, 0));
  EXPECT_TRUE(near_colour(pixel(20, 40), 0, 0, 0));  // left not asked for
  EXPECT_TRUE(near_colour(pixel(50, 20), 0, 0, 0));  // bottom not asked for

  box_widget unseen(0, 0, 1, 1);
  unseen.marker_sides = 15;
  unseen.draw_resize_markers();  // zero screen size: nothing to draw, no failure
}

TEST_F(WidgetDrawingTest, OutlineIsALineLoopOnTheBox) {
  box_widget w(1, 1, 4, 3, zvr_widget::transparent_reference);
  w.after_base = [&] {
    gl_set_color(1, 1, 1, 1);
    // The push and pop keep the half-pixel shift from reaching anything drawn later.
    matrix_push();
    matrix_translate(0.025f, 0.025f, 0);  // half a pixel: lines on pixel centres
    w.draw_outline();
    matrix_pop();
  };
  w.register_root();
  frame();
  EXPECT_TRUE(near_colour(pixel(50, 20), 255, 255, 255));
  EXPECT_TRUE(near_colour(pixel(20, 40), 255, 255, 255));
  // The inside stays black: the box is outlined, not filled.
  EXPECT_TRUE(near_colour(pixel(50, 40), 0, 0, 0));
}

}  // namespace
