// The "Set password" prompt worked with the real pointer and keys: what the
// operator types into it is the whole password, its prefilled text never a part.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "core/modal_answers.h"
#include "modal_steps.h"
#include "real_main_window.h"
#include "ui/settings_password.h"
#include "ui/stability_dialog.h"

namespace {

using zvr_test::click_on;
using zvr_test::operator_steps;
using zvr_test::shown_top_level;
using zvr_test::x_window_titled;

class RealPasswordPrompt : public zvr_test::real_main_window_test {
 protected:
  void TearDown() override {
    zvr_modal_answers::clear();
    remove_settings_password();
    real_main_window_test::TearDown();
  }
  // The Stability dialog shown on the page of "Set password", then that
  // button clicked; `more` follow.
  static std::vector<std::function<bool()>> set_password_steps(zvr_dialogperfstab*& dialog,
                                                              std::vector<std::function<bool()>> more) {
    std::vector<std::function<bool()>> steps = {
        [&dialog] {
          dialog = shown_top_level<zvr_dialogperfstab>();
          if (!dialog || !x_window_titled(dialog->GetTitle().utf8_string())) return false;
          for (wxWindow* w = dialog->password_button; w; w = w->GetParent())
            if (auto* book = dynamic_cast<wxNotebook*>(w->GetParent())) book->SetSelection(book->FindPage(w));
          return true;
        },
        [&dialog] { return dialog->password_button->IsShownOnScreen() && click_on(*dialog->password_button); },
    };
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
  }
};

TEST_F(RealPasswordPrompt, ClickingIntoThePrefilledFieldAndTypingStoresJustWhatWasTyped) {
  remove_settings_password();
  open_main_window({40, 40, 480, 320}, {});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  zvr_dialogperfstab* dialog = nullptr;
  zvr_password_prompt* prompt = nullptr;
  // "Curtain7Up", capitals with Shift.
  std::vector<std::pair<std::string, bool>> keys = {{"Shift_L", true}, {"c", true}, {"c", false}, {"Shift_L", false}};
  for (const char* k : {"u", "r", "t", "a", "i", "n", "7"}) {
    keys.push_back({k, true});
    keys.push_back({k, false});
  }
  for (const auto& k : std::vector<std::pair<std::string, bool>>{
           {"Shift_L", true}, {"u", true}, {"u", false}, {"Shift_L", false}, {"p", true}, {"p", false}})
    keys.push_back(k);
  wxString typed;
  const operator_steps steps(set_password_steps(dialog, {
      [&] {
        prompt = shown_top_level<zvr_password_prompt>();
        const unsigned long window = prompt ? x_window_titled(prompt->GetTitle().utf8_string()) : 0;
        return window && click_on(*prompt->entry) && keyboard_.send(window, keys);
      },
      [&] {
        if (prompt->entry->GetValue().length() < 10) return false;
        typed = prompt->entry->GetValue();
        zvr_modal_answers::queue_result(wxID_OK);  // the message that tells the result
        wxWindow* ok = prompt->FindWindow(wxID_OK);
        return ok && click_on(*ok);
      },
      [&] {
        if (shown_top_level<zvr_password_prompt>() || zvr_modal_answers::pending_results() != 0) return false;
        wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
        return cancel && click_on(*cancel);
      },
  }));
  wxCommandEvent command(wxEVT_MENU, zvr_menu_id::settings_stability);
  session_->app().main_frame()->ProcessWindowEvent(command);
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at();
  EXPECT_EQ(typed, "Curtain7Up");
  EXPECT_TRUE(settings_password_matches("Curtain7Up"));
  EXPECT_FALSE(settings_password_matches("kqzCurtain7Up"));
}

// The prompt opens with the keyboard's focus in its field: keys typed at
// once, with no click into it, are the password, and Return takes it.
TEST_F(RealPasswordPrompt, KeysTypedAsThePromptOpensGoIntoItsField) {
  remove_settings_password();
  open_main_window({40, 40, 480, 320}, {});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  zvr_dialogperfstab* dialog = nullptr;
  zvr_password_prompt* prompt = nullptr;
  wxString typed;
  const operator_steps steps(set_password_steps(dialog, {
      [&] {
        prompt = shown_top_level<zvr_password_prompt>();
        const unsigned long window = prompt ? x_window_titled(prompt->GetTitle().utf8_string()) : 0;
        // Keys to whichever window has the X focus, as a keyboard gives them.
        if (!window || !zvr_test::xdotool({"key", "s", "e", "c", "r", "e", "t", "9", "Return"})) return false;
        typed = prompt->entry->GetValue();
        zvr_modal_answers::queue_result(wxID_OK);  // the message that tells the result
        return true;
      },
      [&] {
        if (shown_top_level<zvr_password_prompt>()) {
          typed = prompt->entry->GetValue();
          return false;
        }
        if (zvr_modal_answers::pending_results() != 0) return false;
        wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
        return cancel && click_on(*cancel);
      },
  }));
  wxCommandEvent command(wxEVT_MENU, zvr_menu_id::settings_stability);
  session_->app().main_frame()->ProcessWindowEvent(command);
  ASSERT_TRUE(steps.all_done()) << "stuck at step " << steps.failed_at() << ", the field holds \"" << typed << "\"";
  EXPECT_TRUE(settings_password_matches("secret9"));
}

}  // namespace
