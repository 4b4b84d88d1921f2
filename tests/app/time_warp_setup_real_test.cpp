// "Time Warp Setup" worked with the real pointer and keys: a warp speed the
// operator types is stored and comes first in the list the next time.
#include <gtest/gtest.h>

#include <wx/combobox.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "core/config.h"
#include "core/singleton.h"
#include "io/timer_dialogs.h"
#include "modal_steps.h"
#include "real_main_window.h"

namespace {

using zvr_test::click_on;
using zvr_test::mapped_top_level;
using zvr_test::operator_steps;
using zvr_test::x_window_titled;

class RealTimeWarpSetup : public zvr_test::real_main_window_test {};

TEST_F(RealTimeWarpSetup, ATypedWarpSpeedIsStoredAndListedFirstWhenTheDialogOpensAgain) {
  open_main_window({40, 40, 480, 320}, {});
  // A skip or fatal failure inside the helper only returns from the helper, so the test has to
  // stop itself here.
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  const auto define = [&] {
    wxCommandEvent command(wxEVT_MENU, zvr_menu_id::define_time_warp);
    session_->app().main_frame()->ProcessWindowEvent(command);
  };
  // Shared by both runs: each list of steps begins with `shown`, which looks the dialog up afresh,
  // so no later step uses the first dialog's pointer.
  zvr_dialog_timewarp* dialog = nullptr;
  const auto shown = [&] {
    dialog = mapped_top_level<zvr_dialog_timewarp>();
    return dialog != nullptr;
  };
  // Built before define(), because all_done() is checked as soon as that call returns: the steps
  // have to run while the command is being handled.
  const operator_steps typed({
      shown,
      [&] {
        return click_on(*dialog->speed_combo) &&
               keyboard_.send(x_window_titled(dialog->GetTitle().utf8_string()), zvr_test::typing("25"));
      },
      [&] {
        // OK is clicked only once the box reads "25"; earlier, a partly typed speed could be
        // taken.
        if (dialog->speed_combo->GetValue() != "25") return false;
        wxWindow* ok = dialog->FindWindow(wxID_OK);
        return ok && click_on(*ok);
      },
  });
  define();
  ASSERT_TRUE(typed.all_done()) << "stuck at step " << typed.failed_at();
  // The empty default makes a missing key fail the comparison.
  EXPECT_EQ(SingletonAccessor<zvr_config>()->get_string("/io/dialog_timewarp", "warpspeed", ""), "25");

  wxArrayString listed;
  const operator_steps reopened({
      shown,
      [&] {
        // Copied while the dialog is still open, for the checks after it closes.
        listed = dialog->speed_combo->GetStrings();
        wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
        return cancel && click_on(*cancel);
      },
  });
  define();
  ASSERT_TRUE(reopened.all_done()) << "stuck at step " << reopened.failed_at();
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[0], "25");
  EXPECT_EQ(listed[1], "10.0");
}

}  // namespace
