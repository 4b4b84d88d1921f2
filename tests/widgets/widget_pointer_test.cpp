// What the widget base reads of the pointer: hover time, nearness and the
// highlight marker, with the real pointer moved over a real canvas.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

#include <wx/glcanvas.h>

#include "core/canvas_mouse.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "canvas_projection.h"
#include "gl_test_window.h"
#include "real_input_lock.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

constexpr int k_width = 340;
constexpr int k_height = 200;

class plain_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 1; }
};

class RealPointerTest : public ::testing::Test {
 protected:
  zvr_test::real_input_lock input_lock_;  // first in, last out: it moves the real pointer
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win = std::make_unique<zvr_test::gl_test_window>(k_width, k_height);
    ASSERT_TRUE(win->ok());
    gl_state_cache_reset();
    zvr_set_main_canvas(win->canvas());
    zvr_test::use_canvas_projection(k_width, k_height);
    g_widgetregistry = new zvr_widgetregistry;
  }
  void TearDown() override {
    delete g_widgetregistry;
    zvr_set_main_canvas(nullptr);
    set_frame_time(0);
    gl_state_cache_reset();
    win.reset();
  }

  // Puts the pointer at a window pixel (origin bottom left). Each try is a new
  // frame; the canvas position read in the frame where it arrived stays for
  // that frame, whatever else moves the pointer meanwhile.
  bool point_at(int x, int y_from_bottom) {
    const int y = k_height - y_from_bottom;
    return zvr_test::pump_until(
        [&] {
          win->canvas()->WarpPointer(x, y);
          ++frame_counter;
          return canvas_mouse_position() == wxPoint(x, y);
        },
        2000);
  }

  std::unique_ptr<zvr_test::gl_test_window> win;
};

TEST_F(RealPointerTest, NearMeansWithinFiftyPixelsOfTheScreenRectangle) {
  plain_widget w;
  w.screen_rect = {100, 60, 150, 110};
  struct row {
    int x, y;
    bool near;
  };
  const row rows[] = {{200, 80, true},  {201, 80, false}, {50, 80, true},   {49, 80, false},
                      {120, 160, true}, {120, 161, false}, {120, 10, true}, {120, 9, false},
                      {200, 160, true}, {125, 85, true}};
  for (const row& r : rows) {
    ASSERT_TRUE(point_at(r.x, r.y));
    EXPECT_EQ(w.is_mouse_near(), r.near) << r.x << "," << r.y;
  }
  w.screen_rect = {150, 110, 100, 60};  // either corner order
  ASSERT_TRUE(point_at(200, 80));
  EXPECT_TRUE(w.is_mouse_near());
}

TEST_F(RealPointerTest, HoverTimeStartsAtOneAndResetsOutside) {
  plain_widget w;
  w.screen_rect = {100, 100, 150, 150};
  ASSERT_TRUE(point_at(120, 150));  // on the top edge: inside
  set_frame_time(1000.6);
  EXPECT_EQ(w.get_hover_time(), 1);
  set_frame_time(1040.2);
  EXPECT_EQ(w.get_hover_time(), 41);
  ASSERT_TRUE(point_at(120, 151));
  set_frame_time(1080);
  EXPECT_EQ(w.get_hover_time(), 0);
  EXPECT_EQ(w.hover_start, 0);
  ASSERT_TRUE(point_at(120, 120));
  set_frame_time(2000);
  EXPECT_EQ(w.get_hover_time(), 1);
}

TEST_F(RealPointerTest, HighlightIsAGreyMarkerAtThePointerWithTheDepthTestRestored) {
  plain_widget w;
  w.set_box(0, 0, 1, 1);  // far from the pointer: the marker ignores the box
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl_set_enabled(GL_DEPTH_TEST, true);
  // Pixel (100, 150) is unit (5, 7.5): the marker covers (4.85, 7.4)-(5.15, 7.6),
  // pixels 97 ... 103 by 148 ... 152.
  ASSERT_TRUE(point_at(100, 150));
  w.draw_highlight();
  glFinish();
  const auto centre = win->read_pixel(100, 150);
  EXPECT_NEAR(centre[0], 64, 2);
  EXPECT_NEAR(centre[1], 64, 2);
  EXPECT_NEAR(centre[2], 64, 2);
  const auto outside = win->read_pixel(100, 156);
  EXPECT_EQ(outside[0], 0);
  const auto box_pixel = win->read_pixel(10, 10);
  EXPECT_EQ(box_pixel[0], 0);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  const t_color4f c = gl_current_color();
  EXPECT_FLOAT_EQ(c.r, 0.75f);  // the outline's light grey is current afterwards
}

}  // namespace
