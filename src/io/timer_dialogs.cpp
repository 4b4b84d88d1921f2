/*
 * Builds two dialogs, one for the time-warp settings and one for entering a date or a time, and
 * moves values between their controls and the program. The warp dialog is filled from one
 * configuration section and written back to it, with the start day kept as seconds of its local
 * midnight. The other dialog serves two questions by disabling the field that is not asked for.
 * Both can take a prepared answer in place of being shown, after a hook has had the chance to fill
 * in the form.
 */
#include "io/timer_dialogs.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/config.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "core/time_format.h"
#include "io/io_timer_calendar.h"

namespace {

constexpr const char* warp_section = "/io/dialog_timewarp";

// Shows the text among the box's items (compared without regard to case),
// inserting it as the first item when it is none of them.
void show_in_combo(wxComboBox& box, const wxString& text) {
  int index = box.FindString(text, false);
  // A stored "120.0" is not in the speed list, so it becomes the first item and is selected; a
  // text already listed is only selected.
  if (index == wxNOT_FOUND) index = box.Insert(text, 0);
  box.SetSelection(index);
}

}  // namespace

// ---- Time Warp Setup ----

wxBEGIN_EVENT_TABLE(zvr_dialog_timewarp, wxDialog)
  EVT_RADIOBOX(wxID_ANY, zvr_dialog_timewarp::on_start_time_type)
wxEND_EVENT_TABLE()

zvr_dialog_timewarp::zvr_dialog_timewarp(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  run_box = new wxStaticBox(this, wxID_ANY, wxGetTranslation("Run behaviour"));
  start_box = new wxStaticBox(this, wxID_ANY, wxGetTranslation("Start time"));

  // The position is what gets stored as "starttimetype", and on_start_time_type() tests for 1, so
  // the order must stay.
  const wxString start_kinds[] = {wxGetTranslation("Now"), wxGetTranslation("Date")};
  start_time_type = new wxRadioBox(start_box, wxID_ANY, wxGetTranslation("Start time type"), wxDefaultPosition,
                                   wxDefaultSize, 2, start_kinds, 1, wxRA_SPECIFY_COLS);
  start_time_type->SetSelection(0);
  calendar = new wxGenericCalendarCtrl(start_box, wxID_ANY, wxDateTime::Today(), wxDefaultPosition, wxDefaultSize,
                                       wxCAL_SHOW_HOLIDAYS, "CalendarCtrl");
  time_field = new wxTextCtrl(start_box, wxID_ANY, "00:00:00");
  time_field->SetToolTip(wxGetTranslation("Enter time here, format 'hh:mm:ss'"));

  speed_label = new wxStaticText(run_box, wxID_ANY, wxGetTranslation("Warp speed factor"));
  // The chosen text is stored whole, with its note in brackets, so readers of "warpspeed" must
  // cope with "60.0 (1sec ~ 1min)".
  const wxString speeds[] = {"10.0", wxGetTranslation("60.0 (1sec ~ 1min)"), wxGetTranslation("3600.0 (1sec ~ 1hr)"),
                             wxGetTranslation("86400.0 (1sec ~ 1d)")};
  speed_combo = new wxComboBox(run_box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 4, speeds,
                               wxCB_DROPDOWN);
  speed_combo->SetSelection(0);
  speed_combo->SetToolTip(
      wxGetTranslation("The runtime will speed up by this factor\nto allow testing of long playlists in short time"));
  run_label = new wxStaticText(run_box, wxID_ANY, wxGetTranslation("Run for .."));
  const wxString lengths[] = {"10", "100", "1000", "10000", "100000"};
  run_length_combo = new wxComboBox(run_box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 5, lengths,
                                    wxCB_DROPDOWN);
  run_length_combo->SetSelection(0);
  // Stored by position as "steptype", 0 to 2; a new order would change the meaning of saved
  // settings, and a fourth entry needs the range check in fill_time_warp_dialog() widened.
  const wxString units[] = {wxGetTranslation("Events triggered"), wxGetTranslation("Seconds real"),
                            wxGetTranslation("Seconds simulated")};
  run_unit_choice = new wxChoice(run_box, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, units);
  run_unit_choice->SetSelection(0);

  ok_button = new wxButton(this, wxID_OK);
  cancel_button = new wxButton(this, wxID_CANCEL);
  // Return in the time field ends the dialog as OK does.
  ok_button->SetDefault();

  auto* start_column = new wxStaticBoxSizer(start_box, wxVERTICAL);
  start_column->Add(start_time_type, 0, 0, 0);
  start_column->Add(calendar, 1, wxALL | wxEXPAND, 5);
  start_column->Add(time_field, 0, wxALL | wxEXPAND, 5);
  // An empty spacer that keeps the column at least 180 pixels wide.
  start_column->Add(180, 5, 0, 0, 0);

  auto* run_column = new wxStaticBoxSizer(run_box, wxVERTICAL);
  run_column->Add(speed_label, 0, wxALL, 5);
  run_column->Add(speed_combo, 0, wxALL | wxEXPAND, 5);
  run_column->Add(run_label, 0, wxALL, 5);
  run_column->Add(run_length_combo, 0, wxALL | wxEXPAND, 5);
  run_column->Add(run_unit_choice, 0, wxALL | wxEXPAND, 5);

  auto* boxes = new wxBoxSizer(wxHORIZONTAL);
  boxes->Add(start_column, 1, wxALL | wxEXPAND, 5);
  boxes->Add(run_column, 1, wxALL | wxEXPAND, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(ok_button, 0, wxALL, 5);
  buttons->Add(cancel_button, 0, wxALL, 5);

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(boxes, 1, wxEXPAND, 0);
  column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 0);
  SetSizer(column);
  column->Fit(this);

  // Replaces the title passed to the constructor. ShowModal() hands this one to the prepared
  // answers.
  SetTitle(wxGetTranslation("Time Warp Setup"));
}

