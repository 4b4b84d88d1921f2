/*
 * Asks for a number, a time or a pool text and hands it back as typed, unconverted. The
 * constructor builds all fields whatever the mode and hides the unneeded ones, so the other
 * methods can use them without a null test. update_controls enables the one field that fits the
 * selected type. On OK, on_ok runs the entry through refusal, and a refused entry keeps the dialog
 * open; the caller reads entry() after an accepted one.
 */
#include "controls/integer_control_dialog.h"

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include "controls/integer_field.h"
#include "core/messagebox.h"
#include "core/time_format.h"

namespace {
constexpr int type_choice_id = 7000;
constexpr int format_choice_id = 7003;
}  // namespace

zvr_dialog_intcontrol::zvr_dialog_intcontrol(wxWindow* parent, bool pool, bool time, int32_t format,
                                             const wxString& pool_copy, int32_t min_value, int32_t max_value,
                                             int32_t value)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Number Settings")),
      pool_enabled(pool),
      time_mode(time),
      display_format(format),
      pool_text(pool_copy) {
  SetTitle(wxGetTranslation("Integer Settings"));
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("Enter Number"));

  const wxString types[] = {wxGetTranslation("Number"), wxGetTranslation("Number from random pool")};
  type_choice = new wxRadioBox(this, type_choice_id, wxGetTranslation("Select Type"), wxDefaultPosition,
                               wxDefaultSize, 2, types, 1, wxRA_SPECIFY_ROWS);
  type_choice->SetSelection(0);
  box->Add(type_choice, 0, wxEXPAND | wxALL, 5);
  type_choice->Show(pool_enabled);

  number_field = new zvr_integer_field(this, 0, 100000000, 0);
  // The range comes before the value, so that the value meets the control's own limits and not the
  // wide ones above.
  number_field->SetRange(min_value, max_value);
  number_field->SetValue(value);
  number_field->SetMinSize(wxSize(150, -1));
  box->Add(number_field, 0, wxEXPAND | wxALL, 5);
  number_field->Show(!time_mode);

  time_field = new wxTextCtrl(this, wxID_ANY, wxEmptyString);
  time_field->SetMinSize(wxSize(165, 21));
  box->Add(time_field, 0, wxEXPAND | wxALL, 5);
  time_field->Show(time_mode);
  if (time_mode) time_field->SetValue(format_time(value, display_format));

  pool_field = new wxTextCtrl(this, wxID_ANY, wxGetTranslation("1,2,3,3x4,2-4,5x7-9"));
  pool_field->SetToolTip(wxGetTranslation(
      "Enter eg. '1-3,4,5,2x6-8'\nThis will form a pool of numbers\nfrom which one is chosen"));
  box->Add(pool_field, 0, wxEXPAND | wxALL, 5);
  pool_field->Show(pool_enabled);

  const wxString formats[] = {wxGetTranslation("Milliseconds"), wxGetTranslation("Standard Time"),
                              wxGetTranslation("SMTPE")};
  format_choice = new wxRadioBox(this, format_choice_id, wxGetTranslation("Display Format"), wxDefaultPosition,
                                 wxDefaultSize, 3, formats, 1, wxRA_SPECIFY_ROWS);
  // An unknown format falls back to the first button.
  format_choice->SetSelection(display_format >= 0 && display_format < 3 ? display_format : 0);
  box->Add(format_choice, 0, wxEXPAND | wxBOTTOM, 5);
  format_choice->Show(time_mode);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK);
  ok->SetDefault();
  buttons->Add(ok, 0, wxALL, 5);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(box, 1, wxEXPAND | wxALL, 5);
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
  SetSizerAndFit(top);
  Centre(wxBOTH);

  // A pool held: the number field shows the number the pool begins with.
  if (pool_enabled && !time_mode && !pool_text.empty() && !plain_integer(pool_text)) {
    // "12,3x4" puts 12 into the field; a pool that begins with no digit leaves the value set
    // above.
    long first = 0;
    size_t digits = 0;
    while (digits < pool_text.size() && pool_text[digits] >= '0' && pool_text[digits] <= '9') ++digits;
    if (digits > 0 && pool_text.Left(digits).ToLong(&first)) number_field->SetValue(static_cast<int>(first));
  }
  type_choice->Bind(wxEVT_RADIOBOX, &zvr_dialog_intcontrol::on_type, this);
  format_choice->Bind(wxEVT_RADIOBOX, &zvr_dialog_intcontrol::on_format, this);
  ok->Bind(wxEVT_BUTTON, &zvr_dialog_intcontrol::on_ok, this);
  // Escape and the window's close button leave the value as it was: with
  // no Cancel button the toolkit would take them for OK.
  SetEscapeId(wxID_NONE);
  Bind(wxEVT_CHAR_HOOK, &zvr_dialog_intcontrol::on_char_hook, this);
  // Runs last, since it needs the finished controls and settles which field is enabled and has the
  // focus.
  update_controls(0);
}

zvr_dialog_intcontrol::~zvr_dialog_intcontrol() = default;

