// Key and mouse input of the running program: real pointer events (xdotool),
// real keys (the X test extension) and toolkit events reach widgets through
// the main canvas, each user action is one undo group, and the menu's Undo
// and Redo (Ctrl+Z, Ctrl+Shift+Z) take it back and forth.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/canvas_events.h"
#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/output_window.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "controls/transform_set.h"
#include "core/gl_state_cache.h"
#include "core/process_state.h"
#include "core/undoable.h"
#include "core/zvr_clock.h"
#include "log_capture.h"
#include "real_main_window.h"
#include "test_environment.h"
#include "widgets/event_receivers.h"
#include "widgets/undo_group.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_test::app_session;
using zvr_test::pump_events;
using zvr_test::pump_until;
using zvr_test::xdotool;

// Where the main window opens: right of and below the windows of the other
// tests, so that the pointer and the keys reach this one.
constexpr int k_window_x = 1000, k_window_y = 400;
constexpr int k_client_w = 900, k_client_h = 600;

// A fader with an undo history of its value. A press sets its value (and
// its partner's) from where it was pressed, left edge 0, right edge 1; both
// store a checkpoint, so one press changes two widgets.
class undoable_fader : public zvr_widget, public zvr_undoable<float> {
 public:
  undoable_fader(float x1, float y1, float x2, float y2, float initial) {
    set_box(x1, y1, x2, y2);
    value = initial;
  }
  int32_t get_type_id() const override { return 903; }
  void draw() override {
    gl_set_color(0.3f, 0.5f, 0.9f, 1.0f);
    zvr_widget::draw();
  }
  void on_mouse(const t_widget_mouse_event& e) override {
    events.push_back(e);
    zvr_widget::on_mouse(e);
    if (e.kind != 0 || e.rect_x2 <= e.rect_x1) return;
    const float v = (static_cast<float>(e.x) - e.rect_x1) / (e.rect_x2 - e.rect_x1);
    setValue(v);
    store_undo_checkpoint<>(respect_lock);
    if (partner) {
      partner->setValue(v);
      partner->store_undo_checkpoint<>(respect_lock);
    }
  }
  void undo() override { zvr_undoable<float>::undo(); }
  void redo() override { zvr_undoable<float>::redo(); }
  float create_undo_snapshot() override { return getValue(); }
  void restore_undo_snapshot(float snapshot) override { setValue(snapshot); }

  std::vector<int> kinds() const {
    std::vector<int> k;
    for (const t_widget_mouse_event& e : events) k.push_back(e.kind);
    return k;
  }
  std::vector<int> buttons() const {
    std::vector<int> b;
    for (const t_widget_mouse_event& e : events) b.push_back(e.button);
    return b;
  }

  undoable_fader* partner = nullptr;
  std::vector<t_widget_mouse_event> events;
};

// A key receiver that keeps what it got; a plain 'a' key down moves both
// faders up by a quarter, each storing a checkpoint.
class key_recorder : public zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent> {
 public:
  struct seen {
    int kind;
    int key_code;
    int unicode;
  };
  int32_t receive(zvr_wxkeyevent& e) override {
    got.push_back({e.kind, e.GetKeyCode(), static_cast<int>(e.GetUnicodeKey())});
    if (e.kind == 0 && e.GetKeyCode() == 'a' && !e.HasAnyModifiers()) {
      for (undoable_fader* f : faders) {
        f->setValue(f->getValue() + 0.25f);
        f->store_undo_checkpoint<>(respect_lock);
      }
    }
    return 1;
  }
  std::vector<int> codes_of_kind(int kind) const {
    std::vector<int> c;
    for (const seen& s : got)
      if (s.kind == kind) c.push_back(kind == 2 ? s.unicode : s.key_code);
    return c;
  }
  std::vector<seen> got;
  std::vector<undoable_fader*> faders;
};

