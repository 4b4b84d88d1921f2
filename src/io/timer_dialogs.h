#pragma once
#include <cstdint>
#include <functional>

#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/string.h>

class wxButton;
class wxChoice;
class wxComboBox;
class wxCommandEvent;
class wxDatePickerCtrl;
class wxGenericCalendarCtrl;
class wxRadioBox;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

// "Time Warp Setup": where a time warp's clock starts, how fast it runs and
// how long. It starts nothing; "Run Time Warp" reads what it stored under
// "/io/dialog_timewarp". Main thread.
class zvr_dialog_timewarp : public wxDialog {
 public:
  zvr_dialog_timewarp(wxWindow* parent, const wxString& title);
  ~zvr_dialog_timewarp() override;

  // The calendar and the time field are enabled only while "Date" is chosen.
  virtual void on_start_time_type(wxCommandEvent& event);
  // A queued modal answer is returned without showing the dialog, after the
  // test's form hook (if any) has filled the controls.
  int ShowModal() override;

  // Test seam: fills the controls ahead of a queued answer. Main thread.
  static std::function<void(zvr_dialog_timewarp&)>& form_hook();

  wxStaticBox* run_box = nullptr;
  wxStaticBox* start_box = nullptr;
  wxRadioBox* start_time_type = nullptr;  // 0 "Now", 1 "Date"
  wxGenericCalendarCtrl* calendar = nullptr;
  wxTextCtrl* time_field = nullptr;
  wxStaticText* speed_label = nullptr;
  wxComboBox* speed_combo = nullptr;
  wxStaticText* run_label = nullptr;
  wxComboBox* run_length_combo = nullptr;
  wxChoice* run_unit_choice = nullptr;  // t_warp_steptype
  wxButton* ok_button = nullptr;
  wxButton* cancel_button = nullptr;

 private:
  wxDECLARE_EVENT_TABLE();
};

// Asks for one date or one time of day; the caller sets, enables and reads
// the two fields. Main thread.
class zvr_getdateortimefromuser : public wxDialog {
 public:
  zvr_getdateortimefromuser(wxWindow* parent, const wxString& title);
  ~zvr_getdateortimefromuser() override;

  // As zvr_dialog_timewarp::ShowModal.
  int ShowModal() override;
  static std::function<void(zvr_getdateortimefromuser&)>& form_hook();

  wxStaticBox* group_box = nullptr;
  wxDatePickerCtrl* date_picker = nullptr;
  wxTextCtrl* time_field = nullptr;
  wxButton* ok_button = nullptr;
  wxButton* cancel_button = nullptr;
};

// The Time Warp Setup dialog's controls from "/io/dialog_timewarp", and back.
void fill_time_warp_dialog(zvr_dialog_timewarp& dialog);
void store_time_warp_dialog(const zvr_dialog_timewarp& dialog);

// The calendar day as "startdate" stores it: seconds since 1970 of its local
// midnight, 64-bit so days after 2038 keep their date; -1 for a day before 1970.
int64_t start_date_seconds(const wxDateTime& day);
// The calendar day holding the second since 1970 (local time); invalid when none.
wxDateTime calendar_day_of(int64_t seconds);

// A playlist cell's date: the dialog titled "Enter date" with its time field
// disabled. True on OK, with date set to the chosen day.
bool ask_date_from_user(wxWindow* parent, wxDateTime& date);
// A playlist cell's time: "Enter time as hh:mm:ss" with the date picker
// disabled, showing millis as "%H:%M:%S". True on OK, with millis read from
// the field (missing fields 0).
bool ask_time_from_user(wxWindow* parent, int64_t& millis);
