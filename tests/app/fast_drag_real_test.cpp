// Fast drags in the running program under the real pointer: a press, its
// moves and the release in one xdotool command, no pause and no frame
// between them, as a fast operator's flick gives them (the toolkit then
// hands over only the press and the release of most such flicks). Each
// draggable kind ends where the same drag at human speed leaves it.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_pivot.h"
#include "keystone/navigator.h"
#include "real_keystone_editor.h"
#include "real_main_window.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

std::string number(int v) { return std::to_string(v); }

// One command: a move to `from`, the press, `steps` moves on the way to
// `to`, the release; `keys_held` down before and up after.
std::vector<std::string> flick_args(const wxPoint& from, const wxPoint& to, int steps,
                                    const std::vector<std::string>& keys_held = {}) {
  std::vector<std::string> args;
  for (const std::string& k : keys_held) args.insert(args.end(), {"keydown", k});
  args.insert(args.end(), {"mousemove", number(from.x), number(from.y), "mousedown", "1"});
  for (int i = 1; i <= steps; ++i)
    args.insert(args.end(), {"mousemove", number(from.x + (to.x - from.x) * i / steps),
                             number(from.y + (to.y - from.y) * i / steps)});
  args.insert(args.end(), {"mouseup", "1"});
  for (const std::string& k : keys_held) args.insert(args.end(), {"keyup", k});
  return args;
}

t_rect4f centre_of(const zvr_widget& w) {
  return {0.5f * (w.screen_rect.x1 + w.screen_rect.x2), 0.5f * (w.screen_rect.y1 + w.screen_rect.y2), 0.0f, 0.0f};
}

class RealFastDragKeystone : public zvr_test::real_keystone_editor_test {
 protected:
  void SetUp() override {
    open_keystone_editor();
    if (IsSkipped() || HasFatalFailure()) return;
    focus_canvas();
    ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  }
  // The flick from a place the pointer is not at, then two frames.
  bool flick(const wxPoint& from, const wxPoint& to, int steps, const std::function<bool()>& done) {
    if (!move_to(from + wxPoint(-30, 20)) || !frame()) return false;
    if (!at_once(flick_args(from, to, steps), [&] { return g_widgetregistry->active_widget.get() == nullptr && done(); }))
      return false;
    return frame() && frame();
  }
};

struct keystone_case {
  const char* kind;
  int steps;
  std::function<void()> run;
};

TEST_F(RealFastDragKeystone, EachKindEndsWhereASlowDragLeavesIt) {
  zvr_keystone2* editor = editor_;
  const std::vector<keystone_case> cases = {
      {"the Keystone Settings grip, 400 px down (to its limit)", 4,
       [this, editor] {
         const wxPoint grip = screen_point_of(editor->settings_panel.resize_pivot, 0.5f, 0.5f);
         EXPECT_TRUE(flick(grip, wxPoint(grip.x, grip.y + 400), 4, [] { return true; }));
         EXPECT_FLOAT_EQ(editor->settings_panel.box.y1, -zvr_keystone2::settings_open_depth);
         EXPECT_FALSE(editor->settings_collapsed());
       }},
      {"a keystone corner, 60 px right and 40 px up", 1,
       [this, editor] {
         ASSERT_FALSE(editor->elements().empty());
         zvr_keystone2element& element = *editor->elements().front();
         ASSERT_TRUE(element.base.bshowconstruction);
         zvr_keystone2pivot& corner = *element.base.pivots[0];
         ASSERT_GT(corner.screen_rect.x2 - corner.screen_rect.x1, 4.0f) << "the corner's handle is not drawn";
         const t_rect4f before = centre_of(corner);
         const wxPoint from = screen_point_of(corner, 0.5f, 0.5f);
         const float x_before = corner.transX;
         EXPECT_TRUE(flick(from, from + wxPoint(60, -40), 3, [&] { return corner.transX != x_before; }));
         const t_rect4f after = centre_of(corner);
         EXPECT_NEAR(after.x1 - before.x1, 60.0f, 3.0f) << "the corner follows the pointer";
         EXPECT_NEAR(after.y1 - before.y1, 40.0f, 3.0f) << "the corner follows the pointer";
       }},
      {"the navigator's rectangle over its right half", 2,
       [this, editor] {
         zvr_navigator& nav = editor->navigator;
         ASSERT_GT(nav.screen_rect.x2 - nav.screen_rect.x1, 80.0f) << "the navigator is drawn";
         EXPECT_TRUE(flick(screen_point_of(nav, 0.5f, 0.1f), screen_point_of(nav, 1.0f, 0.7f), 3,
                             [&] { return nav.zoom > 1.2; }));
         EXPECT_NEAR(nav.view_rect.x1, 0.5f, 0.03f);
         EXPECT_NEAR(nav.view_rect.y2, 0.7f, 0.03f);
       }},
  };
  for (const keystone_case& c : cases) {
    SCOPED_TRACE(c.kind);
    c.run();
    if (HasFatalFailure()) return;
  }
}

class RealFastDragMainWindow : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    open_main_window({1000, 400, 900, 600}, {});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    ASSERT_NE(zvr_trackmanager::instance, nullptr);
    ASSERT_EQ(zvr_trackmanager::instance->tracks.size(), 2u);
  }
  zvr_track& track(int i) { return *zvr_trackmanager::instance->tracks.at(static_cast<std::size_t>(i)); }
  bool flick(const wxPoint& from, const wxPoint& to, int steps, const std::vector<std::string>& keys,
             const std::function<bool()>& done) {
    if (!move_to(from + wxPoint(-30, 20)) || !frame()) return false;
    if (!at_once(flick_args(from, to, steps, keys),
                 [&] { return g_widgetregistry->active_widget.get() == nullptr && done(); }))
      return false;
    return frame() && frame();
  }
};

TEST_F(RealFastDragMainWindow, AFadersFlickMovesItsCrossfadePartnerAndAShiftFlickOntoAnotherMakesARoute) {
  ASSERT_TRUE(track(0).crossfade_on());
  ASSERT_TRUE(track(1).crossfade_on());
  // Pressed once first, as the operator takes hold of it: the fader opens.
  const wxPoint top = screen_point_of(track(0).fader, 0.5f, 0.9f);
  ASSERT_TRUE(move_then(top, {"click", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  const wxPoint from = screen_point_of(track(0).fader, 0.5f, 0.9f);
  const wxPoint to = screen_point_of(track(0).fader, 0.5f, 0.3f);
  zvr_test::pump_events(600);  // no double click with the click before
  ASSERT_TRUE(flick(from, to, 3, {}, [this] { return track(0).getValue() < 0.5f; }));
  EXPECT_NEAR(track(0).getValue(), 0.3f, 0.03f);
  EXPECT_NEAR(track(1).getValue(), 1.0f - track(0).getValue(), 1e-5f) << "the partner did not follow";

  // Shift held from one fader onto the other: a route, the other fader left as it was.
  const float other = track(1).getValue();
  ASSERT_FALSE(track(0).fader.outgoing_routes && !track(0).fader.outgoing_routes->empty());
  zvr_test::pump_events(600);
  ASSERT_TRUE(flick(screen_point_of(track(0).fader, 0.5f, 0.5f), screen_point_of(track(1).fader, 0.5f, 0.5f), 3,
                    {"shift"}, [this] { return track(0).fader.outgoing_routes && !track(0).fader.outgoing_routes->empty(); }));
  EXPECT_NEAR(track(1).getValue(), other, 0.02f);
}

}  // namespace
