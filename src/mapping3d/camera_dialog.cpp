/*
 * Offers a camera's values as text fields, one per row. Values pass in and out by row through
 * set_value and get_value, while Enter or a handled key in a field ends in the camera's
 * apply_dialog. The camera is held by plain pointer and must be valid whenever a field is entered
 * or the window closes.
 */
#include "mapping3d/camera_dialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include "core/text_control_values.h"
#include "mapping3d/mapping3d_links.h"
#include "mapping3d/projector_camera.h"

namespace {
// One label per row, in the order of t_row, since the row number indexes labels and fields alike.
const char* const k_labels[] = {"Camera Body X",   "Camera Body Y",   "Camera Body Z",   "Camera Body Roll",
                                "Camera Target X", "Camera Target Y", "Camera Target Z", "Camera FOV"};
}

zvr_dialog_3Dtransformation_camera::zvr_dialog_3Dtransformation_camera(zvr_widget3D_camera* camera, wxWindow* parent,
                                                                       const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE), camera_(camera) {
  auto* grid = new wxFlexGridSizer(10, 2, 2, 2);
  for (int i = 0; i < row_count; ++i) {
    grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(k_labels[i])), 0, wxALL, 5);
    // Without wxTE_PROCESS_ENTER the control would not send the wxEVT_TEXT_ENTER bound below.
    fields_[i] = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    grid->Add(fields_[i], 0, wxALL, 5);
    fields_[i]->Bind(wxEVT_TEXT_ENTER, &zvr_dialog_3Dtransformation_camera::on_text_enter, this);
  }
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(grid, 1, wxEXPAND);
  SetSizerAndFit(box);
  Layout();
  if (mapping3d_links().track_dialog) mapping3d_links().track_dialog(this, true);
  Bind(wxEVT_CLOSE_WINDOW, &zvr_dialog_3Dtransformation_camera::on_close, this);
  Bind(wxEVT_CHAR_HOOK, &zvr_dialog_3Dtransformation_camera::on_char_hook, this);
}

zvr_dialog_3Dtransformation_camera::~zvr_dialog_3Dtransformation_camera() {
  if (mapping3d_links().track_dialog) mapping3d_links().track_dialog(this, false);
}

void zvr_dialog_3Dtransformation_camera::set_value(t_row row, float value) { set_textctrl_float(fields_[row], value); }

void zvr_dialog_3Dtransformation_camera::get_value(t_row row, float& value) const {
  get_textctrl_float(fields_[row], value);
}

void zvr_dialog_3Dtransformation_camera::enter_field(t_row row) {
  // The formula comes first, so that the camera is told after the entry is evaluated.
  evaluate_textctrl_expression(fields_[row]);
  camera_->apply_dialog();
}

void zvr_dialog_3Dtransformation_camera::on_text_enter(wxCommandEvent& event) {
  for (int i = 0; i < row_count; ++i)
    if (event.GetEventObject() == fields_[i]) enter_field(static_cast<t_row>(i));
}

// The event is not skipped, so the window is hidden, not destroyed, and keeps its field texts.
void zvr_dialog_3Dtransformation_camera::on_close(wxCloseEvent&) {
  camera_->dialog_shown = false;
  Hide();
}

void zvr_dialog_3Dtransformation_camera::on_char_hook(wxKeyEvent& event) {
  // The hook sees keys before the focused control does. With focus outside a text field the cast
  // gives null and the key passes on through Skip.
  auto* text = dynamic_cast<wxTextCtrl*>(FindFocus());
  if (text && step_textctrl_digit(text, event)) {
    // Return ends the entry as keypad Enter does: the formula first.
    if (event.GetKeyCode() == WXK_RETURN) evaluate_textctrl_expression(text);
    camera_->apply_dialog();
    return;
  }
  event.Skip();
}