class RealCanvasInput : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    // A notch moves the wheel's target by 50 thousandths.
    open_main_window({k_window_x, k_window_y, k_client_w, k_client_h},
                     {{"/windows/misc/", "defaulttarget", "/zvr/test/wheelfader"},
                      {"/windows/misc/", "fadersensivity", "50"}});
    if (IsSkipped() || HasFatalFailure()) return;
    zvr_test::hide_editor_places();  // the faders lie where they are
    clear_undo_groups();
    current_undo_group().widgets.clear();
    transformset_linking_enabled = true;
    left_ = new undoable_fader(1.0f, 3.0f, 4.0f, 4.5f, 0.1f);
    right_ = new undoable_fader(4.5f, 3.0f, 7.5f, 4.5f, 0.2f);
    left_->partner = right_;
    for (undoable_fader* f : {left_, right_}) {
      f->register_root();
      f->store_undo_checkpoint<>(respect_lock);  // the state before any action
    }
    keys_.faders = {left_, right_};
    keys_.mutual_receiver_register_for_receiving();
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());  // drawn, so hit testing finds them
    canvas_->SetFocus();
    pump_events(50);
  }
  void TearDown() override {
    keys_.mutual_receiver_unregister();
    real_main_window_test::TearDown();  // the registry deletes the faders
    clear_undo_groups();
    current_undo_group().widgets.clear();
    transformset_linking_enabled = true;
  }

  // A chord, waiting for the receivers' last key up.
  bool key(const std::vector<std::string>& keys) {
    const size_t before = keys_.got.size();
    return chord(keys, [&] {
      for (size_t i = before; i < keys_.got.size(); ++i)
        if (keys_.got[i].kind == 1 && keys_.got[i].key_code != WXK_SHIFT && keys_.got[i].key_code != WXK_CONTROL &&
            keys_.got[i].key_code != WXK_ALT)
          return true;
      return false;
    });
  }
  // A menu accelerator's chord, waiting for the command's effect.
  bool menu_key(const std::vector<std::string>& keys, const std::function<bool()>& done) { return chord(keys, done); }

  undoable_fader* left_ = nullptr;
  undoable_fader* right_ = nullptr;
  key_recorder keys_;
};

TEST_F(RealCanvasInput, RealClickChangesTwoWidgetsAsOneGroupThatCtrlZAndCtrlShiftZTakeBackAndForth) {
  ASSERT_TRUE(move_to(screen_point_of(*left_, 0.75f)));
  ASSERT_TRUE(frame());
  const size_t groups_before = undo_groups().size();
  ASSERT_TRUE(real({"mousedown", "1"}, [this] { return !left_->events.empty() && left_->kinds().back() == 0; }));
  EXPECT_TRUE(canvas_->HasCapture());
  ASSERT_TRUE(real({"mouseup", "1"}, [this] { return left_->kinds().back() == 1; }));
  EXPECT_FALSE(canvas_->HasCapture());
  EXPECT_NEAR(left_->getValue(), 0.75f, 0.02f);
  EXPECT_NEAR(right_->getValue(), left_->getValue(), 1e-6f);
  // The checkpoints made before the press are a group of their own; the press is one more.
  ASSERT_EQ(undo_groups().size(), groups_before + 1);
  EXPECT_EQ(undo_groups().back().widgets.size(), 2u);
  EXPECT_TRUE(current_undo_group().empty());

  const float changed = left_->getValue();
  ASSERT_TRUE(menu_key({"Control_L", "z"}, [this] { return left_->getValue() < 0.5f; }));
  EXPECT_FLOAT_EQ(left_->getValue(), 0.1f);
  EXPECT_FLOAT_EQ(right_->getValue(), 0.2f);
  ASSERT_TRUE(menu_key({"Control_L", "Shift_L", "z"}, [this] { return left_->getValue() > 0.5f; }));
  EXPECT_FLOAT_EQ(left_->getValue(), changed);
  EXPECT_FLOAT_EQ(right_->getValue(), changed);
}

