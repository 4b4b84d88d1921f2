/*
 * Builds the whole box in the constructor, where the style flags choose the visible buttons, the
 * focus and default_answer_ together. ShowModal first offers the question to zvr_modal_answers and
 * opens a window only when no answer comes back. The position travels through the configuration:
 * read at construction, written at destruction.
 */
#include "core/messagebox.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "core/config.h"
#include "core/modal_answers.h"
#include "core/singleton.h"

namespace {

const char* const k_position_section = "/dialog_message/";

// An empty text is left alone: its catalogue lookup would give the header.
wxString translated(const wxString& text) { return text.empty() ? text : wxString(_(text)); }

}  // namespace

// The buttons carry the class's own ids, and the handlers turn them into wxID_YES and wxID_NO.
// Cancel has the standard wxID_CANCEL, which wxDialog handles itself.
wxBEGIN_EVENT_TABLE(zvr_messagebox, wxDialog)
  EVT_BUTTON(zvr_messagebox::yes_id, zvr_messagebox::on_yes)
  EVT_BUTTON(zvr_messagebox::no_id, zvr_messagebox::on_no)
wxEND_EVENT_TABLE()

zvr_messagebox::zvr_messagebox(wxWindow* parent, const wxString& message, const wxString& caption,
                               long style)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
  message_text_ = new wxStaticText(this, wxID_ANY, translated(message));
  yes_button_ = new wxButton(this, yes_id, _("Yes"));
  no_button_ = new wxButton(this, no_id, _("No"));
  cancel_button_ = new wxButton(this, wxID_CANCEL, _("Cancel"));
  SetTitle(_("Zorvander"));

  auto* main_sizer = new wxBoxSizer(wxVERTICAL);
  auto* text_row = new wxBoxSizer(wxHORIZONTAL);
  text_row->Add(message_text_, 0, wxALL, 20);
  main_sizer->Add(text_row, 0, wxALIGN_CENTER_HORIZONTAL);
  auto* button_row = new wxBoxSizer(wxHORIZONTAL);
  button_row->Add(yes_button_, 0, wxALL, 2);
  button_row->Add(no_button_, 0, wxALL, 2);
  button_row->Add(cancel_button_, 0, wxALL, 2);
  main_sizer->Add(button_row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  SetSizer(main_sizer);
  main_sizer->Fit(this);
  Layout();

  yes_button_->SetDefault();
  yes_button_->SetFocus();
  // The style blocks run in order and a later one overrides an earlier one: wxNO_DEFAULT with
  // wxCANCEL ends with Cancel as the default. Each sets default_answer_ along with the button,
  // since unattended questions return that value.
  if (style & wxNO_DEFAULT) {
    no_button_->SetDefault();
    no_button_->SetFocus();
    default_answer_ = wxID_NO;
  }
  if (style & wxCANCEL) {
    cancel_button_->Enable();
    cancel_button_->SetDefault();
    cancel_button_->SetFocus();
    default_answer_ = wxID_CANCEL;
  } else {
    cancel_button_->Hide();
  }
  // An exact comparison, not a bit test: wxOK combined with another flag, such as an icon, keeps
  // the Yes and No buttons.
  if (style == wxOK) {
    yes_button_->SetLabel(_("Ok"));
    yes_button_->SetDefault();
    yes_button_->SetFocus();
    no_button_->Hide();
    cancel_button_->Hide();
    // The "Ok" button is the relabelled Yes button, so a notice returns wxID_YES and callers must
    // not compare with wxID_OK.
    default_answer_ = wxID_YES;
  }
  question_ = translated(caption) + ": " + translated(message);

  SetTitle(wxString("Zorvander: ") + translated(caption));

  SingletonAccessor<zvr_config> cfg;
  const int x = cfg->get_int(k_position_section, "posx", 50);
  const int y = cfg->get_int(k_position_section, "posy", 50);
  Move(x, y);
}

zvr_messagebox::~zvr_messagebox() {
  // Runs for a box that was never shown too; it then writes back the position the constructor
  // moved it to.
  const wxPoint pos = GetPosition();
  SingletonAccessor<zvr_config> cfg;
  cfg->set_int(k_position_section, "posx", pos.x);
  cfg->set_int(k_position_section, "posy", pos.y);
}

int zvr_messagebox::ShowModal() {
  int answer = 0;
  // Asked before wxDialog::ShowModal, so a queued answer is used up without a window or a modal
  // loop.
  if (zvr_modal_answers::take_result(answer, default_answer_, question_)) return answer;
  return wxDialog::ShowModal();
}

void zvr_messagebox::on_yes(wxCommandEvent&) { EndModal(wxID_YES); }

void zvr_messagebox::on_no(wxCommandEvent&) { EndModal(wxID_NO); }
