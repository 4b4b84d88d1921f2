#pragma once
#include <wx/dialog.h>
#include <wx/string.h>

class wxStaticText;
class wxTextCtrl;
class wxWindow;

// The modal dialog of "Set pivot values": an X and a Y field, each labelled
// with its range, OK and Cancel.
class zvr_dialog_enterrealvalue : public wxDialog {
 public:
  explicit zvr_dialog_enterrealvalue(wxWindow* parent);
  ~zvr_dialog_enterrealvalue() override;

  // Labels "X [min..max]:" and "Y [min..max]:" (numbers as "%g"), fields as "%f".
  void set_values(double x, double x_min, double x_max, double y, double y_min, double y_max);
  wxString x_text() const;
  wxString y_text() const;

  wxStaticText* x_label = nullptr;
  wxTextCtrl* x_field = nullptr;
  wxStaticText* y_label = nullptr;
  wxTextCtrl* y_field = nullptr;
};
