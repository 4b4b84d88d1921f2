// A route in the running program, handled with the real pointer and keys:
// a double click on its box opens the "Expression Editor", the formula typed
// there and accepted with OK drives the target from the next frame on, and
// the box's pause and delete buttons act.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/timer.h>
#include <wx/image.h>
#include <wx/toplevel.h>

#include "core/gl_state_cache.h"
#include "real_main_window.h"
#include "test_environment.h"
#include "widgets/route.h"
#include "widgets/route_expression_editor.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"
#include "x11_windows.h"
#include "ui/editor.h"

namespace {

using zvr_test::pump_events;
using zvr_test::pump_until;

constexpr int k_window_x = 620, k_window_y = 240;
constexpr int k_client_w = 850, k_client_h = 560;  // 50 pixels per unit

class end_widget : public zvr_widget {
 public:
  end_widget(float x1, float y1, float x2, float y2) { set_box(x1, y1, x2, y2); }
  int32_t get_type_id() const override { return 22; }
  void draw() override {
    gl_set_color(0.2f, 0.4f, 0.9f, 1.0f);
    zvr_widget::draw();
  }
};

zvr_routedialog* modal_editor() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<zvr_routedialog*>(w); d && d->IsModal() && d->IsShownOnScreen()) return d;
  return nullptr;
}

unsigned long x_window_titled(const std::string& title) {
  for (const zvr_test::x_window& w : zvr_test::top_level_windows())
    if (w.title == title && w.viewable) return w.id;
  return 0;
}

// Runs `actions` once, as soon as the editor is up, inside its modal loop.
class when_editor_shown {
 public:
  explicit when_editor_shown(std::function<void(zvr_routedialog&)> actions) : actions_(std::move(actions)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      zvr_routedialog* d = modal_editor();
      if (!d || !d->IsShownOnScreen()) return;
      timer_.Stop();
      actions_(*d);
    });
    timer_.Start(20);
  }

 private:
  std::function<void(zvr_routedialog&)> actions_;
  wxTimer timer_;
};

std::string number(int v) { return std::to_string(v); }

class RealRouteEditing : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    open_main_window({k_window_x, k_window_y, k_client_w, k_client_h}, {});
    if (IsSkipped() || HasFatalFailure()) return;
    zvr_test::hide_editor_places();
    // Routes are drawn while the editor's Live Editor page is the one shown.
    editor_instance->switch_tab(zvr_editor::live_editor_page);
    source_ = new end_widget(1.0f, 3.0f, 3.0f, 4.0f);  // roots: the registry deletes them
    target_ = new end_widget(6.0f, 5.0f, 8.0f, 6.0f);
    source_->register_root();
    target_->register_root();
    source_->store_w(zvr_wptr<zvr_widget>(target_));
    route_ = source_->outgoing_routes->back().get();
    source_->toggled = true;  // shows the routes at this widget
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());  // the box's pick entry is made from the placed box
  }
  // A real click at the screen point, then the toolkit's delivery of its effect.
  bool click_at(const wxPoint& p, const std::function<bool()>& done) {
    if (!move_to(p)) return false;
    return real({"click", "1"}, done);
  }

  end_widget* source_ = nullptr;
  end_widget* target_ = nullptr;
  zvr_route* route_ = nullptr;
};

TEST_F(RealRouteEditing, DoubleClickOpensTheEditorWhoseAcceptedFormulaRunsOnTheNextFrame) {
  ASSERT_GT(route_->screen_rect.x2 - route_->screen_rect.x1, 40.0f) << "the box is on the canvas";
  bool shown = false, typed = false;
  std::string title;
  const when_editor_shown operator_actions([&](zvr_routedialog& d) {
    shown = true;
    const unsigned long window = x_window_titled("Expression Editor");
    title = window ? "Expression Editor" : "";
    d.expression_box->SetFocus();
    pump_events(50);
    std::vector<std::pair<std::string, bool>> steps = {{"Control_L", true}, {"a", true}, {"a", false},
                                                       {"Control_L", false}};
    for (const char* k : {"x", "slash", "2"}) {
      steps.push_back({k, true});
      steps.push_back({k, false});
    }
    typed = window && keyboard_.send(window, steps) &&
            pump_until([&d] { return d.expression_box->GetValue() == "x/2"; }, 3000);
    // OK with the real pointer; Cancel when the keys went astray, which would
    // otherwise end in the bad-formula notice.
    const wxRect ok = (typed ? d.ok_button : d.cancel_button)->GetScreenRect();
    const wxPoint at = ok.GetPosition() + wxPoint(ok.width / 2, ok.height / 2);
    zvr_test::xdotool({"mousemove", "--sync", number(at.x), number(at.y), "click", "1"});
  });
  ASSERT_TRUE(move_to(screen_point_of(*route_, 0.2f, 0.3f)));
  ASSERT_TRUE(real({"click", "--repeat", "2", "--delay", "80", "1"},
                   [&] { return shown && !modal_editor() && route_->formula == "x/2"; }))
      << "shown " << shown << ", typed " << typed << ", formula " << route_->formula;
  EXPECT_EQ(title, "Expression Editor");
  EXPECT_TRUE(typed);

  source_->setValue(0.6f);
  ASSERT_TRUE(frame());
  EXPECT_NEAR(target_->getValue(), 0.3f, 1e-6f);
}

