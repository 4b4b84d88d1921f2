// The zoom and pan control in a real window: drawn beside its percentage
// control, driven frame by frame while pressed, reset by double clicks, and
// stepped by real arrow keys through the percentage control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "../widgets/input_test_window.h"
#include "controls/zoom_pan_control.h"

using zvr_itest::box_widget;
using zvr_itest::input_window;
using zvr_itest::k_px;

namespace {

class RealZoomPanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    zvr_test::remove_config_files();
    w = std::make_unique<input_window>();
    ASSERT_TRUE(w->ok());
    owner = std::make_unique<box_widget>(0, 0, 0, 0);
    control = std::make_unique<zvr_zoompanctrl>();
    control->set_parent(zvr_wptr<zvr_widget>(owner.get()), 7);
    // Drawn at (2, 2): percentage 2 ... 5, pads 5 ... 7 canvas units.
    holder = std::make_unique<placed>(control.get());
    holder->register_root();
    w->frame();
  }
  void TearDown() override {
    holder.reset();
    control.reset();
    owner.reset();
    w.reset();
    zvr_test::remove_config_files();
  }

  // Draws the control translated to (2, 2).
  class placed : public zvr_widget {
   public:
    explicit placed(zvr_widget* c) : inner(c) { set_box(0, 0, 0, 0); }
    int32_t get_type_id() const override { return 22; }
    void draw() override {
      matrix_push();
      matrix_translate(2.0f, 2.0f, 0.0f);
      gl_set_color({0.3f, 0.3f, 0.3f, 1.0f});
      inner->draw();
      matrix_pop();
    }
    zvr_widget* inner;
  };

  // A mouse event on the control's pads at canvas pixel (x, y).
  t_widget_mouse_event event(int kind, int x, int y) const {
    const t_rect4f& r = control->screen_rect;
    return {zvr_itest::k_width, zvr_itest::k_height, x, y, r.x1, r.y1, r.x2, r.y2, kind, 0};
  }
  // Press at (x, y), pointer moved to (x + dx, y + dy), then `frames` frames;
  // the percentage shown after each.
  std::vector<int> hold(int x, int y, int dx, int dy, int frames) {
    control->on_mouse(event(0, x, y));
    w->warp(x + dx, y + dy);
    std::vector<int> shown{control->percent_control.value};
    for (int i = 0; i < frames; ++i) {
      w->frame();
      shown.push_back(control->percent_control.value);
    }
    control->on_mouse(event(1, x + dx, y + dy));
    return shown;
  }
  int zoom_x_px() const { return 6 * k_px + 5; }
  int pan_x_px() const { return 5 * k_px + 5; }
  int pad_y_px() const { return 2 * k_px + 10; }

  std::unique_ptr<input_window> w;
  std::unique_ptr<box_widget> owner;
  std::unique_ptr<zvr_zoompanctrl> control;
  std::unique_ptr<placed> holder;
};

TEST_F(RealZoomPanTest, AFreshControlShows100PercentAndSitsRightOfItsPercentage) {
  EXPECT_EQ(control->get_type_id(), 43);
  EXPECT_EQ(control->percent_control.value, 100);
  EXPECT_EQ(control->percent_control.text, "% 100");
  EXPECT_DOUBLE_EQ(control->zoom_x, 1.0);
  EXPECT_DOUBLE_EQ(control->zoom_y, 1.0);
  EXPECT_DOUBLE_EQ(control->pan_x, 0.0);
  EXPECT_DOUBLE_EQ(control->pan_y, 0.0);
  EXPECT_FLOAT_EQ(control->get_width(), 2.0f + 3.0f);  // the step buttons are off
  // Hit testing: the pads are the control, left of them the percentage control.
  EXPECT_EQ(zvr_widget::pick_at(zoom_x_px(), pad_y_px()).front(), control->id);
  EXPECT_EQ(zvr_widget::pick_at(3 * k_px, pad_y_px()).front(), control->percent_control.id);
  EXPECT_FLOAT_EQ(control->screen_rect.x1, 5.0f * k_px);
  EXPECT_FLOAT_EQ(control->screen_rect.x2, 7.0f * k_px);
}

TEST_F(RealZoomPanTest, HoldingInTheZoomHalfStepsTheZoomEveryFrame) {
  struct {
    int dy;
    int frames;
    std::vector<int> shown;
    const char* why;
  } const cases[] = {
      {3, 4, {100, 100, 100, 100, 100}, "3 pixels up is in the dead band"},
      {-3, 4, {100, 100, 100, 100, 100}, "so is 3 pixels down"},
      {4, 6, {100, 104, 109, 114, 119, 124, 130}, "4 pixels up zooms in"},
      {-9, 13, {100, 94, 89, 84, 79, 75, 71, 67, 63, 59, 56, 53, 50, 50}, "down to 50 and no further"},
  };
  for (const auto& c : cases) {
    control->percent_control.value = 100;
    control->percent_control.update_text(19);
    EXPECT_EQ(hold(zoom_x_px(), pad_y_px(), 0, c.dy, c.frames), c.shown) << c.why;
    EXPECT_TRUE(control->zoom_mode) << c.why;
    EXPECT_DOUBLE_EQ(control->zoom_x, control->percent_control.value * 0.01) << c.why;
    EXPECT_DOUBLE_EQ(control->zoom_y, control->zoom_x) << c.why;
    EXPECT_DOUBLE_EQ(control->pan_x, 0.0) << c.why;
  }
}

