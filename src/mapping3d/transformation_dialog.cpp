/*
 * Shows a handle's transform as nine text fields and sends edits back to it. The dialog keeps no
 * transform of its own: an accepted entry leads to the handle's apply_dialog(), which reads the
 * fields, clamps the values and writes them back. Entries arrive by Return in a field or by the
 * keys that step_textctrl_digit() takes.
 */
#include "mapping3d/transformation_dialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include "core/text_control_values.h"
#include "mapping3d/mapping3d_links.h"
#include "mapping3d/translation_handle.h"

namespace {
// Indexed by t_field, so the order has to follow that enum.
const char* const k_labels[] = {"Translation X", "Translation Y", "Translation Z", "Rotation X", "Rotation Y",
                                "Rotation Z",    "Scale X",       "Scale Y",       "Scale Z"};
}

zvr_dialog_3Dtransformation::zvr_dialog_3Dtransformation(zvr_widget3D_translation_handle* handle, wxWindow* parent,
                                                         const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE), handle_(handle) {
  if (mapping3d_links().track_dialog) mapping3d_links().track_dialog(this, true);
  auto* grid = new wxFlexGridSizer(9, 2, 2, 2);
  for (int i = 0; i < field_count; ++i) {
    grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(k_labels[i])), 0, wxALL, 5);
    // Without wxTE_PROCESS_ENTER the control would send no wxEVT_TEXT_ENTER.
    fields_[i] = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    grid->Add(fields_[i], 0, wxALL, 5);
    fields_[i]->Bind(wxEVT_TEXT_ENTER, &zvr_dialog_3Dtransformation::on_text_enter, this);
  }
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(grid, 1, wxEXPAND);
  SetSizerAndFit(box);
  Bind(wxEVT_CLOSE_WINDOW, &zvr_dialog_3Dtransformation::on_close, this);
  Bind(wxEVT_CHILD_FOCUS, &zvr_dialog_3Dtransformation::on_child_focus, this);
  Bind(wxEVT_CHAR_HOOK, &zvr_dialog_3Dtransformation::on_char_hook, this);
}

zvr_dialog_3Dtransformation::~zvr_dialog_3Dtransformation() {
  if (mapping3d_links().track_dialog) mapping3d_links().track_dialog(this, false);
}

void zvr_dialog_3Dtransformation::enter_field(t_field f) {
  evaluate_textctrl_expression(fields_[f]);
  handle_->apply_dialog();
}

void zvr_dialog_3Dtransformation::on_text_enter(wxCommandEvent& event) {
  for (int i = 0; i < field_count; ++i)
    if (event.GetEventObject() == fields_[i]) enter_field(static_cast<t_field>(i));
}

void zvr_dialog_3Dtransformation::on_close(wxCloseEvent&) {
  // Hiding keeps the handle's pointer valid; the cleared flag makes its menu offer to show the
  // dialog again.
  handle_->dialog_shown = false;
  Hide();
}

void zvr_dialog_3Dtransformation::on_child_focus(wxChildFocusEvent& event) {
  event.Skip();
  auto* text = dynamic_cast<wxTextCtrl*>(event.GetWindow());
  if (!text) return;
  const int point = text->GetValue().Find('.');
  // Puts the caret behind the first decimal: in "12.34" the point is at 2, so the caret goes to 4.
  // Without a point it goes behind the first character.
  text->SetInsertionPoint(point == wxNOT_FOUND ? 1 : point + 2);
}

void zvr_dialog_3Dtransformation::on_char_hook(wxKeyEvent& event) {
  auto* text = dynamic_cast<wxTextCtrl*>(FindFocus());
  if (text && step_textctrl_digit(text, event)) {
    // Return ends the entry as keypad Enter does: the formula first.
    if (event.GetKeyCode() == WXK_RETURN) evaluate_textctrl_expression(text);
    handle_->apply_dialog();
    return;
  }
  // Other keys go on to the normal handling, or the fields could not be typed in.
  event.Skip();
}