zvr_dialog_timewarp::~zvr_dialog_timewarp() = default;

// Leaves the calendar and the time field usable only when "Date" is chosen. The event is not read,
// so other code can call this with any command event after changing the selection.
void zvr_dialog_timewarp::on_start_time_type(wxCommandEvent&) {
  const bool by_date = start_time_type->GetSelection() == 1;
  calendar->Enable(by_date);
  time_field->Enable(by_date);
}

// One hook for all dialogs of this class, made on first use and returned by reference so that
// callers can set or clear it. It stays set until someone replaces it.
std::function<void(zvr_dialog_timewarp&)>& zvr_dialog_timewarp::form_hook() {
  static std::function<void(zvr_dialog_timewarp&)> hook;
  return hook;
}

// Without a prepared answer this is the ordinary modal dialog. With one, no window appears: the
// hook may fill in the controls as a user would, and the answer is returned, so callers read the
// form the same way in both cases.
int zvr_dialog_timewarp::ShowModal() {
  int answer = 0;
  if (!zvr_modal_answers::take_result(answer, wxID_CANCEL, GetTitle())) return wxDialog::ShowModal();
  if (form_hook()) form_hook()(*this);
  return answer;
}

// Gives the local midnight of the day in seconds, or -1 for an invalid day, one that cannot be
// converted or one whose midnight lies before 1970.
int64_t start_date_seconds(const wxDateTime& day) {
  if (!day.IsValid()) return -1;
  // The day as the calendar shows it: the toolkit's own value of a day past
  // 2038 ignores daylight saving and can lie an hour off local midnight.
  int64_t midnight = 0;
  // The toolkit counts months from 0 and the conversion from 1. The result is in milliseconds:
  // 86400000 becomes 86400.
  if (!local_midnight_of_date(day.GetYear(), day.GetMonth() + 1, day.GetDay(), midnight) || midnight < 0) return -1;
  return midnight / 1000;
}

// The way back from start_date_seconds(): the month goes from 1-based to 0-based, so 12 becomes
// December's 11. A time that cannot be converted gives an invalid date, which callers must test
// for.
wxDateTime calendar_day_of(int64_t seconds) {
  t_local_time local;
  if (!local_time_of(seconds * 1000, local)) return wxDateTime();
  return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(local.day), static_cast<wxDateTime::Month>(local.month - 1),
                    local.year);
}

// Sets the controls without sending events, so the caller must run on_start_time_type() afterwards
// for the date fields to be enabled or disabled to match.
void fill_time_warp_dialog(zvr_dialog_timewarp& dialog) {
  SingletonAccessor<zvr_config> cfg;
  dialog.start_time_type->SetSelection(cfg->get_int(warp_section, "starttimetype", 0) == 1 ? 1 : 0);
  show_in_combo(*dialog.speed_combo, cfg->get_string(warp_section, "warpspeed", "10.0"));
  show_in_combo(*dialog.run_length_combo, cfg->get_string(warp_section, "stepcount", "10"));
  const int steptype = cfg->get_int(warp_section, "steptype", 0);
  // A stored value outside the list, such as 7, falls back to the first unit, as selecting a
  // missing position is not allowed.
  dialog.run_unit_choice->SetSelection(steptype >= 0 && steptype <= 2 ? steptype : 0);
  dialog.time_field->SetValue(cfg->get_string(warp_section, "starttime", "00:00:00"));
  const wxString today = wxString::Format("%lld", static_cast<long long>(millis_of(wxDateTime::Now()) / 1000));
  long long seconds = -1;
  // Text that is no number, or the -1 stored for an unusable day, leaves the calendar on the day
  // it already shows.
  if (cfg->get_string(warp_section, "startdate", today.utf8_str()).ToLongLong(&seconds, 10) && seconds != -1)
    if (const wxDateTime day = calendar_day_of(seconds); day.IsValid()) dialog.calendar->SetDate(day);
}