TEST_F(RealZoomPanTest, TheZoomNeverPasses1000Percent) {
  const std::vector<int> shown = hold(zoom_x_px(), pad_y_px(), 0, 20, 60);
  EXPECT_EQ(shown.back(), 1000);
  EXPECT_DOUBLE_EQ(control->zoom_x, 10.0);
  // Released: the next frames change nothing.
  w->frame();
  EXPECT_EQ(control->percent_control.value, 1000);
}

TEST_F(RealZoomPanTest, PanMovesAlongTheLargerDistanceAndSlowerWhenZoomedIn) {
  hold(pan_x_px(), pad_y_px(), 12, 5, 1);  // diagonal, mostly right
  EXPECT_FALSE(control->zoom_mode);
  const double step = 12 * (1.0 / 100) * std::sqrt(12.0 * 12 + 5 * 5) / 6.0;
  EXPECT_NEAR(control->pan_x, step, 1e-12);
  EXPECT_DOUBLE_EQ(control->pan_y, 0.0);
  EXPECT_EQ(control->percent_control.value, 100);  // the pan leaves the zoom alone

  control->pan_x = 0.0;
  control->percent_control.value = 200;
  control->percent_control.update_text(19);
  hold(pan_x_px(), pad_y_px(), 12, 5, 1);
  EXPECT_NEAR(control->pan_x, step / 2, 1e-12);

  control->pan_x = 0.0;
  hold(pan_x_px(), pad_y_px(), -3, -7, 1);  // mostly down
  EXPECT_DOUBLE_EQ(control->pan_x, 0.0);
  EXPECT_LT(control->pan_y, 0.0);
}

TEST_F(RealZoomPanTest, OwnerHearsOfMouseEventsZoomAndPan) {
  hold(zoom_x_px(), pad_y_px(), 0, 6, 1);
  hold(pan_x_px(), pad_y_px(), 6, 0, 1);
  std::vector<int> kinds;
  for (const auto& n : owner->notices) {
    EXPECT_EQ(n[0], 7.0f);
    kinds.push_back(static_cast<int>(n[3]));
  }
  // (The pointer's own moves come as -2 and 3 when the real pointer crosses the control.)
  kinds.erase(std::remove_if(kinds.begin(), kinds.end(), [](int k) { return k == -2 || k == 3; }),
              kinds.end());
  // Press, two zoom notices (the percentage's own and the step's), release; press, pan, release.
  EXPECT_EQ(kinds, (std::vector<int>{0, 41, 41, 1, 0, 42, 1}));
}

TEST_F(RealZoomPanTest, DoubleClicksResetPanOrZoomByHalf) {
  control->pan_x = 0.5;
  control->pan_y = -0.25;
  control->percent_control.apply_entry({0, "250", 0});
  ASSERT_DOUBLE_EQ(control->zoom_x, 2.5);  // typing a percentage sets the zoom

  control->on_mouse(event(2, pan_x_px(), pad_y_px()));
  EXPECT_DOUBLE_EQ(control->pan_x, 0.0);
  EXPECT_DOUBLE_EQ(control->pan_y, 0.0);
  EXPECT_DOUBLE_EQ(control->zoom_x, 2.5);

  control->pan_x = 0.5;
  control->on_mouse(event(2, zoom_x_px(), pad_y_px()));
  EXPECT_DOUBLE_EQ(control->zoom_x, 1.0);
  EXPECT_EQ(control->percent_control.value, 100);
  EXPECT_DOUBLE_EQ(control->pan_x, 0.5);

  // Outside both halves (below the pads): zoom and pan go home.
  control->percent_control.apply_entry({0, "300", 0});
  control->on_mouse(event(2, zoom_x_px(), 2 * k_px - 5));
  EXPECT_DOUBLE_EQ(control->zoom_x, 1.0);
  EXPECT_DOUBLE_EQ(control->pan_x, 0.0);
}

TEST_F(RealZoomPanTest, ArrowKeysStepThePercentageUnderThePointer) {
  // Over the percentage control without a button: it takes the key queue.
  ASSERT_TRUE(w->move_to(3 * k_px, pad_y_px()));
  ASSERT_TRUE(zvr_test::pump_until([&] {
    return zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>::is_front_receiver(&control->percent_control);
  }));
  ASSERT_TRUE(w->key("Up"));
  ASSERT_TRUE(zvr_test::pump_until([&] { return control->percent_control.value == 105; }));
  EXPECT_DOUBLE_EQ(control->zoom_x, 1.05);
  ASSERT_TRUE(w->key("Down"));
  ASSERT_TRUE(w->key("Down"));
  ASSERT_TRUE(zvr_test::pump_until([&] { return control->percent_control.value == 95; }));
  EXPECT_DOUBLE_EQ(control->zoom_x, 0.95);
  // Leaving it gives the keys up.
  ASSERT_TRUE(w->move_to(15 * k_px, 8 * k_px));
  EXPECT_FALSE(zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>::is_front_receiver(&control->percent_control));
}

TEST_F(RealZoomPanTest, PressAndHoldZoomsUntilRelease) {
  ASSERT_TRUE(w->move_to(zoom_x_px(), pad_y_px()));
  ASSERT_TRUE(w->button_down());
  ASSERT_TRUE(w->move_to(zoom_x_px(), pad_y_px() + 8));
  for (int i = 0; i < 3; ++i) w->frame();
  EXPECT_EQ(control->percent_control.value, 114);
  ASSERT_TRUE(w->button_up());
  EXPECT_FALSE(control->get_flag());
  w->frame();
  EXPECT_EQ(control->percent_control.value, 114);
}

}  // namespace
