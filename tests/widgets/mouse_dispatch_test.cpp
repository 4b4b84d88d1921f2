// Mouse dispatch in real windows: the pick list of a drawn frame, the
// registry's mouse pointers, the base widget's edge resizing, double-click
// toggle and drop notification, and real pointer input through the canvas
// handlers, one undo group per user action.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <wx/cursor.h>
#include <wx/frame.h>

#include "core/undoable.h"
#include "input_test_window.h"
#include "widgets/status_line.h"

using zvr_itest::box_widget;
using zvr_itest::input_window;
using zvr_itest::k_px;

namespace {

class RealMouseDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    w = std::make_unique<input_window>();
    ASSERT_TRUE(w->ok());
  }
  void TearDown() override { w.reset(); }

  // Pointer at canvas pixel (x, y up), a fresh frame, then one dispatch.
  void dispatch_at(int x, int y, int button, int kind) {
    w->warp(x, y);
    w->frame();
    zvr_widget::dispatch_mouse(button, kind);
  }

  std::unique_ptr<input_window> w;
};

zvr_wptr<zvr_widget> wp(zvr_widget* p) { return zvr_wptr<zvr_widget>(p); }

TEST_F(RealMouseDispatchTest, PointerIsClampedToTheCanvasAndTurnedToBottomOrigin) {
  box_widget all(0, 0, 17, 10);  // the whole canvas
  all.register_root();
  struct {
    int client_x, client_y;  // toolkit client pixels, y down
    int x, y;                // what the widget is told
    const char* why;
  } const cases[] = {
      {-20, -20, 0, zvr_itest::k_height, "left of and above the canvas"},
      {400, 260, zvr_itest::k_width, 0, "right of and below the canvas"},
      {100, 0, 100, zvr_itest::k_height, "the top edge is y' = height"},
      {100, zvr_itest::k_height, 100, 0, "the bottom edge is y' = 0"},
  };
  for (const auto& c : cases) {
    w->canvas()->WarpPointer(c.client_x, c.client_y);
    zvr_test::pump_events(5);
    ++frame_counter;
    w->frame();
    all.events.clear();
    zvr_widget::dispatch_mouse(-1, -2);
    ASSERT_EQ(all.events.size(), 1u) << c.why;
    EXPECT_EQ(all.events[0].x, c.x) << c.why;
    EXPECT_EQ(all.events[0].y, c.y) << c.why;
    EXPECT_EQ(all.events[0].window_width, zvr_itest::k_width);
    EXPECT_EQ(all.events[0].window_height, zvr_itest::k_height);
  }
}

TEST_F(RealMouseDispatchTest, PressGoesElsewhereFirstThenToTheButtonWhichHoldsTheMouse) {
  std::vector<std::pair<zvr_widget*, int>> order;
  box_widget panel(1, 1, 9, 9), button(2, 2, 4, 4), far_away(12, 1, 13, 2);
  button.z = 0.1f;
  panel.inner = {&button};
  panel.register_root();  // far_away is not drawn and still hears of the press
  for (box_widget* b : {&panel, &button, &far_away})
    b->on_event = [&order, b](const t_widget_mouse_event& e) { order.push_back({b, e.kind}); };
  button.value = 0.7;

  dispatch_at(3 * k_px, 3 * k_px, 0, 0);

  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order.back(), std::make_pair(static_cast<zvr_widget*>(&button), 0));
  EXPECT_EQ(panel.kinds(), std::vector<int>{5});
  EXPECT_EQ(far_away.kinds(), std::vector<int>{5});
  EXPECT_EQ(g_widgetregistry->active_widget.get(), &button);
  EXPECT_EQ(g_widgetregistry->pressed_widget.get(), &button);
  EXPECT_DOUBLE_EQ(button.value_at_press, 0.7);
  EXPECT_TRUE(button.pressed);
  // The event carries the button's rectangle of the last frame.
  EXPECT_EQ(button.events[0].rect_x1, button.screen_rect.x1);
  EXPECT_EQ(button.events[0].rect_y2, button.screen_rect.y2);
}

