// The IO settings dialog in the running program: CTRL+1 opens it, a real key
// typed into it becomes a keyboard-device input that no other queued key
// receiver sees, and Cancel stores nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/toplevel.h>

#include "app/gl_canvas.h"
#include "core/config.h"
#include "core/singleton.h"
#include "io/io_keyboard.h"
#include "io/io_settings_dialog.h"
#include "real_main_window.h"
#include "test_environment.h"
#include "widgets/key_event.h"
#include "widgets/mutual_exclusive_eventreceiver.h"
#include "x11_windows.h"

namespace {

constexpr int k_window_x = 260;
constexpr int k_window_y = 170;

zvr_IOdialog* modal_settings_dialog() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<zvr_IOdialog*>(w); d && d->IsModal() && d->IsShownOnScreen()) return d;
  return nullptr;
}

// Runs `actions` once, as soon as the dialog is up, inside its modal loop.
class when_dialog_shown {
 public:
  explicit when_dialog_shown(std::function<void(zvr_IOdialog&)> actions) : actions_(std::move(actions)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      zvr_IOdialog* d = modal_settings_dialog();
      if (!d) return;
      timer_.Stop();
      actions_(*d);
    });
    timer_.Start(20);
  }

 private:
  std::function<void(zvr_IOdialog&)> actions_;
  wxTimer timer_;
};

unsigned long x_window_titled(const std::string& title) {
  for (const zvr_test::x_window& w : zvr_test::top_level_windows())
    if (w.title == title && w.viewable) return w.id;
  return 0;
}

class key_probe : public zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent> {
 public:
  key_probe() { mutual_receiver_register_for_receiving(); }
  int32_t receive(zvr_wxkeyevent&) override {
    ++received;
    return 1;
  }
  int received = 0;
};

std::map<std::string, std::string> attributes_of(const TiXmlElement& e, const std::string& path = "/") {
  std::map<std::string, std::string> out;
  for (const TiXmlAttribute* a = e.FirstAttribute(); a; a = a->Next()) out[path + a->Name()] = a->Value();
  for (const TiXmlElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement())
    for (const auto& kv : attributes_of(*c, path + c->Value() + "/")) out.insert(kv);
  return out;
}

using RealIoSettings = zvr_test::real_main_window_test;

TEST_F(RealIoSettings, CtrlOneOpensTheDialogWhoseKeysFeedTheKeyboardAndCancelStoresNothing) {
  open_main_window({k_window_x, k_window_y, 800, 520}, {{"/io/dialogsettings/", "lastopen", "2"}});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(g_iokeyboard, nullptr);
  ASSERT_TRUE(frame());
  key_probe behind;
  std::map<std::string, std::string> before;
  {
    SingletonAccessor<zvr_config> cfg;
    before = attributes_of(*cfg->RootElement());
  }

  bool shown = false;
  wxString title;
  int device = -2;
  bool key_in = false;
  int behind_during = -1;
  const when_dialog_shown operator_actions([&](zvr_IOdialog& d) {
    shown = true;
    title = d.GetTitle();
    device = d.device_choice->GetSelection();
    const unsigned long window = x_window_titled("Midi,Keyboard,DMX");
    d.device_choice->SetFocus();
    zvr_test::pump_events(50);
    const int behind_before = behind.received;
    const bool sent = window && keyboard_.send(window, {{"a", true}, {"a", false}});
    if (sent) key_in = zvr_test::pump_until([] { return g_iokeyboard->queued_count(0, 97) > 0; }, 3000);
    behind_during = behind.received - behind_before;
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(d.button_cancel);
    d.button_cancel->GetEventHandler()->ProcessEvent(cancel);
  });
  canvas_->SetFocus();
  zvr_test::pump_events(50);
  ASSERT_TRUE(chord({"Control_L", "1"}, [&] { return shown && !modal_settings_dialog(); }));
  EXPECT_EQ(title, "Midi,Keyboard,DMX");
  EXPECT_EQ(device, zvr_iodialog_device::keyboard);
  EXPECT_TRUE(key_in) << "the key typed into the dialog reached the keyboard device";
  EXPECT_EQ(behind_during, 0) << "no queued receiver behind the dialog saw it";

  // Cancel wrote neither the position nor a setting.
  SingletonAccessor<zvr_config> cfg;
  const std::map<std::string, std::string> after = attributes_of(*cfg->RootElement());
  for (const auto& [key, value] : before) {
    if (key.rfind("/io/dialogsettings/", 0) == 0) continue;  // the editor's own memory
    const auto now = after.find(key);
    EXPECT_TRUE(now != after.end() && now->second == value) << key;
  }
  EXPECT_EQ(after.count("/dialogIO/posx"), before.count("/dialogIO/posx"));
}

}  // namespace
