#include "ui/kiosk_mode_dialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include "core/modal_answers.h"
#include "core/process_state.h"
#include "io/io_base.h"
#include "core/logging.h"
#include "ui/settings_gate.h"
#include "ui/settings_password.h"
#include "ui/settings_password_check.h"

zvr_dialog_kioskmode::zvr_dialog_kioskmode(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Kiosk Mode")) {
  auto* select_box = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("Select show"));
  auto* leave_box = new wxStaticBoxSizer(wxHORIZONTAL, this, wxGetTranslation("Leave Kiosk Mode"));
  show_choice = new wxChoice(select_box->GetStaticBox(), show_choice_id);
  description = new wxTextCtrl(select_box->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY);
  select_button = new wxButton(select_box->GetStaticBox(), select_id, wxGetTranslation("Select"));
  password_field = new wxTextCtrl(leave_box->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                                  wxDefaultSize, wxTE_PASSWORD);
  end_button = new wxButton(leave_box->GetStaticBox(), end_kiosk_mode_id, wxGetTranslation("End Kiosk Mode"));
  show_choice->SetMinSize(wxSize(300, -1));
  description->SetMinSize(wxSize(300, 200));

  select_box->Add(show_choice, 0, wxEXPAND | wxALL, 5);
  select_box->Add(description, 1, wxEXPAND | wxALL, 5);
  select_box->Add(select_button, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  leave_box->Add(password_field, 1, wxALL, 5);
  leave_box->Add(end_button, 0, wxALL, 5);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(select_box, 1, wxEXPAND);
  top->Add(leave_box, 0);
  SetSizerAndFit(top);
  Layout();
  Centre();

  show_choice->Bind(wxEVT_CHOICE, &zvr_dialog_kioskmode::on_show_choice, this);
  select_button->Bind(wxEVT_BUTTON, &zvr_dialog_kioskmode::on_select_show, this);
  end_button->Bind(wxEVT_BUTTON, &zvr_dialog_kioskmode::on_end_kiosk_mode, this);

  leave_kiosk_mode = false;
  load_entries();
}

void zvr_dialog_kioskmode::load_entries() {
  entries = read_kiosk_mode_file("kioskmode.xml");
  for (const t_kiosk_mode_entry& e : entries) show_choice->Append(e.title);
  if (entries.empty()) return;
  show_choice->SetSelection(0);
  wxCommandEvent shown(wxEVT_CHOICE, show_choice_id);
  on_show_choice(shown);
}

int zvr_dialog_kioskmode::ShowModal() {
  int answer = 0;
  if (!zvr_modal_answers::take_result(answer, wxID_CANCEL, GetTitle())) return wxDialog::ShowModal();
  if (form_hook()) form_hook()(*this);
  return answer;
}

std::function<void(zvr_dialog_kioskmode&)>& zvr_dialog_kioskmode::form_hook() {
  static std::function<void(zvr_dialog_kioskmode&)> hook;
  return hook;
}

void zvr_dialog_kioskmode::close_with(int code) {
  if (IsModal())
    EndModal(code);
  else
    SetReturnCode(code);
}

void zvr_dialog_kioskmode::on_show_choice(wxCommandEvent&) {
  const int at = show_choice->GetSelection();
  if (entries.empty() || at < 0 || static_cast<size_t>(at) >= entries.size()) return;
  description->Clear();
  description->SetValue(entries[static_cast<size_t>(at)].description);
}

void zvr_dialog_kioskmode::on_select_show(wxCommandEvent&) {
  const int at = show_choice->GetSelection();
  if (entries.empty() || at < 0 || static_cast<size_t>(at) >= entries.size()) return;
  if (!settings_gate_passes("Kiosk Mode: Select")) return;
  const wxString command = entries[static_cast<size_t>(at)].command;
  simulate_io_event(command);
  close_with(wxID_OK);
}

void zvr_dialog_kioskmode::on_end_kiosk_mode(wxCommandEvent&) {
  // No text passes what is not a file: say why, as every protected command does.
  if (password_place_taken()) {
    log_error(not_a_password_file_message(password_file_path()));
    leave_kiosk_mode = false;
    close_with(wxID_OK);
    return;
  }
  {
    zvr_password_protector gate(zvr_main_window(), wxEmptyString);
    gate.password_field->SetValue(password_field->GetValue());
    leave_kiosk_mode = gate.check();
  }
  close_with(wxID_OK);
}

bool run_kiosk_mode_dialog(wxWindow* parent) {
  zvr_dialog_kioskmode dialog(parent);
  dialog.ShowModal();
  return !dialog.leave_kiosk_mode;
}
