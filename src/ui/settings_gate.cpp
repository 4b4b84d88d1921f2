#include "ui/settings_gate.h"

#include <sys/stat.h>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include "core/action_origin.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "ui/settings_password.h"
#include "ui/settings_password_check.h"

zvr_password_protector::zvr_password_protector(wxWindow* parent, const wxString&)
    : zvr_settings_dialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  // Nobody answers a remote action's question: it counts as cancelled.
  remote_answer_ = wxID_CANCEL;
  const wxString prompt = wxGetTranslation("Please enter a password");
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, prompt);
  auto* label = new wxStaticText(this, wxID_ANY, prompt, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
  password_field = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_PASSWORD | wxTE_PROCESS_ENTER);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxButton(this, wxID_OK), 0, wxALL, 5);
  row->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 5);
  box->Add(label, 0, wxALL, 5);
  box->Add(password_field, 0, wxEXPAND | wxALL, 5);
  box->Add(row, 1, wxEXPAND);
  SetSizerAndFit(box);
  SetTitle(wxGetTranslation("Password needed"));
  Layout();
  Centre();
  // Over the main window whoever asked; it stays a window of its own.
  if (wxWindow* main = zvr_main_window()) {
    const wxRect over = main->GetScreenRect();
    const wxSize size = GetSize();
    Move(over.x + (over.width - size.x) / 2, over.y + (over.height - size.y) / 2);
  }
  password_field->Bind(wxEVT_TEXT_ENTER, &zvr_password_protector::on_text_enter, this);
}

bool zvr_password_protector::check() const { return settings_password_matches(password_field->GetValue()); }

void zvr_password_protector::on_text_enter(wxCommandEvent&) { EndModal(wxID_OK); }

bool settings_gate_passes(const wxString& command) {
  const wxString path = password_file_path();
  struct stat state {};
  if (::stat(path.fn_str(), &state) != 0) return true;
  std::string line;
  const t_password_file kind = read_password_file(std::string(path.fn_str()), line);
  if (kind == t_password_file::plain) {
    log_error(plain_password_message(path));
    return false;
  }
  // A prompt no text could pass would only stop the operator: say why instead.
  if (kind == t_password_file::not_a_file) {
    log_error(not_a_password_file_message(path));
    return false;
  }
  if (action_is_remote()) {
    log_error(wxString::Format("S081: %s asked for \"%s\": refused, the settings are protected by a password",
                               action_origin_name(current_action_origin()), command));
    return false;
  }
  zvr_password_protector gate(nullptr, wxEmptyString);
  if (!gate.check()) gate.ShowModal();
  return gate.check();
}

void guard_menu_commands(wxWindow& frame, std::initializer_list<t_guarded_command> commands) {
  for (const t_guarded_command& c : commands) {
    const wxString name = c.name;
    frame.Bind(
        wxEVT_MENU,
        [name](wxCommandEvent& e) {
          if (settings_gate_passes(name)) e.Skip();
        },
        c.id);
  }
}
