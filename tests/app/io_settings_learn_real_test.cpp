// Keyboard map lines made in Ctrl+1 > Keyboard with the real pointer and
// keys. While "Learn" waits, the key goes to the device only: an arrow does
// not move the list to another line, a letter lands in no field, so "Apply"
// writes the learnt key into the line that was chosen. A line learnt,
// typed and applied there survives "OK": its key then fires it, and the
// dialog opened again lists it.
#include <gtest/gtest.h>

#include <tinyxml.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/gl_canvas.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "io/io_keyboard.h"
#include "io/io_settings_dialog.h"
#include "io_dialog_steps.h"
#include "output_pictures.h"
#include "real_main_window.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_resolver.h"
#include "x11_windows.h"

namespace {

constexpr int k_window_x = 240;
constexpr int k_window_y = 160;

// Runs `answer` once, as soon as a question box is up, inside its modal loop.
class when_question_shown {
 public:
  explicit when_question_shown(std::function<void(zvr_messagebox&)> answer) : answer_(std::move(answer)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* q = dynamic_cast<zvr_messagebox*>(w); q && q->IsModal() && q->IsShownOnScreen()) {
          timer_.Stop();
          answer_(*q);
          return;
        }
    });
    timer_.Start(20);
  }

 private:
  std::function<void(zvr_messagebox&)> answer_;
  wxTimer timer_;
};

// The key symbols that type `text` on a US keyboard.
std::vector<std::pair<std::string, bool>> typing(const std::string& text) {
  std::vector<std::pair<std::string, bool>> steps;
  for (const char c : text) {
    std::string sym(1, c);
    if (c == '/') sym = "slash";
    if (c == ' ') sym = "space";
    steps.push_back({sym, true});
    steps.push_back({sym, false});
  }
  return steps;
}

class RealIoSettingsLearn : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    open_main_window({k_window_x, k_window_y, 800, 520}, {{"/io/dialogsettings/", "lastopen", "2"}});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(g_iokeyboard, nullptr);
    ASSERT_TRUE(frame());
    zvr_modal_answers::clear();
  }
  void TearDown() override {
    zvr_modal_answers::clear();
    real_main_window_test::TearDown();
  }
  // One frame period of the stepped clock, drawn; inside the dialog's loop.
  bool step() {
    const int32_t at = frame_counter;
    zvr_clock::step_ms(40.0);
    return zvr_test::pump_until([&] { return frame_counter > at; }, 3000);
  }
  bool steps_until(const std::function<bool()>& pred) {
    for (int i = 0; i < 100; ++i) {
      if (pred()) return true;
      if (!step()) return false;
      zvr_test::pump_events(5);
    }
    return pred();
  }
  bool click(const wxWindow& w, const std::function<bool()>& delivered) {
    const wxRect r = w.GetScreenRect();
    return move_then(wxPoint(r.x + r.width / 2, r.y + r.height / 2), {"click", "1"}, delivered);
  }
  bool click_row(zvr_IOdialog& d, long row) {
    wxRect r;
    if (!d.event_list->GetItemRect(row, r)) return false;
    const wxPoint at = d.event_list->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2));
    return move_then(at, {"click", "1"}, [&] { return d.current_index == row; });
  }
  bool type_into(unsigned long window, const std::vector<std::pair<std::string, bool>>& steps) {
    const bool sent = keyboard_.send(window, steps);
    zvr_test::pump_events(50);
    return sent;
  }
  static unsigned long dialog_window() {
    for (const zvr_test::x_window& w : zvr_test::top_level_windows())
      if (w.title == "External IO Settings" && w.viewable) return w.id;
    return 0;
  }
  // Ctrl+1 with `actions` run in the dialog, which they end.
  void under_ctrl_one(const std::function<void(zvr_IOdialog&)>& actions) {
    bool done = false;
    const zvr_test::when_dialog_shown run([&](zvr_IOdialog& d) {
      actions(d);
      if (zvr_test::modal_settings_dialog() == &d) {  // the steps stopped short: nothing is kept
        ADD_FAILURE() << "the dialog's steps stopped short";
        zvr_modal_answers::clear();
        zvr_modal_answers::queue_result(wxID_NO);
        press(*d.button_cancel);
      }
      done = true;
    });
    canvas_->SetFocus();
    zvr_test::pump_events(50);
    ASSERT_TRUE(chord({"Control_L", "1"}, [&] { return done && !zvr_test::modal_settings_dialog(); }));
  }
  static void press(wxButton& b) {
    wxCommandEvent e(wxEVT_BUTTON, b.GetId());
    e.SetEventObject(&b);
    b.GetEventHandler()->ProcessEvent(e);
  }
};

struct learn_case {
  const char* what;
  const char* key;
  long row;             // the line chosen before Learn
  bool receiver_focus;  // the Receiver box holds the focus while Learn waits
};

