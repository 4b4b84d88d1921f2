#pragma once
#include <wx/dialog.h>

class wxTextCtrl;
class zvr_widget3D_camera;

// The projector camera's eight number fields: body position, roll, target
// position and field of view. Return applies them; closing hides it; it goes
// with its camera. Main thread only.
class zvr_dialog_3Dtransformation_camera : public wxDialog {
 public:
  enum t_row : int { body_x, body_y, body_z, roll, target_x, target_y, target_z, field_of_view, row_count };

  zvr_dialog_3Dtransformation_camera(zvr_widget3D_camera* camera, wxWindow* parent, const wxString& title);
  ~zvr_dialog_3Dtransformation_camera() override;

  wxTextCtrl* field(t_row row) const { return fields_[row]; }
  void set_value(t_row row, float value);
  // Leaves the value as it is when the field holds no number.
  void get_value(t_row row, float& value) const;
  // What Return in a field does: the formula is evaluated, then the camera reads the fields.
  void enter_field(t_row row);

 private:
  void on_text_enter(wxCommandEvent& event);
  void on_close(wxCloseEvent& event);
  void on_char_hook(wxKeyEvent& event);

  zvr_widget3D_camera* camera_;  // not owned; outlives the dialog
  wxTextCtrl* fields_[row_count] = {};
};
