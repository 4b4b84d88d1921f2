/*
 * Checks how the time warp dialog and the date or time question move values between their
 * controls, the stored settings and the caller. A form hook plays the user: it gets the open
 * dialog, reads or changes its controls, and a result queued beforehand closes it with OK or
 * Cancel. The tests then read the settings or the caller's variable, and one goes on to start a
 * warp from what was stored. Hooks and queued answers are global, so the hook and the result must
 * be in place before the dialog is opened.
 */
#include <gtest/gtest.h>

#include <wx/calctrl.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/generic/calctrlg.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include "core/modal_answers.h"
#include "io/time_warp_commands.h"
#include "io/timer_dialogs.h"
#include "test_environment.h"
#include "timer_test_support.h"

using namespace zvr_iotest;

namespace {

// The hooks capture local variables of their test by reference. TearDown removes them so that no
// later dialog calls a hook whose variables are gone, and answers left over from one test do not
// close a dialog of the next.
class TimerDialogs : public timer_fixture {
 protected:
  void SetUp() override {
    timer_fixture::SetUp();
    zvr_modal_answers::clear();
  }
  void TearDown() override {
    zvr_dialog_timewarp::form_hook() = nullptr;
    zvr_getdateortimefromuser::form_hook() = nullptr;
    zvr_modal_answers::clear();
    timer_fixture::TearDown();
  }
  wxString setting(const char* key) { return cfg->get_string("/io/dialog_timewarp", key, "<none>"); }
};

TEST_F(TimerDialogs, FillShowsStoredTextsAmongTheItems) {
  ZVR_REQUIRE_DISPLAY();
  cfg->set_int("/io/dialog_timewarp", "starttimetype", 1);
  cfg->set_string("/io/dialog_timewarp", "warpspeed", "25.0");
  cfg->set_string("/io/dialog_timewarp", "stepcount", "100");
  cfg->set_int("/io/dialog_timewarp", "steptype", 2);
  cfg->set_string("/io/dialog_timewarp", "starttime", "06:30:00");
  const wxString day = wxString::Format("%lld", static_cast<long long>(local_ms(2045, 7, 4) / 1000));
  cfg->set_string("/io/dialog_timewarp", "startdate", day);
  zvr_dialog_timewarp dialog(nullptr, "Time Warp Setup");
  EXPECT_EQ(dialog.GetTitle(), "Time Warp Setup");
  // Counted before filling, so the five items below prove that exactly one was added.
  ASSERT_EQ(dialog.speed_combo->GetCount(), 4u);
  fill_time_warp_dialog(dialog);
  ASSERT_EQ(dialog.speed_combo->GetCount(), 5u);
  EXPECT_EQ(dialog.speed_combo->GetString(0), "25.0") << "a text that is no item comes first";
  EXPECT_EQ(dialog.speed_combo->GetString(1), "10.0");
  EXPECT_EQ(dialog.speed_combo->GetSelection(), 0);
  EXPECT_EQ(dialog.run_length_combo->GetCount(), 5u);  // "100" is an item already
  EXPECT_EQ(dialog.run_length_combo->GetSelection(), 1);
  EXPECT_EQ(dialog.run_unit_choice->GetSelection(), 2);
  EXPECT_EQ(dialog.start_time_type->GetSelection(), 1);
  EXPECT_EQ(dialog.time_field->GetValue(), "06:30:00");
  EXPECT_EQ(dialog.calendar->GetDate().Format("%Y-%m-%d"), "2045-07-04");

  // The stored text differs from the second item only in letter case. It selects that item, and
  // the list stays at four.
  cfg->set_string("/io/dialog_timewarp", "warpspeed", "60.0 (1SEC ~ 1MIN)");
  zvr_dialog_timewarp again(nullptr, "Time Warp Setup");
  fill_time_warp_dialog(again);
  EXPECT_EQ(again.speed_combo->GetCount(), 4u) << "an item in other letter case is that item";
  EXPECT_EQ(again.speed_combo->GetSelection(), 1);
}

TEST_F(TimerDialogs, OkStoresWhatTheDialogShowsAndTheWarpRunsFromIt) {
  ZVR_REQUIRE_DISPLAY();
  zvr_dialog_timewarp::form_hook() = [](zvr_dialog_timewarp& d) {
    d.start_time_type->SetSelection(1);
    d.speed_combo->SetSelection(1);  // "60.0 (1sec ~ 1min)"
    // 250 is typed in rather than picked, so OK has to store the text of the box and not the index
    // of an item.
    d.run_length_combo->SetValue("250");
    d.run_unit_choice->SetSelection(1);
    d.time_field->SetValue("21:15:00");
    d.calendar->SetDate(wxDateTime(1, wxDateTime::Jul, 2040));
  };
  zvr_modal_answers::queue_result(wxID_OK);
  ASSERT_TRUE(zvr_define_time_warp(nullptr));
  EXPECT_EQ(setting("starttimetype"), "1");
  EXPECT_EQ(setting("warpspeed"), "60.0 (1sec ~ 1min)");
  EXPECT_EQ(setting("stepcount"), "250");
  EXPECT_EQ(setting("steptype"), "1");
  EXPECT_EQ(setting("starttime"), "21:15:00");
  // Past 2038: the seconds of that midnight, not -1.
  EXPECT_EQ(setting("startdate"), wxString::Format("%lld", static_cast<long long>(local_ms(2040, 7, 1) / 1000)));

  // Reads the settings just stored, which ties the dialog's formats to those the warp can parse.
  // 21:15:00 on 1 July 2040 becomes a start one second earlier, at 21:14:59.
  ASSERT_TRUE(zvr_iotimer::start_warp());
  EXPECT_EQ(zvr_iotimer::warp_speed, 60.0);
  EXPECT_EQ(zvr_iotimer::warp_count, 250);
  EXPECT_EQ(millis_of(zvr_iotimer::warp_start), local_ms(2040, 7, 1, 21, 14, 59));
}

TEST_F(TimerDialogs, NowDisablesTheDateControlsYetOkStoresThem) {
  ZVR_REQUIRE_DISPLAY();
  bool calendar_enabled = true, time_enabled = true;
  zvr_dialog_timewarp::form_hook() = [&](zvr_dialog_timewarp& d) {
    calendar_enabled = d.calendar->IsEnabled();
    time_enabled = d.time_field->IsEnabled();
    // Disabled controls refuse the user but still take values from code, so the test can tell that
    // OK stores them even for a "Now" start.
    d.time_field->SetValue("01:02:03");
    d.calendar->SetDate(wxDateTime(31, wxDateTime::Dec, 1969));
  };
  zvr_modal_answers::queue_result(wxID_OK);
  ASSERT_TRUE(zvr_define_time_warp(nullptr));
  EXPECT_FALSE(calendar_enabled);
  EXPECT_FALSE(time_enabled);
  EXPECT_EQ(setting("starttimetype"), "0");
  EXPECT_EQ(setting("starttime"), "01:02:03");
  EXPECT_EQ(setting("startdate"), "-1");  // before 1970

  // Choosing "Date" enables them.
  zvr_dialog_timewarp dialog(nullptr, "");
  dialog.start_time_type->SetSelection(1);
  wxCommandEvent event(wxEVT_RADIOBOX, dialog.start_time_type->GetId());
  // Selecting by code sends no radio box event, so the handler is called by hand; without this
  // call the two controls would stay disabled.
  dialog.on_start_time_type(event);
  EXPECT_TRUE(dialog.calendar->IsEnabled());
  EXPECT_TRUE(dialog.time_field->IsEnabled());
}

TEST_F(TimerDialogs, CancelStoresNothing) {
  ZVR_REQUIRE_DISPLAY();
  cfg->set_string("/io/dialog_timewarp", "warpspeed", "25.0");
  cfg->set_string("/io/dialog_timewarp", "stepcount", "20");
  zvr_dialog_timewarp::form_hook() = [](zvr_dialog_timewarp& d) {
    d.speed_combo->SetValue("99");
    d.run_length_combo->SetValue("250");
  };
  zvr_modal_answers::queue_result(wxID_CANCEL);
  EXPECT_FALSE(zvr_define_time_warp(nullptr));
  EXPECT_EQ(setting("warpspeed"), "25.0");
  EXPECT_EQ(setting("stepcount"), "20");
}

TEST_F(TimerDialogs, DateOrTimeDialogDisablesTheFieldItDoesNotAsk) {
  ZVR_REQUIRE_DISPLAY();
  bool picker_enabled = true, field_enabled = true;
  wxString shown, title;
  // One hook serves all the questions below. It fills in both the time and the date each time, so
  // the test sees that only the value asked for reaches the caller.
  zvr_getdateortimefromuser::form_hook() = [&](zvr_getdateortimefromuser& d) {
    picker_enabled = d.date_picker->IsEnabled();
    field_enabled = d.time_field->IsEnabled();
    shown = d.time_field->GetValue();
    title = d.GetTitle();
    d.time_field->SetValue("1:30");
    d.date_picker->SetValue(wxDateTime(9, wxDateTime::Sep, 2041));
  };

  // 3723 seconds are 1 hour, 2 minutes and 3 seconds, shown as 01:02:03. The answer "1:30" is read
  // as 1 hour 30 minutes, not as minutes and seconds, and gives 5400 * 1000 ms.
  int64_t millis = 3723000;
  zvr_modal_answers::queue_result(wxID_OK);
  ASSERT_TRUE(ask_time_from_user(nullptr, millis));
  EXPECT_FALSE(picker_enabled);
  EXPECT_TRUE(field_enabled);
  EXPECT_EQ(shown, "01:02:03");
  EXPECT_EQ(title, "Enter time as hh:mm:ss");
  EXPECT_EQ(millis, 5400000);  // hours:minutes, seconds missing

  wxDateTime date(1, wxDateTime::Jan, 2030);
  zvr_modal_answers::queue_result(wxID_OK);
  ASSERT_TRUE(ask_date_from_user(nullptr, date));
  EXPECT_TRUE(picker_enabled);
  EXPECT_FALSE(field_enabled);
  EXPECT_EQ(title, "Enter date");
  EXPECT_EQ(date.Format("%Y-%m-%d"), "2041-09-09");

  // Cancel leaves both as they were.
  zvr_modal_answers::queue_result(wxID_CANCEL);
  EXPECT_FALSE(ask_time_from_user(nullptr, millis));
  EXPECT_EQ(millis, 5400000);
}

}  // namespace