TEST_F(RealIoSettingsLearn, TheLearntKeyGoesToTheDeviceOnlyAndApplyWritesTheChosenLine) {
  const std::vector<learn_case> cases = {
      {"Down on the first of three lines", "Down", 0, false},
      {"Up on the last of three lines", "Up", 2, false},
      {"a letter with the Receiver box focused", "q", 1, true},
  };
  for (const learn_case& c : cases) {
    SCOPED_TRACE(c.what);
    long index_after = -1;
    wxString receiver_after, key_after;
    std::vector<std::pair<int32_t, int32_t>> keys_after;
    under_ctrl_one([&](zvr_IOdialog& d) {
      const unsigned long window = dialog_window();
      for (int i = 0; i < 3; ++i) {
        const std::size_t n = d.lines.size();
        if (!click(*d.button_add, [&] { return d.lines.size() == n + 1; })) return;
      }
      if (!click_row(d, c.row)) return;
      d.receiver_box->SetValue("/zvr/render/opacity");
      if (!click(*d.button_learn, [&] { return !d.button_learn->IsEnabled(); })) return;
      if (c.receiver_focus) {
        d.receiver_box->SetFocus();
        zvr_test::pump_events(50);
      }
      if (!window || !type_into(window, {{c.key, true}, {c.key, false}})) return;
      steps_until([&] { return d.button_learn->IsEnabled(); });
      index_after = d.current_index;
      receiver_after = d.receiver_box->GetValue();
      key_after = d.key_field->GetValue();
      d.type_box->SetSelection(io_action_pass);
      press(*d.button_apply);
      for (const auto& line : d.lines) keys_after.push_back({line->keyA, line->keyB});
      zvr_modal_answers::queue_result(wxID_NO);  // the edited map is not used
      press(*d.button_cancel);
    });
    if (HasFatalFailure()) return;
    EXPECT_EQ(index_after, c.row) << "the learnt key moved the list to another line";
    EXPECT_EQ(receiver_after, "/zvr/render/opacity") << "the learnt key was typed into the Receiver box";
    EXPECT_FALSE(key_after.empty()) << "learnt";
    int32_t a = 0, b = 0;
    g_iokeyboard->parse_key_text(key_after, a, b);
    ASSERT_EQ(keys_after.size(), 3u);
    for (long r = 0; r < 3; ++r)
      EXPECT_EQ(keys_after[static_cast<std::size_t>(r)] == std::make_pair(a, b), r == c.row)
          << "line " << r << " has the learnt key";
    zvr_test::pump_events(300);
  }
}

// Learn, the key, the Receiver typed, the Type typed, Apply and OK (the
// commit question answered Yes); then the key fires the line and Ctrl+1
// lists it again.
TEST_F(RealIoSettingsLearn, AnAppliedKeyboardLineSurvivesOkAndFires) {
  const std::vector<std::pair<const char*, int32_t>> cases = {{"trigger a button on press", io_action_trigger_press},
                                                              {"pass value", io_action_pass}};
  const std::vector<std::string> key_names = {"g", "h"};
  for (std::size_t k = 0; k < cases.size(); ++k) {
    // Plain names: a lambda may not capture a structured binding before C++20.
    const char* const type_text = cases[k].first;
    const int32_t type = cases[k].second;
    SCOPED_TRACE(type_text);
    const std::string key = key_names[k];
    wxString listed, typed_receiver;
    bool applied = false, asked = false;
    // "Use Event Map Changes?" after OK, answered Yes with a click.
    const when_question_shown yes([&](zvr_messagebox& q) {
      asked = true;
      if (wxWindow* button = q.FindWindow(zvr_messagebox::yes_id)) click(*button, [] { return true; });
      if (q.IsModal()) q.EndModal(wxID_YES);
    });
    under_ctrl_one([&](zvr_IOdialog& d) {
      const unsigned long window = dialog_window();
      const std::size_t n = d.lines.size();
      if (!window || !click(*d.button_add, [&] { return d.lines.size() == n + 1; })) return;
      if (!click(*d.button_learn, [&] { return !d.button_learn->IsEnabled(); })) return;
      if (!type_into(window, {{key, true}, {key, false}})) return;
      steps_until([&] { return d.button_learn->IsEnabled(); });
      if (!click(*d.receiver_box, [] { return true; })) return;
      zvr_test::pump_events(100);
      d.receiver_box->SelectAll();  // typed over the new line's "[no receiver]"
      if (!type_into(window, typing("/zvr/playlist/play"))) return;
      // The Type picked from its list.
      d.type_box->SetSelection(type);
      wxCommandEvent picked(wxEVT_COMBOBOX, d.type_box->GetId());
      picked.SetEventObject(d.type_box);
      d.type_box->GetEventHandler()->ProcessEvent(picked);
      typed_receiver = d.receiver_box->GetValue();
      if (!click(*d.button_apply, [&] { return d.lines.back()->receiver == "/zvr/playlist/play"; })) return;
      listed = d.event_list->GetItemText(static_cast<long>(d.lines.size() - 1), 0) + "  " +
               d.event_list->GetItemText(static_cast<long>(d.lines.size() - 1), 1);
      applied = d.lines.back()->type == type;
      // OK ends the dialog's loop once this step returns.
      click(*d.button_ok, [&] { return !d.IsShown(); });
    });
    if (HasFatalFailure()) return;
    EXPECT_TRUE(asked) << "OK asked whether to use the changed map";
    EXPECT_EQ(typed_receiver, "/zvr/playlist/play");
    EXPECT_EQ(listed, wxString(key) + "  /zvr/playlist/play");
    EXPECT_TRUE(applied);
    // Stored with the device.
    int32_t a = 0, b = 0;
    g_iokeyboard->parse_key_text(wxString(key), a, b);
    bool stored = false;
    if (const std::unique_ptr<TiXmlElement> map = g_iokeyboard->get_config_element())
      for (const TiXmlElement* l = map->FirstChildElement("iomapline"); l; l = l->NextSiblingElement("iomapline")) {
        const char* r = l->Attribute("receiver");
        int la = -1, lb = -1;
        l->QueryIntAttribute("keyA", &la);
        l->QueryIntAttribute("keyB", &lb);
        stored = stored || (r && std::string(r) == "/zvr/playlist/play" && la == a && lb == b);
      }
    EXPECT_TRUE(stored) << "the line is the keyboard's after OK";
    // The key reaches the line, whose receiver the dispatch finds.
    EXPECT_TRUE(g_iokeyboard->has_maplines(a, b)) << "the keyboard dispatches the line";
    {
      SingletonAccessor<zvr_widgetresolver> resolver;
      EXPECT_TRUE(resolver->resolve("/zvr/playlist/play")) << "the receiver is there";
    }
    canvas_->SetFocus();
    zvr_test::pump_events(50);
    ASSERT_TRUE(keys({{key, true}, {key, false}}, [&] { return g_iokeyboard->queued_count(a, b) > 0; }));
    for (int i = 0; i < 10 && g_iokeyboard->queued_count(a, b) > 0; ++i) ASSERT_TRUE(frame());
    EXPECT_EQ(g_iokeyboard->queued_count(a, b), 0u) << "dispatched";
    // Ctrl+1 again lists it.
    std::size_t lines_again = 0;
    under_ctrl_one([&](zvr_IOdialog& d) {
      lines_again = d.lines.size();
      press(*d.button_cancel);
    });
    EXPECT_EQ(lines_again, k + 1) << "Ctrl+1 again lists the applied lines";
    zvr_test::pump_events(300);
  }
}