TEST_F(RealMouseDispatchTest, DragAndReleaseOverAnotherWidgetNameItDropTargetDuringDeliveryOnly) {
  box_widget first(1, 1, 4, 2, 2), second(6, 1, 9, 2, 2);
  first.register_root();
  second.register_root();

  dispatch_at(2 * k_px, 30, 0, 0);
  dispatch_at(7 * k_px, 30, -1, -1);
  dispatch_at(8 * k_px, 30, -1, -1);
  // The pointer left the first widget: it hears so, then gets the drags.
  EXPECT_EQ(first.kinds(), (std::vector<int>{0, 3, -1, -1}));
  EXPECT_EQ(first.drop_targets.back(), &second);
  EXPECT_EQ(g_widgetregistry->drop_target.get(), nullptr);
  EXPECT_EQ(g_widgetregistry->active_widget.get(), &first);
  // The widget under the pointer gets nothing but the press elsewhere.
  EXPECT_EQ(second.kinds(), (std::vector<int>{5}));

  dispatch_at(8 * k_px, 30, 0, 1);
  EXPECT_EQ(first.events.back().kind, 1);
  EXPECT_EQ(first.drop_targets.back(), &second);
  EXPECT_EQ(g_widgetregistry->active_widget.get(), nullptr);
  EXPECT_EQ(g_widgetregistry->pressed_widget.get(), &first);
  EXPECT_FALSE(first.pressed);

  // After the release a motion goes to the widget under the pointer again.
  dispatch_at(8 * k_px, 30, -1, -2);
  EXPECT_EQ(second.events.back().kind, -2);
}

TEST_F(RealMouseDispatchTest, DropTargetOfACarriedWidgetIsTakenFromBelowIt) {
  box_widget panel(1, 1, 9, 9), pivot(3, 3, 4, 4, 56), lone_pivot(12, 3, 13, 4, 56), slider(12, 6, 14, 7, 2);
  pivot.z = 0.1f;
  panel.inner = {&pivot};
  panel.register_root();
  lone_pivot.register_root();
  slider.register_root();
  // A card on a shelf, its own button drawn nearest.
  box_widget shelf(14, 0, 17, 3), card(15, 1, 17, 3, 58), card_button(16, 1, 17, 2);
  card.z = card_button.z = 0.1f;
  card.inner = {&card_button};
  card_button.set_parent(wp(&card), 0);
  shelf.inner = {&card};
  shelf.register_root();
  struct {
    box_widget* pressed;
    int x, y;  // drag position, canvas units
    zvr_widget* drop;
    const char* why;
  } const cases[] = {
      {&pivot, 3, 3, &panel, "a pivot over a panel drops on the panel below it"},
      {&lone_pivot, 12, 3, nullptr, "a pivot alone under the pointer has no drop target"},
      {&lone_pivot, 5, 5, &panel, "a pivot no frame has drawn under the pointer yet drops on what lies there"},
      {&card, 16, 1, &shelf, "a card drops below its own parts"},
      {&slider, 13, 6, nullptr, "a slider under itself is no drop target"},
      {&slider, 15, 9, nullptr, "nothing under the pointer"},
      {&slider, 5, 5, &panel, "a slider over a panel drops on the panel"},
  };
  for (const auto& c : cases) {
    const int px = static_cast<int>((c.pressed->box.x1 + 0.5f) * k_px);
    const int py = static_cast<int>((c.pressed->box.y1 + 0.5f) * k_px);
    dispatch_at(px, py, 0, 0);
    ASSERT_EQ(g_widgetregistry->active_widget.get(), c.pressed) << c.why;
    dispatch_at(static_cast<int>((c.x + 0.5f) * k_px), static_cast<int>((c.y + 0.5f) * k_px), -1, -1);
    EXPECT_EQ(c.pressed->events.back().kind, -1) << c.why;
    EXPECT_EQ(c.pressed->drop_targets.back(), c.drop) << c.why;
    dispatch_at(px, py, 0, 1);
  }
}