// Writes what the controls hold without checking it: the speed, the count and the time go out as
// typed, and whoever reads them has to parse them.
void store_time_warp_dialog(const zvr_dialog_timewarp& dialog) {
  SingletonAccessor<zvr_config> cfg;
  cfg->set_int(warp_section, "starttimetype", dialog.start_time_type->GetSelection());
  // As text: an int would lose every day after 2038-01-19.
  cfg->set_string(warp_section, "startdate",
                  wxString::Format("%lld", static_cast<long long>(start_date_seconds(dialog.calendar->GetDate()))));
  cfg->set_int(warp_section, "steptype", dialog.run_unit_choice->GetSelection());
  cfg->set_string(warp_section, "warpspeed", dialog.speed_combo->GetValue());
  cfg->set_string(warp_section, "stepcount", dialog.run_length_combo->GetValue());
  cfg->set_string(warp_section, "starttime", dialog.time_field->GetValue());
}

// ---- date or time ----

zvr_getdateortimefromuser::zvr_getdateortimefromuser(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  group_box = new wxStaticBox(this, wxID_ANY, wxGetTranslation("Enter date, enter time"));
  date_picker = new wxDatePickerCtrl(group_box, wxID_ANY, wxDateTime::Today(), wxDefaultPosition, wxDefaultSize,
                                     wxDP_DEFAULT | wxDP_SHOWCENTURY, wxDefaultValidator, "datectrl");
  time_field = new wxTextCtrl(group_box, wxID_ANY, "00:00:00");
  ok_button = new wxButton(this, wxID_OK);
  cancel_button = new wxButton(this, wxID_CANCEL);
  // Return in the time field ends the dialog as OK does.
  ok_button->SetDefault();

  auto* fields = new wxStaticBoxSizer(group_box, wxVERTICAL);
  fields->Add(date_picker, 0, wxALL | wxEXPAND, 5);
  fields->Add(time_field, 0, wxALL | wxEXPAND, 5);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(ok_button, 0, wxALL, 5);
  buttons->Add(cancel_button, 0, wxALL, 5);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(fields, 1, wxALL | wxEXPAND, 5);
  column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 0);
  SetSizer(column);
  column->Fit(this);
  // Without a parent there is nothing to centre on, and the default position stays.
  if (parent) CentreOnParent();
}

zvr_getdateortimefromuser::~zvr_getdateortimefromuser() = default;

std::function<void(zvr_getdateortimefromuser&)>& zvr_getdateortimefromuser::form_hook() {
  static std::function<void(zvr_getdateortimefromuser&)> hook;
  return hook;
}

// Works as the warp dialog's ShowModal() does, but with a hook of its own.
int zvr_getdateortimefromuser::ShowModal() {
  int answer = 0;
  if (!zvr_modal_answers::take_result(answer, wxID_CANCEL, GetTitle())) return wxDialog::ShowModal();
  if (form_hook()) form_hook()(*this);
  return answer;
}

// `date` is both the proposal and the result, and changes only on OK. An invalid one leaves the
// picker on today.
bool ask_date_from_user(wxWindow* parent, wxDateTime& date) {
  zvr_getdateortimefromuser dialog(parent, wxGetTranslation("Enter date"));
  if (date.IsValid()) dialog.date_picker->SetValue(date);
  dialog.time_field->Disable();
  if (dialog.ShowModal() != wxID_OK) return false;
  date = dialog.date_picker->GetValue();
  return true;
}

bool ask_time_from_user(wxWindow* parent, int64_t& millis) {
  zvr_getdateortimefromuser dialog(parent, wxGetTranslation("Enter time as hh:mm:ss"));
  dialog.date_picker->Disable();
  // The time goes in as text, so 3723000 shows as 01:02:03; parts of a second are dropped.
  dialog.time_field->SetValue(wxTimeSpan::Milliseconds(wxLongLong(millis)).Format("%H:%M:%S"));
  if (dialog.ShowModal() != wxID_OK) return false;
  // True means that OK was pressed; the text's validity shows only in what parse_clock_time()
  // returned.
  millis = parse_clock_time(dialog.time_field->GetValue());
  return true;
}
