// The kiosk mode dialog: prepared entries from "kioskmode.xml" that run
// simulated IO events, and the password that ends kiosk mode.
#include <memory>
#include <vector>

#include <tinyxml.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "core/modal_answers.h"
#include "core/process_state.h"
#include "io/io_base.h"
#include "io/io_keyboard.h"
#include "ui/editor.h"

namespace {

struct t_kiosk_mode_entry {
  wxString title;
  wxString command;
  wxString description;
};

std::vector<t_kiosk_mode_entry> read_kiosk_entries() {
  std::vector<t_kiosk_mode_entry> entries;
  TiXmlDocument doc;
  if (!doc.LoadFile("kioskmode.xml")) return entries;
  const TiXmlElement* root = doc.FirstChildElement();
  if (!root) return entries;
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    auto text = [e](const char* name) {
      const char* v = e->Attribute(name);
      return v ? wxString::FromUTF8(v) : wxString();
    };
    entries.push_back({text("EntryTitle"), text("EntryCommand"), text("EntryDescription")});
  }
  return entries;
}

enum { id_choice = 6999, id_select = 7001, id_end = 7003 };

class zvr_dialog_kioskmode : public wxDialog {
 public:
  zvr_dialog_kioskmode(wxWindow* parent, zvr_editor& editor)
      : wxDialog(parent, wxID_ANY, wxGetTranslation("Kiosk Mode")), editor_(editor), entries_(read_kiosk_entries()) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* select = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("Select show"));
    choice_ = new wxChoice(this, id_choice);
    choice_->SetMinSize(wxSize(300, -1));
    description_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
    description_->SetMinSize(wxSize(300, 200));
    select->Add(choice_, 0, wxEXPAND | wxALL, 5);
    select->Add(description_, 1, wxEXPAND | wxALL, 5);
    select->Add(new wxButton(this, id_select, wxGetTranslation("Select")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* leave = new wxStaticBoxSizer(wxHORIZONTAL, this, wxGetTranslation("Leave Kiosk Mode"));
    password_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    leave->Add(password_, 1, wxALL, 5);
    leave->Add(new wxButton(this, id_end, wxGetTranslation("End Kiosk Mode")), 0, wxALL, 5);
    top->Add(select, 1, wxEXPAND);
    top->Add(leave, 0);
    SetSizerAndFit(top);
    Centre(wxBOTH);
    for (const t_kiosk_mode_entry& e : entries_) choice_->Append(e.title);
    if (!entries_.empty()) {
      choice_->SetSelection(0);
      show_description();
    }
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { show_description(); }, id_choice);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_select(); }, id_select);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_end(); }, id_end);
  }

  // Pressing "End Kiosk Mode" with the password field's text.
  void on_end() {
    const auto& check = editor_.links.check_password;
    leave = !check || check(password_->GetValue());
    EndModal(wxID_OK);
  }

  bool leave = false;

 private:
  void show_description() {
    const int i = choice_->GetSelection();
    if (i >= 0 && static_cast<std::size_t>(i) < entries_.size()) description_->SetValue(entries_[i].description);
  }
  void on_select() {
    const int i = choice_->GetSelection();
    if (i < 0 || static_cast<std::size_t>(i) >= entries_.size()) return;
    if (editor_.links.settings_gate && !editor_.links.settings_gate()) return;
    simulate_io_event(entries_[i].command);
    EndModal(wxID_OK);
  }

  zvr_editor& editor_;
  std::vector<t_kiosk_mode_entry> entries_;
  wxChoice* choice_ = nullptr;
  wxTextCtrl* description_ = nullptr;
  wxTextCtrl* password_ = nullptr;
};

}  // namespace

void zvr_editor::run_kiosk_dialog() {
  wxWindow* parent = zvr_main_window();
  if (!parent && wxTheApp) parent = wxTheApp->GetTopWindow();
  zvr_dialog_kioskmode dialog(parent, *this);
  // A queued answer stands for the operator: OK is "End Kiosk Mode" with
  // the password field as it is, anything else the close box.
  int answer = wxID_CANCEL;
  if (zvr_modal_answers::take_result(answer, wxID_CANCEL, wxGetTranslation("Kiosk Mode"))) {
    if (answer == wxID_OK) dialog.on_end();
  } else {
    dialog.ShowModal();
  }
  set_kiosk_mode(!dialog.leave);
}

void zvr_editor::set_kiosk_mode(bool on) {
  in_kiosk_mode = on;
  // The keyboard posts no events while the show is locked.
  if (g_iokeyboard) g_iokeyboard->kiosk_mode = on;
}