TEST_F(RealMouseDispatchTest, MovingFromOneWidgetToAnotherSendsLeaveWithTheLeftWidgetsRectangle) {
  box_widget a(1, 1, 3, 3), b(5, 1, 7, 3);
  a.register_root();
  b.register_root();
  dispatch_at(2 * k_px, 2 * k_px, -1, -2);
  a.hover_start = 1234;
  dispatch_at(6 * k_px, 2 * k_px, -1, -2);
  ASSERT_EQ(a.kinds(), (std::vector<int>{-2, 3}));
  const t_widget_mouse_event& leave = a.events.back();
  EXPECT_EQ(leave.rect_x1, a.screen_rect.x1);
  EXPECT_EQ(leave.rect_x2, a.screen_rect.x2);
  EXPECT_EQ(leave.x, 6 * k_px);  // where the pointer is now
  EXPECT_EQ(a.hover_start, 0);
  EXPECT_EQ(b.kinds(), (std::vector<int>{-2}));
  EXPECT_EQ(g_widgetregistry->active_widget.get(), nullptr);
  // Leaving to empty canvas: one more leave, nothing else.
  dispatch_at(15 * k_px, 8 * k_px, -1, -2);
  EXPECT_EQ(b.kinds(), (std::vector<int>{-2, 3}));
}

TEST_F(RealMouseDispatchTest, ReleaseOverAChildTellsItsParentOfTheDrop) {
  box_widget panel(1, 1, 9, 9), child(2, 2, 4, 4), dragged(12, 1, 14, 3);
  child.z = 0.1f;
  panel.inner = {&child};
  child.set_parent(wp(&panel), 4);
  panel.register_root();
  dragged.register_root();
  dispatch_at(13 * k_px, 2 * k_px, 0, 0);
  dispatch_at(3 * k_px, 3 * k_px, -1, -1);
  dispatch_at(3 * k_px, 3 * k_px, 0, 1);
  ASSERT_EQ(panel.notices.size(), 1u);
  EXPECT_EQ(panel.notices[0], (std::array<float, 4>{4, 0, 0, 9}));
  // Released over a widget without a parent: nobody is told.
  dispatch_at(13 * k_px, 2 * k_px, 0, 0);
  dispatch_at(5 * k_px, 7 * k_px, -1, -1);
  dispatch_at(5 * k_px, 7 * k_px, 0, 1);
  EXPECT_EQ(panel.notices.size(), 1u);
}

TEST_F(RealMouseDispatchTest, AGoneWidgetInThePickListGivesAnEmptyTop) {
  box_widget holder(1, 1, 3, 3);
  auto doomed = std::make_unique<box_widget>(5, 1, 7, 3);
  holder.register_root();
  doomed->register_root();
  dispatch_at(2 * k_px, 2 * k_px, 0, 0);
  w->frame();  // both drawn; the pick list keeps the doomed widget's entry
  doomed.reset();
  w->warp(6 * k_px, 2 * k_px);
  zvr_widget::dispatch_mouse(-1, -1);
  EXPECT_EQ(holder.kinds().back(), -1);
  EXPECT_EQ(holder.drop_targets.back(), nullptr);
  // With nobody holding the mouse the event goes nowhere.
  zvr_widget::dispatch_mouse(0, 1);
  const std::size_t seen = holder.events.size();
  zvr_widget::dispatch_mouse(-1, -2);
  EXPECT_EQ(holder.events.size(), seen);
}

