/*
 * Checks the rectangle that a press and drag span on an area, in window pixels, as fractions of
 * the widget and in its units, and that it is drawn only while pressed. The press sets one corner
 * and each drag moves the opposite one; other events leave the rectangle alone.
 */
#include <gtest/gtest.h>

#include "control_test_support.h"
#include "controls/drag_rectangle_area.h"
#include "core/gl_state_cache.h"
#include "widgets/pick_list.h"

using namespace zvr_ctest;

namespace {

class area : public zvr_draggeablearea {
 public:
  int32_t get_type_id() const override { return 22; }
};

class DragRectangleTest : public registry_test {
 protected:
  void SetUp() override {
    registry_test::SetUp();
    a.box = {0, 0, 10, 5};
    // The 10 x 5 unit box covers 200 x 100 pixels, so one unit is 20 pixels both ways.
    a.screen_rect = {100, 50, 300, 150};
  }
  area a;
};

TEST_F(DragRectangleTest, RectangleInPixelsFractionsAndUnits) {
  struct row {
    int x0, y0, x1, y1;
    t_rect4f pixels;
  };
  const row rows[] = {
      {150, 60, 150, 60, {150, 60, 151, 61}},     // a press alone: one pixel
      {150, 60, 250, 110, {150, 60, 250, 110}},   // down and right
      {250, 110, 150, 60, {150, 60, 250, 110}},   // up and left: the same ordered rectangle
  };
  for (const row& r : rows) {
    a.on_mouse(mouse(0, r.x0, r.y0));
    if (r.x1 != r.x0 || r.y1 != r.y0) a.on_mouse(mouse(-1, r.x1, r.y1));
    EXPECT_EQ(a.drag_rect_pixels.x1, r.pixels.x1);
    EXPECT_EQ(a.drag_rect_pixels.y1, r.pixels.y1);
    EXPECT_EQ(a.drag_rect_pixels.x2, r.pixels.x2);
    EXPECT_EQ(a.drag_rect_pixels.y2, r.pixels.y2);
  }
  // For the last row: (150 - 100) / 200 = 0.25 across and (110 - 50) / 100 = 0.6 up. Times the box
  // size that is 2.5 and 3 units.
  EXPECT_FLOAT_EQ(a.drag_rect_relative.x1, 0.25f);
  EXPECT_FLOAT_EQ(a.drag_rect_relative.y2, 0.6f);
  EXPECT_FLOAT_EQ(a.drag_rect_units.x1, 2.5f);
  EXPECT_FLOAT_EQ(a.drag_rect_units.y2, 3.0f);

  a.on_mouse(mouse(-1, 400, 20));  // beyond the widget
  // Fractions aren't clamped: x 400 gives 300 / 200 = 1.5 and y 20 gives -0.3.
  EXPECT_GT(a.drag_rect_relative.x2, 1.0f);
  EXPECT_LT(a.drag_rect_relative.y1, 0.0f);
  const t_rect4f kept = a.drag_rect_pixels;
  a.on_mouse(mouse(-2, 10, 10));
  a.on_mouse(mouse(3, 10, 10));
  a.on_mouse(mouse(1, 10, 10));
  EXPECT_EQ(a.drag_rect_pixels.x2, kept.x2) << "move, leave and release keep the rectangle";
  EXPECT_EQ(a.drag_rect_pixels.y1, kept.y1);
}

class DragRectangleDrawTest : public gl_test {};

TEST_F(DragRectangleDrawTest, DrawnOnlyWhilePressed) {
  area a;
  a.box = {0, 0, 10, 5};
  a.screen_rect = {0, 0, 200, 100};
  a.on_mouse(mouse(0, 20, 20));
  a.on_mouse(mouse(-1, 80, 80));
  for (bool pressed : {false, true}) {
    begin_frame();
    // Set by hand to part the flag from the rectangle, which is the same in both rounds. Pixel
    // (50, 50) is its middle, and the cleared frame is black there.
    a.pressed = pressed;
    a.draw_drag_rectangle();
    const auto inside = pixel(50, 50);
    EXPECT_EQ(inside[0] > 10, pressed) << pressed;
  }
}

}  // namespace