TEST_F(RealRouteEditing, PauseButtonHoldsTheTargetAndDeleteButtonRemovesTheRoute) {
  source_->setValue(0.7f);
  ASSERT_TRUE(frame());
  ASSERT_FLOAT_EQ(target_->getValue(), 0.7f);

  ASSERT_TRUE(click_at(screen_point_of(route_->pause_button, 0.5f, 0.5f), [&] { return !route_->is_running(); }));
  source_->setValue(0.2f);
  ASSERT_TRUE(frame());
  EXPECT_FLOAT_EQ(target_->getValue(), 0.7f) << "paused";
  pump_events(700);  // a second click at once would be a double click
  ASSERT_TRUE(click_at(screen_point_of(route_->pause_button, 0.5f, 0.5f), [&] { return route_->is_running(); }));
  ASSERT_TRUE(frame());
  EXPECT_FLOAT_EQ(target_->getValue(), 0.2f);

  const zvr_wptr<zvr_widget> route(route_);
  ASSERT_TRUE(click_at(screen_point_of(route_->delete_button, 0.5f, 0.5f),
                       [&] { return source_->outgoing_routes->empty(); }));
  ASSERT_TRUE(frame());
  EXPECT_FALSE(route.get());
  source_->setValue(0.9f);
  ASSERT_TRUE(frame());
  EXPECT_FLOAT_EQ(target_->getValue(), 0.2f) << "nothing drives the target any more";
}

// White pixels of the picture inside the left part of the route's box
// (inside its white outline, clear of its buttons): the formula's glyphs.
int formula_pixels(const wxImage& picture, const t_rect4f& box) {
  int count = 0;
  const int x1 = static_cast<int>(box.x1) + 3, x2 = static_cast<int>(box.x1 + 0.4f * (box.x2 - box.x1));
  const int y1 = static_cast<int>(box.y1) + 3, y2 = static_cast<int>(box.y2) - 3;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) {
      const int row = picture.GetHeight() - 1 - y;
      if (x < 0 || row < 0 || x >= picture.GetWidth() || row >= picture.GetHeight()) continue;
      if (picture.GetRed(x, row) > 200 && picture.GetGreen(x, row) > 200 && picture.GetBlue(x, row) > 200) ++count;
    }
  return count;
}

TEST_F(RealRouteEditing, TheFormulaIsDrawnInsideTheBoxAndMovesWithIt) {
  route_->formula = "888888";
  ASSERT_TRUE(frame());
  wxImage picture;
  ASSERT_TRUE(capture_canvas(picture));
  EXPECT_GT(formula_pixels(picture, route_->screen_rect), 20) << "the formula inside its box";
  // The canvas's lower left corner, where the text stood while it was drawn
  // at the parent's origin, holds none of it.
  EXPECT_EQ(formula_pixels(picture, {0.0f, 0.0f, 250.0f, 40.0f}), 0);

  // The box dragged with the real pointer: the text goes with it.
  const t_rect4f before = route_->screen_rect;
  ASSERT_TRUE(move_to(screen_point_of(*route_, 0.2f, 0.5f)) && frame());
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; }));
  const wxPoint from = screen_point_of(*route_, 0.2f, 0.5f);
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(move_to(from + wxPoint(25 * step, -20 * step)) && frame());
  }
  ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  ASSERT_GT(route_->screen_rect.x1 - before.x1, 50.0f) << "the box moved";
  ASSERT_TRUE(capture_canvas(picture));
  EXPECT_GT(formula_pixels(picture, route_->screen_rect), 20) << "the formula inside the moved box";
}

}  // namespace