TEST_F(RealCanvasInput, RealKeyDownIsOneGroupAcrossTwoWidgetsAndLettersArriveLowered) {
  ASSERT_TRUE(move_to(screen_point_of(*left_, 0.5f)));
  ASSERT_TRUE(key({"a"}));
  EXPECT_FLOAT_EQ(left_->getValue(), 0.35f);
  EXPECT_FLOAT_EQ(right_->getValue(), 0.45f);
  ASSERT_FALSE(undo_groups().empty());
  EXPECT_EQ(undo_groups().back().widgets.size(), 2u);

  ASSERT_TRUE(menu_key({"Control_L", "z"}, [this] { return left_->getValue() < 0.3f; }));
  EXPECT_FLOAT_EQ(left_->getValue(), 0.1f);
  EXPECT_FLOAT_EQ(right_->getValue(), 0.2f);
  ASSERT_TRUE(menu_key({"Control_L", "Shift_L", "z"}, [this] { return left_->getValue() > 0.3f; }));
  EXPECT_FLOAT_EQ(left_->getValue(), 0.35f);
  EXPECT_FLOAT_EQ(right_->getValue(), 0.45f);

  // Shift+A: key down and up as 'a', the character as it was typed.
  keys_.got.clear();
  ASSERT_TRUE(key({"Shift_L", "a"}));
  const std::vector<int> downs = keys_.codes_of_kind(0), ups = keys_.codes_of_kind(1);
  const std::vector<int> chars = keys_.codes_of_kind(2);
  EXPECT_NE(std::find(downs.begin(), downs.end(), 'a'), downs.end());
  EXPECT_NE(std::find(ups.begin(), ups.end(), 'a'), ups.end());
  EXPECT_EQ(chars, std::vector<int>{'A'});
  // Shift+A is no plain 'a': nothing moved.
  EXPECT_FLOAT_EQ(left_->getValue(), 0.35f);
}

TEST_F(RealCanvasInput, AltHeldAtAKeyEventSwitchesTransformSetLinkingOffUntilAKeyWithoutIt) {
  ASSERT_TRUE(keys({{"Alt_L", true}}, [this] { return !keys_.got.empty(); }));
  EXPECT_FALSE(transformset_linking_enabled);
  const bool pressed = key({"b"});  // key down, character, key up
  const bool linking = transformset_linking_enabled;
  ASSERT_TRUE(keys({{"Alt_L", false}}, [this] { return keys_.got.back().key_code == WXK_ALT; }));
  ASSERT_TRUE(pressed);
  EXPECT_FALSE(linking);  // the key up came last, Alt still held
  EXPECT_TRUE(transformset_linking_enabled);  // Alt's own key up: no longer held
  ASSERT_TRUE(key({"Down"}));
  EXPECT_TRUE(transformset_linking_enabled);
}

TEST_F(RealCanvasInput, KeysBeforeTheStartUpEndsOrWhileShuttingDownReachNoReceiverButStillCloseGroups) {
  struct {
    bool ready, shutting_down, dispatched;
  } cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
  for (const auto& c : cases) {
    zvr_startup_complete = c.ready;
    zvr_shutting_down = c.shutting_down;
    keys_.got.clear();
    // A checkpoint outside any action: the next key down closes it as its own group.
    left_->setValue(0.6f);
    left_->store_undo_checkpoint<>(respect_lock);
    const size_t groups = undo_groups().size();
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = 'Q';
    canvas_->OnKeyDown(down);
    EXPECT_EQ(down.GetKeyCode(), 'q');
    EXPECT_TRUE(down.GetSkipped());
    EXPECT_EQ(undo_groups().size(), groups + 1);
    wxKeyEvent character(wxEVT_CHAR);
    character.m_keyCode = 'Q';
    character.m_uniChar = 'Q';
    canvas_->OnChar(character);
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = 'Q';
    canvas_->OnKeyUp(up);
    EXPECT_FALSE(up.GetSkipped());
    EXPECT_EQ(keys_.codes_of_kind(0), c.dispatched ? std::vector<int>{'q'} : std::vector<int>{});
    EXPECT_EQ(keys_.codes_of_kind(2), c.dispatched ? std::vector<int>{'Q'} : std::vector<int>{});
    EXPECT_EQ(keys_.codes_of_kind(1), c.dispatched ? std::vector<int>{'q'} : std::vector<int>{});
  }
  zvr_startup_complete = true;
  zvr_shutting_down = false;
}

TEST_F(RealCanvasInput, MouseEventsWhileShuttingDownAreSkippedAndReachNothing) {
  ASSERT_TRUE(move_to(screen_point_of(*left_, 0.5f)));
  ASSERT_TRUE(frame());
  left_->events.clear();
  zvr_shutting_down = true;
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.SetEventObject(canvas_);
  canvas_->ProcessWindowEvent(press);
  EXPECT_TRUE(press.GetSkipped());
  wxCommandEvent end_of_wheel(zvr_evt_end_of_wheelscroll, -1);
  canvas_->ProcessWindowEvent(end_of_wheel);
  zvr_shutting_down = false;
  EXPECT_TRUE(left_->events.empty());
  EXPECT_FALSE(canvas_->HasCapture());
}

