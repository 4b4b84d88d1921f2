#pragma once
#include <wx/dialog.h>

class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;

// The small dialog "Re-Index" asks its first keys with: two labels and two
// spin controls, OK and Cancel. Built on the stack by the operation; the
// values are read once it closes.
class zvr_dialog_getreindex_values : public wxDialog {
 public:
  explicit zvr_dialog_getreindex_values(wxWindow* parent);

  // A queued modal answer is returned without showing the dialog.
  int ShowModal() override;

  wxStaticText* label_a = nullptr;
  wxSpinCtrl* spin_a = nullptr;
  wxStaticText* label_b = nullptr;
  wxSpinCtrl* spin_b = nullptr;

 private:
  void on_spin(wxSpinEvent& event);

  wxDECLARE_EVENT_TABLE();
};