// The grip of a widget 24 pixels wide and high at (100, 50): min(24 / 3, 10) = 8 pixels.
TEST_F(RealMouseDispatchTest, EdgeGripsFollowTheResizableSides) {
  box_widget target(5, 2.5f, 6.2f, 3.7f);
  const std::array<float, 4> rect{100, 50, 124, 74};
  auto event = [&](int kind, int x, int y) {
    return t_widget_mouse_event{zvr_itest::k_width, zvr_itest::k_height, x, y, rect[0], rect[1],
                                rect[2], rect[3], kind, kind == -2 ? -1 : 0};
  };
  struct {
    int resizable;
    int x, y;
    int grabbed;
    const char* why;
  } const cases[] = {
      {1 | 2, 117, 62, 32, "7 pixels from the right edge: right"},
      {1 | 2, 112, 62, 0, "12 pixels from each edge: none"},
      {1 | 2, 103, 62, 16, "3 pixels from the left edge: left"},
      {2, 103, 62, 0, "the left side is not resizable"},
      {15, 120, 72, 32 | 64, "top right corner"},
      {15, 102, 52, 16 | 128, "bottom left corner"},
      {4 | 8, 112, 51, 128, "only the bottom"},
      {0, 123, 73, 0, "nothing resizable"},
  };
  for (const auto& c : cases) {
    target.resize_flags = c.resizable | 0xF0;  // old grabs are replaced
    target.zvr_widget::on_mouse(event(-2, c.x, c.y));
    EXPECT_EQ(target.resize_flags & 0xF0, c.grabbed) << c.why;
    EXPECT_EQ(target.resize_flags & 0x0F, c.resizable) << c.why;
    EXPECT_EQ(w->canvas()->GetCursor().IsOk(), c.grabbed != 0) << c.why;
  }

  // Grab the right side, then drag 20 pixels right: one unit at 20 pixels a unit.
  target.take_box = true;
  target.resize_flags = 2;
  target.zvr_widget::on_mouse(event(-2, 117, 62));
  EXPECT_NEAR(target.units_per_pixel[0], 1.2 / 24.0, 1e-6);
  target.zvr_widget::on_mouse(event(0, 117, 62));
  target.zvr_widget::on_mouse(event(-1, 137, 40));
  EXPECT_NEAR(target.box.x2, 7.2f, 1e-4f);
  EXPECT_FLOAT_EQ(target.box.x1, 5.0f);
  EXPECT_FLOAT_EQ(target.box.y1, 2.5f);  // no vertical grab: y stays
  target.zvr_widget::on_mouse(event(1, 137, 40));
  EXPECT_EQ(target.resize_flags, 2);
  target.zvr_widget::on_mouse(event(-1, 160, 40));  // no grab any more
  EXPECT_NEAR(target.box.x2, 7.2f, 1e-4f);
}

TEST_F(RealMouseDispatchTest, MovingOverAWidgetShowsItsLabelInTheStatusLine) {
  wxString status = "untouched";
  box_widget labelled(1, 1, 3, 3), plain(5, 1, 7, 3);
  labelled.label = "Bounce";
  labelled.register_root();
  plain.register_root();
  dispatch_at(2 * k_px, 2 * k_px, -1, -2);  // no panel yet: nothing to write to
  EXPECT_EQ(status, "untouched");
  zvr_set_status_line_sink([&status](const wxString& text) { status = text; });
  dispatch_at(2 * k_px, 2 * k_px, -1, -2);
  EXPECT_EQ(status, "[ Bounce ]");
  dispatch_at(6 * k_px, 2 * k_px, -1, -2);
  EXPECT_EQ(status, "[  ]");
  zvr_set_status_line_sink(nullptr);
}

// ---- real pointer input through the canvas handlers ----

