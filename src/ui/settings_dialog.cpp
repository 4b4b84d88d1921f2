#include "ui/settings_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "core/config.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "ui/settings_spin_control.h"

namespace {

void commit_spins(wxWindow& parent) {
  for (wxWindow* child : parent.GetChildren()) {
    if (auto* spin = dynamic_cast<zvr_wxspinctrl*>(child)) spin->commit_typed();
    commit_spins(*child);
  }
}

}  // namespace

int zvr_settings_dialog::ShowModal() {
  int answer = 0;
  if (!zvr_modal_answers::take_result(answer, remote_answer_, GetTitle())) return wxDialog::ShowModal();
  if (form_hook()) form_hook()(*this);
  return answer;
}

bool zvr_settings_dialog::TransferDataFromWindow() {
  commit_spins(*this);
  return wxDialog::TransferDataFromWindow();
}

void zvr_settings_dialog::lay_out_with_ok_cancel(wxWindow* body, wxButton*& ok, wxButton*& cancel) {
  ok = new wxButton(this, wxID_OK);
  cancel = new wxButton(this, wxID_CANCEL);
  ok->SetDefault();
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(ok, 0, wxALL, 5);
  buttons->Add(cancel, 0, wxALL, 5);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(body, 1, wxEXPAND | wxALL, 5);
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
  SetSizerAndFit(top);
}

std::function<void(wxDialog&)>& zvr_settings_dialog::form_hook() {
  static std::function<void(wxDialog&)> hook;
  return hook;
}

void store_dialog_position(const wxDialog& dialog, const char* name) {
  const wxPoint at = dialog.GetPosition();
  const wxString section = wxString("/dialog") + name + "/";
  SingletonAccessor<zvr_config> cfg;
  cfg->set_int(section, "posx", at.x);
  cfg->set_int(section, "posy", at.y);
}