// A key learnt with Shift and Ctrl held shows whole in the key field, by
// the field's own font, on the screen.
TEST_F(RealIoSettingsLearn, AKeyWithBothModifiersShowsWholeInTheKeyField) {
  wxString shown;
  int text_width = 0, ink_left = -1, ink_right = -1, field_width = 0;
  std::string why;
  under_ctrl_one([&](zvr_IOdialog& d) {
    const unsigned long window = dialog_window();
    const std::size_t n = d.lines.size();
    if (!window || !click(*d.button_add, [&] { return d.lines.size() == n + 1; })) return;
    // The frames take the keys of Ctrl+1 itself, so that Learn waits for the next.
    for (int i = 0; i < 3; ++i) step();
    if (!click(*d.button_learn, [&] { return !d.button_learn->IsEnabled(); })) return;
    if (!type_into(window, {{"Shift_L", true},
                            {"Control_L", true},
                            {"a", true},
                            {"a", false},
                            {"Control_L", false},
                            {"Shift_L", false}}))
      return;
    steps_until([&] { return d.button_learn->IsEnabled(); });
    zvr_test::pump_events(100);
    shown = d.key_field->GetValue();
    text_width = d.key_field->GetTextExtent(shown).GetWidth();
    // The dark letters on the field, read back from the dialog's window.
    wxImage picture;
    if (zvr_test::capture_window(window, picture, why)) {
      const wxPoint at = d.key_field->GetScreenPosition() - d.GetScreenPosition();
      const wxSize size = d.key_field->GetSize();
      field_width = size.x;
      for (int x = std::max(0, at.x); x < std::min(picture.GetWidth(), at.x + size.x); ++x)
        for (int y = std::max(0, at.y + 3); y < std::min(picture.GetHeight(), at.y + size.y - 3); ++y) {
          const zvr_test::t_rgb p = zvr_test::pixel(picture, x, y);
          if (std::max({p[0], p[1], p[2]}) < 110) {
            if (ink_left < 0) ink_left = x - at.x;
            ink_right = x - at.x;
          }
        }
    }
    zvr_modal_answers::queue_result(wxID_NO);  // the edited map is not used
    press(*d.button_cancel);
  });
  if (HasFatalFailure()) return;
  ASSERT_TRUE(why.empty()) << why;
  EXPECT_EQ(shown.utf8_string(), "(shift+)(ctrl+)a");
  ASSERT_GE(ink_left, 0) << "no letters in the field";
  // Cut, the letters would end at the field's inner edges, short of the
  // text's own width.
  EXPECT_GE(ink_right - ink_left + 1, text_width - 4)
      << "letters from " << ink_left << " to " << ink_right << " of a field " << field_width << " wide";
}

}  // namespace