// Takes one leading sign and then digits only: "+5" and "-12" pass, while "", "-" and " 5" do not,
// which is why refusal trims blanks first.
bool zvr_dialog_intcontrol::plain_integer(const wxString& text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Flag 0 sets the radio buttons from the members, for opening and format changes; flag 1 keeps the
// type the user has just clicked.
void zvr_dialog_intcontrol::update_controls(int flag) {
  if (flag == 0) {
    type_choice->SetSelection(pool_enabled && !pool_text.empty() && !plain_integer(pool_text) ? 1 : 0);
    format_choice->SetSelection(display_format >= 0 && display_format < 3 ? display_format : 0);
  }
  number_field->Enable(false);
  time_field->Enable(false);
  pool_field->Enable(false);
  const int type = type_choice->GetSelection();
  if (type == 1) {
    pool_field->Enable(true);
    pool_field->SetFocus();
    // ChangeValue sends no text event, unlike SetValue.
    pool_field->ChangeValue(pool_text);
    pool_field->SelectAll();
    return;
  }
  if (type != 0) return;
  if (time_mode) {
    time_field->Enable(true);
    time_field->SetFocus();
    time_field->SelectAll();
  } else {
    number_field->Enable(true);
    number_field->SetFocus();
    number_field->SetSelection(-1, -1);
  }
  // Leaving the pool type keeps what was typed there, to put back on return.
  pool_text = pool_field->GetValue();
  // On the first call with the number type the field still holds its example, which moves into
  // pool_text this way and appears when the user first picks the pool.
  pool_field->ChangeValue(wxEmptyString);
}

void zvr_dialog_intcontrol::on_type(wxCommandEvent& event) {
  pool_enabled = type_choice->GetSelection() == 1;
  update_controls(1);
  event.Skip();
}

void zvr_dialog_intcontrol::on_format(wxCommandEvent& event) {
  if (time_mode) {
    // Parsed before the new format is taken over, then written again in it, so the change goes
    // through milliseconds and keeps the time read from the field.
    const int ms = parse_time(time_field->GetValue());
    display_format = format_choice->GetSelection();
    time_field->ChangeValue(format_time(ms, display_format));
  }
  update_controls(0);
  event.Skip();
}

// The number comes as text, not as an int, so that refusal can judge what was typed.
t_intcontrol_entry zvr_dialog_intcontrol::entry() const {
  t_intcontrol_entry e;
  e.type = type_choice->GetSelection() == 1 ? 1 : 0;
  e.display_format = format_choice->GetSelection();
  if (e.type == 1)
    e.text = pool_field->GetValue();
  else
    e.text = time_mode ? time_field->GetValue() : number_field->GetText();
  return e;
}

// An empty result means accepted. Pools are not examined, since random_from_pool skips unusable
// items and gives 0 if none is left. Being static, it also serves entries that did not come
// through on_ok.
wxString zvr_dialog_intcontrol::refusal(const t_intcontrol_entry& entry, bool time_mode) {
  if (entry.type != 0) return wxString();
  const wxString typed = wxString(entry.text).Trim(true).Trim(false);
  if (!time_mode) {
    if (plain_integer(typed)) return wxString();
    return wxString::Format(wxGetTranslation("\"%s\" is no whole number. The value stays as it was."), entry.text);
  }
  int ms = 0;
  if (read_time(typed, entry.display_format, ms)) return wxString();
  const wxString formats[] = {wxGetTranslation("Milliseconds"), wxGetTranslation("Standard Time"),
                              wxGetTranslation("SMTPE")};
  // Used as an index into formats, so it must stay within 0 to 2; the message shows 2500 ms as its
  // sample time.
  const int f = entry.display_format >= 0 && entry.display_format < 3 ? entry.display_format : 0;
  return wxString::Format(wxGetTranslation("\"%s\" is no time in %s (such as %s). The value stays as it was."),
                          entry.text, formats[f], format_time(2500, f));
}

void zvr_dialog_intcontrol::on_char_hook(wxKeyEvent& event) {
  // EndModal is allowed only while the dialog runs modally; otherwise Escape goes on like other
  // keys.
  if (event.GetKeyCode() == WXK_ESCAPE && IsModal()) {
    EndModal(wxID_CANCEL);
    return;
  }
  event.Skip();
}

void zvr_dialog_intcontrol::on_ok(wxCommandEvent& event) {
  const wxString why = refusal(entry(), time_mode);
  if (why.empty()) {
    event.Skip();  // the dialog's own OK ends it
    return;
  }
  // The event is not skipped from here on, so the dialog stays open. Only a number or a time can
  // be refused, which leaves two fields to return to.
  zvr_messagebox notice(this, why, GetTitle(), wxOK);
  notice.ShowModal();
  // Back in the field, its text selected for the correction.
  if (time_mode) {
    time_field->SetFocus();
    time_field->SelectAll();
  } else {
    number_field->SetFocus();
    number_field->SetSelection(-1, -1);
  }
}