// Wheel notches as the toolkit delivers them.
void wheel(zvrGLCanvas* canvas, int rotation) {
  wxMouseEvent e(wxEVT_MOUSEWHEEL);
  e.SetEventObject(canvas);
  e.m_wheelRotation = rotation;
  e.m_wheelDelta = 120;
  canvas->ProcessWindowEvent(e);
}

int count_kind(const undoable_fader& f, int kind) {
  int n = 0;
  for (const t_widget_mouse_event& e : f.events) n += e.kind == kind;
  return n;
}

// The gesture's thread polls every 10 ms: a real moment for it to look.
bool end_of_wheel_within(const undoable_fader& f, int count, int ms) {
  return pump_until([&] { return count_kind(f, 10) >= count; }, ms);
}

TEST_F(RealCanvasInput, WheelNotchesStepTheDefaultTargetAndTheGestureEndsASecondAfterItsLastNotch) {
  auto* target = new undoable_fader(0.5f, 8.0f, 1.0f, 8.5f, 0.5f);  // off the pointer's way
  target->set_name("/zvr/test/wheelfader");
  target->register_root();
  ASSERT_TRUE(move_to(screen_point_of(*left_, 0.5f)));
  ASSERT_TRUE(frame());
  left_->events.clear();

  const struct {
    int rotation;
    float expected;
  } notches[] = {{-120, 0.45f}, {-240, 0.45f}, {-3, 0.45f}, {120, 0.5f}, {120, 0.55f}};
  for (const auto& n : notches) {
    wheel(canvas_, n.rotation);
    EXPECT_NEAR(target->getValue(), n.expected, 1e-5f) << n.rotation;
  }
  EXPECT_TRUE(left_->events.empty());  // the wheel itself dispatches nothing

  // The end of the gesture: 1000 ms after the last notch, at the widget under the mouse.
  zvr_clock::step_ms(990.0);
  EXPECT_FALSE(end_of_wheel_within(*left_, 1, 100));
  zvr_clock::step_ms(20.0);
  EXPECT_TRUE(end_of_wheel_within(*left_, 1, 2000));

  // Three notches 300 ms apart: one end, 1000 ms after the third.
  left_->events.clear();
  for (int i = 0; i < 3; ++i) {
    if (i) zvr_clock::step_ms(300.0);
    wheel(canvas_, -120);
    pump_events(30);
  }
  EXPECT_NEAR(target->getValue(), 0.4f, 1e-5f);
  zvr_clock::step_ms(990.0);  // 1590 ms after the first
  EXPECT_FALSE(end_of_wheel_within(*left_, 1, 100));
  zvr_clock::step_ms(20.0);
  EXPECT_TRUE(end_of_wheel_within(*left_, 1, 2000));
  zvr_clock::step_ms(2000.0);
  pump_events(100);
  EXPECT_EQ(count_kind(*left_, 10), 1);

  // A real wheel notch down.
  ASSERT_TRUE(real({"click", "5"}, [&] { return target->getValue() < 0.39f; }));
  EXPECT_NEAR(target->getValue(), 0.35f, 1e-5f);
  zvr_clock::step_ms(1010.0);
  EXPECT_TRUE(end_of_wheel_within(*left_, 2, 2000));
}

TEST_F(RealCanvasInput, AnUnresolvedTargetStepsNothingAndTheGestureStillEnds) {
  zvr_test::write_settings({{"/windows/misc/", "defaulttarget", "---"}});
  ASSERT_TRUE(move_to(screen_point_of(*right_, 0.5f)));
  ASSERT_TRUE(frame());
  right_->events.clear();
  wheel(canvas_, -120);
  EXPECT_FLOAT_EQ(left_->getValue(), 0.1f);
  EXPECT_FLOAT_EQ(right_->getValue(), 0.2f);
  zvr_clock::step_ms(1010.0);
  EXPECT_TRUE(end_of_wheel_within(*right_, 1, 2000));
}

