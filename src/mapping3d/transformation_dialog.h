#pragma once
#include <wx/dialog.h>

class wxTextCtrl;
class zvr_widget3D_translation_handle;

// The nine number fields of a handle's transform: translation, rotation (in
// degrees, as Euler angles) and scale, each x, y, z. Closing hides it; it
// goes with its handle.
class zvr_dialog_3Dtransformation : public wxDialog {
 public:
  enum t_field : int { tx, ty, tz, rx, ry, rz, sx, sy, sz, field_count };

  zvr_dialog_3Dtransformation(zvr_widget3D_translation_handle* handle, wxWindow* parent, const wxString& title);
  ~zvr_dialog_3Dtransformation() override;

  wxTextCtrl* field(t_field f) const { return fields_[f]; }
  // What Return in a field does: the formula is evaluated, then the handle reads the fields.
  void enter_field(t_field f);

 private:
  void on_text_enter(wxCommandEvent& event);
  void on_close(wxCloseEvent& event);
  void on_child_focus(wxChildFocusEvent& event);
  void on_char_hook(wxKeyEvent& event);

  zvr_widget3D_translation_handle* handle_;  // not owned; outlives the dialog
  wxTextCtrl* fields_[field_count] = {};
};