TEST_F(RealMouseDispatchTest, DoubleClicksFlipToggledAndSwallowTheirRelease) {
  box_widget target(2, 2, 6, 6);
  target.register_root();
  w->frame();
  ASSERT_TRUE(w->move_to(4 * k_px, 4 * k_px));
  w->frame();
  auto clicks = [&] {
    std::vector<int> k;
    for (int kind : target.kinds())
      if (kind != -2 && kind != 3 && kind != 5) k.push_back(kind);
    return k;
  };
  auto double_clicks = [&] {
    const std::vector<int> k = clicks();
    return std::count(k.begin(), k.end(), 2);
  };
  // The toolkit decides by timing what is a double click: a gesture that a
  // loaded machine stretched beyond it is tried again, after the triple-click
  // time (twice the double-click time) has passed.
  auto gesture = [&](bool hold) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      zvr_test::pump_events(1000);
      const auto before = double_clicks();
      if (hold) {
        w->click_then_hold();
      } else {
        w->double_click();
      }
      if (zvr_test::pump_until([&] { return double_clicks() > before; })) return true;
      if (hold) w->button_up();
    }
    return false;
  };

  ASSERT_TRUE(gesture(false));
  EXPECT_TRUE(target.toggled);
  ASSERT_TRUE(gesture(false));
  EXPECT_FALSE(target.toggled);
  // Held after a double click: neither the drag nor the release is sent.
  ASSERT_TRUE(gesture(true));
  EXPECT_TRUE(target.toggled);
  ASSERT_TRUE(w->move_to(5 * k_px, 5 * k_px));
  ASSERT_TRUE(w->button_up());
  EXPECT_FALSE(w->canvas()->HasCapture());
  // Motion without a button still goes out.
  ASSERT_TRUE(w->move_to(4 * k_px, 4 * k_px));
  EXPECT_EQ(target.kinds().back(), -2);

  // The toolkit sends press, release, double click (the second press), and
  // the release of the double click is swallowed: every double click comes
  // right after a press and a release, and is followed by the next press.
  const std::vector<int> k = clicks();
  ASSERT_EQ(double_clicks(), 3);
  for (std::size_t i = 0; i < k.size(); ++i) {
    if (k[i] != 2) continue;
    ASSERT_GE(i, 2u);
    EXPECT_EQ(k[i - 1], 1) << i;
    EXPECT_EQ(k[i - 2], 0) << i;
    if (i + 1 < k.size()) {
      EXPECT_EQ(k[i + 1], 0) << i;
    }
  }
  EXPECT_EQ(k.back(), 2);
}

// A splitter between two widgets: dragging the left one's right edge moves
// the right one's left edge too, and the release stores both as one step.
class split_box : public box_widget, public zvr_undoable<t_rect4f> {
 public:
  split_box(float x1, float y1, float x2, float y2) : box_widget(x1, y1, x2, y2) {}
  t_rect4f create_undo_snapshot() override { return box; }
  void restore_undo_snapshot(t_rect4f snapshot) override { box = snapshot; }
  void undo() override { zvr_undoable<t_rect4f>::undo(); }
  void redo() override { zvr_undoable<t_rect4f>::redo(); }
  void on_box_changed(float x1, float y1, float x2, float y2) override {
    set_box(x1, y1, x2, y2);
    if (neighbour) neighbour->box.x1 = x2;
  }
  void on_mouse(const t_widget_mouse_event& e) override {
    box_widget::on_mouse(e);
    if (e.kind != 1) return;
    store_undo_checkpoint(respect_lock);
    if (neighbour) neighbour->store_undo_checkpoint(respect_lock);
  }
  split_box* neighbour = nullptr;
};

