/*
 * Runs two modal dialogs about filling preload places: a question for a single place and a form
 * for a whole import. Each pairs a base class that lays out the controls with a derived class that
 * supplies the result, and free functions build the dialog on the stack, run it and hand back
 * plain values. Both ShowModal overrides look for a queued answer before showing anything, and the
 * import form can also take queued control values from a shared deque. Places count from 0 in the
 * code and from 1 on screen.
 */
#include "preload/preload_reset_dialogs.h"

#include <deque>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/modal_answers.h"

namespace {

struct t_import_form {
  int32_t spin_value;
  int radio_selection;
};

// Filled by tests ahead of a queued answer; main thread.
std::deque<t_import_form>& import_forms() {
  // Built on first use and kept for the program's life, so a form can be queued before any dialog
  // exists.
  static std::deque<t_import_form> forms;
  return forms;
}

// Null without an application object; the dialogs are then created without a parent.
wxWindow* top_window() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

}  // namespace

// ---- "Reset clip?" ----

reset_this::reset_this(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  // The dialog is fitted around this placeholder; wxST_NO_AUTORESIZE keeps the control from
  // resizing itself when the derived class sets the real question.
  message_text = new wxStaticText(this, wxID_ANY, wxGetTranslation("--(will be replaced by preload index)---"),
                                  wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  message_text->Wrap(-1);
  column->Add(message_text, 0, wxALL | wxEXPAND | wxFIXED_MINSIZE, 5);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  reset_settings_button = new wxButton(this, wxID_ANY, wxGetTranslation("Reset Settings"));
  keep_settings_button = new wxButton(this, wxID_ANY, wxGetTranslation("Keep Settings"));
  skip_preload_button = new wxButton(this, wxID_ANY, wxGetTranslation("Skip Preload"));
  cancel_all_button = new wxButton(this, wxID_ANY, wxGetTranslation("Cancel All"));
  for (wxButton* b : {reset_settings_button, keep_settings_button, skip_preload_button, cancel_all_button})
    row->Add(b, 0, wxALL, 5);
  // Enter therefore answers with keep, the choice that discards nothing.
  keep_settings_button->SetDefault();
  column->Add(row, 1, wxEXPAND, 5);

  // The dialog owns the sizer from here on. Fit needs the finished column, and centring comes last
  // because it depends on the fitted size.
  SetSizer(column);
  Layout();
  column->Fit(this);
  Centre(wxBOTH);

  // The handlers are virtual, so binding the base's member pointers still reaches the overrides of
  // a derived dialog.
  reset_settings_button->Bind(wxEVT_BUTTON, &reset_this::on_reset_settings, this);
  keep_settings_button->Bind(wxEVT_BUTTON, &reset_this::on_keep_settings, this);
  skip_preload_button->Bind(wxEVT_BUTTON, &reset_this::on_skip_preload, this);
  cancel_all_button->Bind(wxEVT_BUTTON, &reset_this::on_cancel_all, this);
}

reset_this::~reset_this() {
  // Runs before the wxWidgets base destructor deletes the child buttons, so the four pointers are
  // still valid here. Each Unbind must name the same event, method and object as its Bind.
  reset_settings_button->Unbind(wxEVT_BUTTON, &reset_this::on_reset_settings, this);
  keep_settings_button->Unbind(wxEVT_BUTTON, &reset_this::on_keep_settings, this);
  skip_preload_button->Unbind(wxEVT_BUTTON, &reset_this::on_skip_preload, this);
  cancel_all_button->Unbind(wxEVT_BUTTON, &reset_this::on_cancel_all, this);
}

void reset_this::on_reset_settings(wxCommandEvent& event) { event.Skip(); }
void reset_this::on_keep_settings(wxCommandEvent& event) { event.Skip(); }
void reset_this::on_skip_preload(wxCommandEvent& event) { event.Skip(); }
void reset_this::on_cancel_all(wxCommandEvent& event) { event.Skip(); }

zvr_dialog_preload_reset_this::zvr_dialog_preload_reset_this(wxWindow* parent, int32_t place_index)
    : reset_this(parent) {
  message_text->SetLabel(preload_reset_question(place_index));
}

int zvr_dialog_preload_reset_this::ShowModal() {
  int answer = 0;
  // The question is already in message_text by now, so the queue is handed the finished label and
  // not the placeholder.
  if (zvr_modal_answers::take_result(answer, keep_settings, message_text->GetLabel(), keep_settings_button->GetLabel()))
    return answer;
  return reset_this::ShowModal();
}

// The overrides don't skip the event; ending the modal loop with the constant makes it ShowModal's
// result.
void zvr_dialog_preload_reset_this::on_reset_settings(wxCommandEvent&) { EndModal(reset_settings); }
void zvr_dialog_preload_reset_this::on_keep_settings(wxCommandEvent&) { EndModal(keep_settings); }
void zvr_dialog_preload_reset_this::on_skip_preload(wxCommandEvent&) { EndModal(skip_preload); }
void zvr_dialog_preload_reset_this::on_cancel_all(wxCommandEvent&) { EndModal(cancel_all); }

wxString preload_reset_question(int32_t place_index) {
  // Index 0 reads "Preload 1: Reset clip?".
  return wxGetTranslation("Preload") + " " + wxString::Format("%d", place_index + 1) + ": " +
         wxGetTranslation("Reset clip?");
}

int ask_preload_reset(int32_t place_index) {
  zvr_dialog_preload_reset_this dialog(top_window(), place_index);
  return dialog.ShowModal();
}

// ---- "Import Multiple Clips" ----

reset_all::reset_all(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Import Multiple Clips"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
  auto* column = new wxBoxSizer(wxVERTICAL);

  auto* start_row = new wxBoxSizer(wxHORIZONTAL);
  start_text = new wxStaticText(this, wxID_ANY, wxGetTranslation("Start Loading at Index"));
  start_text->Wrap(-1);
  start_row->Add(start_text, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  start_spin = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS);
  start_spin->SetIncrement(1);
  start_row->Add(start_spin, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  column->Add(start_row, 1, wxEXPAND, 5);

  // The order is a contract with preload_policy_of_selection, which maps positions 0 and 1 to
  // reset and keep and the last one to ask. Reordering these texts means changing that switch too.
  const wxString choices[] = {wxGetTranslation("Reset modification"), wxGetTranslation("Keep modification"),
                              wxGetTranslation("Ask per preload")};
  policy_choice = new wxRadioBox(this, wxID_ANY, wxGetTranslation("When Preload is modified in Clip or Layer:"),
                                 wxDefaultPosition, wxDefaultSize, 3, choices, 1, wxRA_SPECIFY_COLS);
  policy_choice->SetSelection(0);
  column->Add(policy_choice, 0, wxALL, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // The standard ids let wxDialog end the modal loop itself, with wxID_OK or wxID_CANCEL, so this
  // dialog binds no handlers.
  ok_button = new wxButton(this, wxID_OK, wxGetTranslation("Ok"));
  ok_button->SetDefault();
  cancel_button = new wxButton(this, wxID_CANCEL, wxGetTranslation("Cancel"));
  buttons->Add(ok_button, 0, wxALL, 5);
  buttons->Add(cancel_button, 0, wxALL, 5);
  column->Add(buttons, 1, wxALIGN_CENTER_HORIZONTAL, 5);

  SetSizer(column);
  Layout();
  column->Fit(this);
  Centre(wxBOTH);
}

reset_all::~reset_all() = default;

zvr_dialog_preload_reset_all::zvr_dialog_preload_reset_all(wxWindow* parent) : reset_all(parent) {}

int zvr_dialog_preload_reset_all::ShowModal() {
  int answer = 0;
  if (!zvr_modal_answers::take_result(answer, wxID_CANCEL, GetTitle())) return reset_all::ShowModal();
  std::deque<t_import_form>& forms = import_forms();
  // Forms are used in the order queued, one for each queued OK. Another answer leaves the front
  // form waiting, and an OK with no form keeps the values the controls already hold.
  if (answer == wxID_OK && !forms.empty()) {
    start_spin->SetValue(forms.front().spin_value);
    policy_choice->SetSelection(forms.front().radio_selection);
    forms.pop_front();
  }
  return answer;
}

t_preload_reset_policy preload_policy_of_selection(int selection) {
  switch (selection) {
    case 0:
      return preload_reset;
    case 1:
      return preload_keep;
    default:
      return preload_ask;
  }
}

bool ask_preload_import(int32_t place_count, int32_t& start_place, t_preload_reset_policy& policy) {
  zvr_dialog_preload_reset_all dialog(top_window());
  // The range goes in before the value because a spin control limits values to its range, by
  // default 0 to 100: start place 149 needs 150 to be allowed first.
  dialog.start_spin->SetRange(0, place_count + 1);
  dialog.start_spin->SetValue(start_place + 1);
  // Both reference parameters are written only after this check, so the caller's values survive a
  // cancel.
  if (dialog.ShowModal() != wxID_OK) return false;
  // Undoes the shift made above: start place 4 is shown as 5, and an unchanged 5 comes back as 4.
  start_place = dialog.start_spin->GetValue() - 1;
  policy = preload_policy_of_selection(dialog.policy_choice->GetSelection());
  return true;
}

namespace zvr_preload_import_answers {
void queue_form(int32_t spin_value, int radio_selection) { import_forms().push_back({spin_value, radio_selection}); }
void clear() { import_forms().clear(); }
}  // namespace zvr_preload_import_answers
