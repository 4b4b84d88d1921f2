// The settings menu's dialogs in the running program: each command opens
// its dialog (answered through the queued answers), the dialogs that pause
// the frame work do so only while they are open, Stability's OK reaches the
// frame clock's rate and config.xml, and "do!" moves the output window.
#include <gtest/gtest.h>

#include <string>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/event.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/output_window.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/show_framerate.h"
#include "core/singleton.h"
#include "io/io_timer.h"
#include "io/timer_dialogs.h"
#include "test_environment.h"
#include "ui/filecache_dialog.h"
#include "ui/media_settings_dialog.h"
#include "ui/stability_dialog.h"
#include "ui/windows_settings_dialog.h"

namespace {

using zvr_test::app_session;
using zvr_test::pump_until;

class SettingsMenu : public zvr_test::app_session_test {
 protected:
  void TearDown() override {
    zvr_settings_dialog::form_hook() = nullptr;
    app_session_test::TearDown();
  }
};

TEST_F(SettingsMenu, EachCommandOpensItsDialogAndOnlyThoseThatPauseTheShowDoSo) {
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  struct {
    int id;
    const char* title;
    bool pauses;
  } commands[] = {
      {zvr_menu_id::settings_stability, "Stability and Performance", false},
      {zvr_menu_id::settings_media, "Media Settings", true},
      {zvr_menu_id::settings_windows, "Windows Startup Misc", true},
      {zvr_menu_id::settings_filecache, "Cache and File Settings", false},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.title);
    wxString title;
    bool paused = !c.pauses;
    zvr_modal_answers::queue_result(wxID_CANCEL);
    zvr_settings_dialog::form_hook() = [&](wxDialog& d) {
      title = d.GetTitle();
      paused = zvr_modal_ui_open.load();
    };
    wxCommandEvent command(wxEVT_MENU, c.id);
    s.app().main_frame()->ProcessWindowEvent(command);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(paused, c.pauses);
    EXPECT_FALSE(zvr_modal_ui_open.load());
    EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  }
  zvr_settings_dialog::form_hook() = nullptr;
  s.close();
}

TEST_F(SettingsMenu, StabilityOkChangesTheFrameRateAtOnceAndInConfigXml) {
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  EXPECT_EQ(configured_framerate(), 25);
  zvr_modal_answers::queue_result(wxID_OK);
  zvr_settings_dialog::form_hook() = [](wxDialog& d) {
    dynamic_cast<zvr_dialogperfstab&>(d).framerate_slider->SetValue(50);
  };
  wxCommandEvent command(wxEVT_MENU, zvr_menu_id::settings_stability);
  s.app().main_frame()->ProcessWindowEvent(command);
  EXPECT_EQ(configured_framerate(), 50) << "the frame clock reads this at its next poll";
  zvr_settings_dialog::form_hook() = nullptr;
  s.close();
  EXPECT_EQ(zvr_test::saved_setting("/performance/", "framerate"), "50");
}

TEST_F(SettingsMenu, DoMovesTheOutputWindowAtOnceAndNeitherCancelNorClosingStoresItsPlace) {
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  zvrSlaveframe* output = s.app().output_frame();
  ASSERT_NE(output, nullptr);
  zvr_modal_answers::queue_result(wxID_CANCEL);
  zvr_settings_dialog::form_hook() = [](wxDialog& dialog) {
    auto& d = dynamic_cast<zvr_dialogwindows&>(dialog);
    d.output_x->SetValue(321);
    d.output_y->SetValue(123);
    d.output_width->SetValue(320);
    d.output_height->SetValue(180);
    wxCommandEvent click(wxEVT_BUTTON, d.move_button->GetId());
    d.move_button->GetEventHandler()->ProcessEvent(click);
  };
  wxCommandEvent command(wxEVT_MENU, zvr_menu_id::settings_windows);
  s.app().main_frame()->ProcessWindowEvent(command);
  zvr_settings_dialog::form_hook() = nullptr;
  EXPECT_TRUE(pump_until([&] { return output->GetClientSize() == wxSize(320, 180); }));
  EXPECT_EQ(output->GetPosition(), wxPoint(321, 123));
  {
    SingletonAccessor<zvr_config> cfg;
    EXPECT_NE(cfg->get_int("/windows/out/", "posX", 50), 321) << "Cancel stores nothing";
  }
  s.close();
  EXPECT_NE(zvr_test::saved_setting("/windows/out/", "posX"), "321") << "the specified place is the settings' alone";
}

// OK with a changed setting that counts only from the next start asks to
// restart; Yes closes the program as the close command does (its shut-down
// question, answered No here, keeps it running).
TEST_F(SettingsMenu, AChangedRestartSettingAsksAndYesClosesTheProgram) {
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  const auto run = [&](int layers) {
    zvr_settings_dialog::form_hook() = [layers](wxDialog& dialog) {
      dynamic_cast<zvr_dialogwindows&>(dialog).layers_per_track->SetValue(layers);
    };
    wxCommandEvent command(wxEVT_MENU, zvr_menu_id::settings_windows);
    s.app().main_frame()->ProcessWindowEvent(command);
    zvr_settings_dialog::form_hook() = nullptr;
  };
  zvr_modal_answers::queue_result(wxID_OK);
  run(8);  // as it was: nothing to restart for
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  zvr_modal_answers::queue_result(wxID_OK);   // the dialog
  zvr_modal_answers::queue_result(wxID_YES);  // "Please restart"
  zvr_modal_answers::queue_result(wxID_NO);   // "Do you want to shut down ?"
  run(12);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "no restart question, or no close";
  EXPECT_FALSE(zvr_shutting_down.load());
  zvr_modal_answers::clear();
  s.close();
}

// The playlist menu's time warp: set up for a date and a time of day, the
// run starts the device clock one second before it, and the next run ends it.
TEST_F(SettingsMenu, ATimeWarpSetUpFor2030StartsOneSecondBeforeEightAndTheNextRunEndsIt) {
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  const auto menu = [&](int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    s.app().main_frame()->ProcessWindowEvent(command);
  };
  zvr_modal_answers::queue_result(wxID_OK);
  zvr_dialog_timewarp::form_hook() = [](zvr_dialog_timewarp& d) {
    d.start_time_type->SetSelection(1);
    d.calendar->SetDate(wxDateTime(1, wxDateTime::Jan, 2030));
    d.time_field->SetValue("08:00:00");
    d.run_length_combo->SetValue("100");
  };
  menu(zvr_menu_id::define_time_warp);
  zvr_dialog_timewarp::form_hook() = nullptr;
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);

  menu(zvr_menu_id::run_time_warp);
  ASSERT_TRUE(zvr_iotimer::warp_running());
  EXPECT_EQ(zvr_iotimer::warp_start.Format("%Y-%m-%d %H:%M:%S"), "2030-01-01 07:59:59");
  menu(zvr_menu_id::run_time_warp);
  EXPECT_FALSE(zvr_iotimer::warp_running());
  s.close();
}

}  // namespace