TEST_F(RealMouseDispatchTest, EdgeDragResizesTwoWidgetsAsOneUndoStep) {
  split_box left(1, 1, 5, 5), right(5, 1, 9, 5);
  left.neighbour = &right;
  left.resize_flags = 2;
  left.register_root();
  right.register_root();
  left.store_undo_checkpoint(respect_lock);
  right.store_undo_checkpoint(respect_lock);
  close_undo_group();
  clear_undo_groups();
  w->frame();

  // Onto the grip (3 pixels inside the right edge), press, drag 40 pixels, release.
  ASSERT_TRUE(w->move_to(5 * k_px - 3, 3 * k_px));
  w->frame();
  EXPECT_EQ(left.resize_flags & 0xF0, 32);
  ASSERT_TRUE(w->button_down());
  EXPECT_TRUE(w->canvas()->HasCapture());
  EXPECT_EQ(g_widgetregistry->active_widget.get(), &left);
  ASSERT_TRUE(w->move_to(7 * k_px - 3, 3 * k_px));
  w->frame();
  EXPECT_NEAR(left.box.x2, 7.0f, 0.06f);
  EXPECT_NEAR(right.box.x1, left.box.x2, 1e-6f);
  // The edge went over the right widget, which is no drop target of an edge drag.
  EXPECT_EQ(left.drop_targets.back(), nullptr);
  ASSERT_TRUE(w->button_up());
  EXPECT_FALSE(w->canvas()->HasCapture());
  EXPECT_EQ(g_widgetregistry->active_widget.get(), nullptr);
  const float moved = left.box.x2;

  ASSERT_EQ(undo_groups().size(), 1u);
  EXPECT_EQ(undo_groups().back().widgets.size(), 2u);

  ASSERT_TRUE(w->key("ctrl+z"));
  ASSERT_TRUE(zvr_test::pump_until([&] { return left.box.x2 == 5.0f; }));
  EXPECT_FLOAT_EQ(right.box.x1, 5.0f);
  EXPECT_EQ(redo_groups().size(), 1u);

  ASSERT_TRUE(w->key("ctrl+shift+z"));
  ASSERT_TRUE(zvr_test::pump_until([&] { return left.box.x2 == moved; }));
  EXPECT_FLOAT_EQ(right.box.x1, moved);
  EXPECT_EQ(undo_groups().size(), 1u);
  EXPECT_TRUE(redo_groups().empty());
}

TEST_F(RealMouseDispatchTest, DragDropsOnAChildOfAPanel) {
  box_widget panel(1, 1, 9, 9), child(2, 2, 4, 4), dragged(12, 1, 14, 3);
  child.z = 0.1f;
  panel.inner = {&child};
  child.set_parent(wp(&panel), 2);
  panel.register_root();
  dragged.register_root();
  w->frame();
  ASSERT_TRUE(w->move_to(13 * k_px, 2 * k_px));
  ASSERT_TRUE(w->button_down());
  ASSERT_TRUE(w->move_to(8 * k_px, 4 * k_px));
  w->frame();
  ASSERT_TRUE(w->move_to(3 * k_px, 3 * k_px));
  w->frame();
  ASSERT_TRUE(w->button_up());
  ASSERT_TRUE(zvr_test::pump_until([&] { return !panel.notices.empty(); }));
  EXPECT_EQ(panel.notices[0], (std::array<float, 4>{2, 0, 0, 9}));
  std::vector<int> k;
  for (int kind : dragged.kinds())
    if (kind != -2 && kind != 3) k.push_back(kind);
  ASSERT_GE(k.size(), 3u);
  EXPECT_EQ(k.front(), 0);
  EXPECT_EQ(k.back(), 1);
  for (std::size_t i = 1; i + 1 < k.size(); ++i) EXPECT_EQ(k[i], -1);
  // The child under the pointer saw only the press elsewhere.
  EXPECT_EQ(child.kinds(), std::vector<int>{5});
}

TEST_F(RealMouseDispatchTest, RightButtonPressAndReleaseAreKindsSixAndSeven) {
  box_widget target(2, 2, 6, 6);
  target.register_root();
  w->frame();
  ASSERT_TRUE(w->move_to(4 * k_px, 4 * k_px));
  ASSERT_TRUE(w->button_down(3));
  ASSERT_TRUE(w->button_up(3));
  ASSERT_TRUE(zvr_test::pump_until([&] { return target.kinds().back() == 7; }));
  const t_widget_mouse_event& release = target.events.back();
  EXPECT_EQ(release.button, 2);
  EXPECT_EQ(target.events[target.events.size() - 2].kind, 6);
  // A right release does not end the hold; the next motion without a button does.
  EXPECT_EQ(g_widgetregistry->active_widget.get(), &target);
  ASSERT_TRUE(w->move_to(5 * k_px, 5 * k_px));
  EXPECT_EQ(g_widgetregistry->active_widget.get(), nullptr);
}

}  // namespace