TEST_F(RealCanvasInput, RealRightClickAndDoubleClickReachTheWidgetAsTheirKinds) {
  ASSERT_TRUE(move_to(screen_point_of(*right_, 0.5f)));
  ASSERT_TRUE(frame());
  right_->events.clear();
  ASSERT_TRUE(real({"click", "3"}, [this] { return count_kind(*right_, 7) == 1; }));
  EXPECT_EQ(right_->kinds(), (std::vector<int>{6, 7}));
  EXPECT_EQ(right_->buttons(), (std::vector<int>{2, 2}));

  // Press, release, double click; the release after it and a drag until the
  // next press are not dispatched, a move without buttons is.
  right_->events.clear();
  ASSERT_TRUE(real({"click", "1", "sleep", "0.04", "mousedown", "1"}, [this] { return count_kind(*right_, 2) == 1; }));
  ++frame_counter;
  ASSERT_TRUE(xdotool({"mousemove_relative", "--sync", "5", "0"}));
  pump_events(60);
  ASSERT_TRUE(real({"mouseup", "1"}, [] { return true; }));
  ASSERT_TRUE(real({"mousemove_relative", "--sync", "3", "0"}, [this] { return count_kind(*right_, -2) > 0; }));
  std::vector<int> kinds = right_->kinds();
  kinds.erase(std::remove(kinds.begin(), kinds.end(), 3), kinds.end());  // leaves
  EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, -2}));
  EXPECT_FALSE(canvas_->HasCapture());
}

TEST_F(RealCanvasInput, ALostCaptureEmptiesTheRegistrysMouseTrackingPointers) {
  ASSERT_NE(g_widgetregistry, nullptr);
  g_widgetregistry->active_widget = zvr_wptr<zvr_widget>(left_);
  g_widgetregistry->pressed_widget = zvr_wptr<zvr_widget>(left_);
  g_widgetregistry->drop_target = zvr_wptr<zvr_widget>(right_);
  g_widgetregistry->copy_source = zvr_wptr<zvr_widget>(right_);
  const wxLogLevel level = wxLog::GetLogLevel();
  wxLog::SetLogLevel(wxLOG_Debug);
  zvr_test::log_capture log;
  wxMouseCaptureLostEvent lost(canvas_->GetId());
  lost.SetEventObject(canvas_);
  canvas_->ProcessWindowEvent(lost);
  wxLog::SetLogLevel(level);
  EXPECT_EQ(g_widgetregistry->active_widget.get(), nullptr);
  EXPECT_EQ(g_widgetregistry->pressed_widget.get(), nullptr);
  EXPECT_EQ(g_widgetregistry->drop_target.get(), nullptr);
  EXPECT_EQ(g_widgetregistry->copy_source.get(), right_);  // Copy's, not the mouse's
  EXPECT_TRUE(log.contains("OnMouseCaptureLost"));
}

TEST_F(RealCanvasInput, KeysOnTheOutputWindowReachTheReceiversAsOnTheMainCanvas) {
  zvrSlaveframe* out = session_->app().output_frame();
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(out->IsShown());
  for (wxWindow* target : {static_cast<wxWindow*>(out->canvas), static_cast<wxWindow*>(out)}) {
    keys_.got.clear();
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = 'A';
    down.SetShiftDown(true);
    down.SetEventObject(target);
    target->ProcessWindowEvent(down);
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = 'A';
    up.SetEventObject(target);
    target->ProcessWindowEvent(up);
    EXPECT_EQ(keys_.codes_of_kind(0), std::vector<int>{'a'});
    EXPECT_EQ(keys_.codes_of_kind(1), std::vector<int>{'a'});
  }
  // And a plain 'a' there is one undo group that the main menu takes back.
  wxKeyEvent down(wxEVT_KEY_DOWN);
  down.m_keyCode = 'A';
  out->canvas->ProcessWindowEvent(down);
  EXPECT_FLOAT_EQ(left_->getValue(), 0.35f);
  wxCommandEvent undo(wxEVT_MENU, 6035);
  session_->app().main_frame()->ProcessWindowEvent(undo);
  EXPECT_FLOAT_EQ(left_->getValue(), 0.1f);
  EXPECT_FLOAT_EQ(right_->getValue(), 0.2f);
  wxCommandEvent redo(wxEVT_MENU, 6036);
  session_->app().main_frame()->ProcessWindowEvent(redo);
  EXPECT_FLOAT_EQ(left_->getValue(), 0.35f);
}

}  // namespace
