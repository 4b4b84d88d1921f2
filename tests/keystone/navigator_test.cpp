// The keystone editor's navigator: zoom steps, the rectangle drag, panning,
// the buttons and the wheel, and which of them store an undo step.
#include <gtest/gtest.h>

#include <wx/event.h>

#include <string>
#include <vector>

#include "control_test_support.h"
#include "keystone/navigator.h"

namespace {

class Navigator : public zvr_ctest::registry_test {
 protected:
  void SetUp() override {
    registry_test::SetUp();
    nav = std::make_unique<zvr_navigator>();
    nav->screen_rect = {100.0f, 100.0f, 300.0f, 200.0f};  // 200 by 100 pixels
    nav->update_derived();
  }
  void TearDown() override {
    nav.reset();
    registry_test::TearDown();
  }
  void mouse(int kind, int x, int y) {
    t_widget_mouse_event e{800, 600, x, y, 100.0f, 100.0f, 300.0f, 200.0f, kind, 0};
    nav->on_mouse(e);
  }
  void release_button(int id) { nav->child_changed(static_cast<float>(id), 0.0f, 0.0f, 1.0f); }
  static void expect_rect(const t_rect4f& r, float x1, float y1, float x2, float y2, const std::string& why) {
    EXPECT_NEAR(r.x1, x1, 1e-5f) << why;
    EXPECT_NEAR(r.y1, y1, 1e-5f) << why;
    EXPECT_NEAR(r.x2, x2, 1e-5f) << why;
    EXPECT_NEAR(r.y2, y2, 1e-5f) << why;
  }
  std::unique_ptr<zvr_navigator> nav;
};

TEST_F(Navigator, ZoomStepsKeepTheCentreAndStayWithinTheCanvas) {
  EXPECT_DOUBLE_EQ(nav->zoom, 1.0);
  EXPECT_DOUBLE_EQ(nav->offset_x, 0.0);
  EXPECT_DOUBLE_EQ(nav->offset_y, 0.0);
  nav->zoom_step(false);
  expect_rect(nav->view_rect, 0.0f, 0.0f, 1.0f, 1.0f, "out from the full view");
  nav->zoom_step(true);
  expect_rect(nav->view_rect, 0.1f, 0.1f, 0.9f, 0.9f, "in once");
  nav->zoom_step(true);
  expect_rect(nav->view_rect, 0.18f, 0.18f, 0.82f, 0.82f, "in twice");
  EXPECT_NEAR(nav->zoom, 1.0 / 0.64, 1e-5);
  EXPECT_NEAR(nav->offset_x, 0.5 - 0.5 / 0.64, 1e-5);  // the centre stays at the canvas centre
  for (int i = 0; i < 30; ++i) nav->zoom_step(true);
  EXPECT_DOUBLE_EQ(nav->zoom, 100.0) << "an extent below 0.01";
  // Panned wholly off the canvas, a step makes it empty: the deepest zoom.
  nav->view_rect = {1.5f, 1.5f, 2.0f, 2.0f};
  nav->zoom_step(true);
  expect_rect(nav->view_rect, 0.0f, 0.0f, 0.0f, 0.0f, "outside");
  EXPECT_DOUBLE_EQ(nav->zoom, 100.0);
  EXPECT_DOUBLE_EQ(nav->offset_x, 0.5);
  EXPECT_DOUBLE_EQ(nav->offset_y, 0.5);
  EXPECT_TRUE(nav->history.empty()) << "zoom steps store no undo step";
}

TEST_F(Navigator, ADraggedRectangleZoomsAndADragInsideTheViewPans) {
  // A press anywhere in the full view starts no pan.
  mouse(0, 150, 150);
  EXPECT_FALSE(nav->panning);
  // A rectangle over the left half of the navigator, from 20 % to 80 % high.
  mouse(0, 100, 120);
  mouse(-1, 200, 180);
  mouse(1, 200, 180);
  expect_rect(nav->view_rect, 0.0f, 0.2f, 0.5f, 0.8f, "the dragged rectangle");
  EXPECT_NEAR(nav->zoom, 1.0 / 0.6, 1e-5);
  EXPECT_EQ(nav->history.size(), 1u);
  // A press inside the blue rectangle pans by the pointer's way over the navigator's size.
  mouse(0, 150, 150);
  EXPECT_TRUE(nav->panning);
  mouse(-1, 170, 140);
  expect_rect(nav->view_rect, 0.1f, 0.1f, 0.6f, 0.7f, "panned");
  mouse(-1, 370, 140);  // past the border: the drawn rectangle stops there, the view does not
  EXPECT_NEAR(nav->view_rect.x2, 1.6f, 1e-5f);
  EXPECT_FLOAT_EQ(nav->view_rect_clamped.x2, 1.0f);
  EXPECT_NEAR(nav->offset_x, 0.5 - nav->zoom * (1.1 + 1.6) / 2.0, 1e-5);
  mouse(1, 370, 140);
  EXPECT_NEAR(nav->view_rect.x2, 1.6f, 1e-5f) << "the release keeps a pan's view";
  EXPECT_EQ(nav->history.size(), 2u);
  // The double click shows everything and stores a step only when the view changed.
  mouse(2, 150, 150);
  expect_rect(nav->view_rect, 0.0f, 0.0f, 1.0f, 1.0f, "double click");
  EXPECT_EQ(nav->history.size(), 3u);
  mouse(2, 150, 150);
  EXPECT_EQ(nav->history.size(), 3u);
  // A click without movement outside a pan takes a one-pixel view but stores no step.
  mouse(0, 150, 150);
  mouse(1, 150, 150);
  EXPECT_NEAR(nav->zoom, 100.0, 1e-3);
  EXPECT_EQ(nav->history.size(), 3u);
}

TEST_F(Navigator, ButtonsStepAndStoreAnUndoStepTheWheelOnlySteps) {
  struct {
    int id;
    t_rect4f from, to;
  } cases[] = {
      {zvr_navigator::id_zoom_out, {0, 0, 1, 1}, {0, 0, 1, 1}},
      {zvr_navigator::id_zoom_in, {0, 0, 1, 1}, {0.1f, 0.1f, 0.9f, 0.9f}},
      {zvr_navigator::id_right, {0.2f, 0.2f, 0.6f, 0.4f}, {0.24f, 0.2f, 0.64f, 0.4f}},
      {zvr_navigator::id_left, {0.2f, 0.2f, 0.6f, 0.4f}, {0.16f, 0.2f, 0.56f, 0.4f}},
      {zvr_navigator::id_up, {0.2f, 0.2f, 0.6f, 0.4f}, {0.2f, 0.18f, 0.6f, 0.38f}},
      {zvr_navigator::id_down, {0.2f, 0.2f, 0.6f, 0.4f}, {0.2f, 0.22f, 0.6f, 0.42f}},
  };
  std::size_t steps = 0;
  for (const auto& c : cases) {
    nav->view_rect = c.from;
    nav->child_changed(static_cast<float>(c.id), 0.0f, 0.0f, 0.0f);  // a press does nothing
    release_button(c.id);
    expect_rect(nav->view_rect, c.to.x1, c.to.y1, c.to.x2, c.to.y2, "button " + std::to_string(c.id));
    EXPECT_EQ(nav->history.size(), ++steps) << "button " << c.id;
  }
  nav->view_rect = {0, 0, 1, 1};
  nav->on_wheel(120);
  expect_rect(nav->view_rect, 0.1f, 0.1f, 0.9f, 0.9f, "wheel in");
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelRotation = -120;
  EXPECT_EQ(nav->receive(wheel), 0) << "the wheel goes no further";
  expect_rect(nav->view_rect, 0.02f, 0.02f, 0.98f, 0.98f, "wheel out: 10 % of the extent onto each side");
  nav->on_wheel(0);
  EXPECT_EQ(nav->history.size(), steps);
}

TEST_F(Navigator, UndoAndRedoBringBackWholeViews) {
  release_button(zvr_navigator::id_zoom_in);
  nav->undo();  // no older step
  expect_rect(nav->view_rect, 0.1f, 0.1f, 0.9f, 0.9f, "undo without an older step");
  release_button(zvr_navigator::id_zoom_in);
  const double deep = nav->zoom;
  nav->undo();
  expect_rect(nav->view_rect, 0.1f, 0.1f, 0.9f, 0.9f, "undone");
  EXPECT_NEAR(nav->zoom, 1.25, 1e-6);
  nav->redo();
  EXPECT_DOUBLE_EQ(nav->zoom, deep);
  nav->redo();  // beyond the history: nothing changes
  EXPECT_DOUBLE_EQ(nav->zoom, deep);
}

}  // namespace
