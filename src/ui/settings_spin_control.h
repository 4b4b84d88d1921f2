#pragma once
#include <wx/spinctrl.h>

// The integer spin of the settings dialogs: its text may be a formula
// ("2*8"), evaluated when it loses the focus or Enter is pressed. Main thread.
class zvr_wxspinctrl : public wxSpinCtrl {
 public:
  zvr_wxspinctrl(wxWindow* parent, int low, int high, int initial, const wxSize& size = wxDefaultSize);

  // The text's value cut towards zero, kept within the range and set without
  // a change event; a formula the parser rejects shows its message and keeps
  // the value. True when the value was set.
  static bool evaluate_expression(wxSpinCtrl& spin);
  // The same for a text given (the field may hold another by now).
  static bool evaluate_formula(wxSpinCtrl& spin, const wxString& text);
  // The same, setting kept_value when the text is rejected.
  static bool evaluate_formula(wxSpinCtrl& spin, const wxString& text, int kept_value);
  // The same for a text: true and the value when it is a formula.
  static bool evaluate_text(const wxString& text, double& value, wxString& error);

  // Evaluates text typed since the last evaluation (the dialog's OK may come
  // while the field still has the focus).
  void commit_typed();

 private:
  void evaluate_typed();
  // The field's text as the operator's keys left it: the native control
  // rewrites it to the number it starts with when the focus leaves, before
  // the toolkit reports the focus change. Main thread.
  wxString typed_;
  bool key_down_ = false;
  int value_before_typing_ = 0;
};
