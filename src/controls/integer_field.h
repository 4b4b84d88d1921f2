#pragma once
#include <cstdint>

#include <wx/panel.h>
#include <wx/string.h>

class wxKeyEvent;
class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

// A whole-number field with step arrows, stepped also by the Up and Down
// keys. Unlike the toolkit's own spin control it keeps every character
// typed, so that a text that is no number can be refused rather than read
// as the digits it happens to hold. Main thread only.
class zvr_integer_field : public wxPanel {
 public:
  zvr_integer_field(wxWindow* parent, int32_t min_value, int32_t max_value, int32_t value);

  void SetRange(int32_t min_value, int32_t max_value);
  // Writes the number into the field, limited to the range.
  void SetValue(int32_t value);
  // The typed number when the text is one, limited to the range; else the
  // last number the field held.
  int32_t GetValue() const;
  // The text as typed.
  wxString GetText() const;
  // Selects the typed text, from..to as the text control counts (-1, -1: all).
  void SetSelection(long from, long to);
  void SetFocus() override;
  bool AcceptsFocus() const override { return false; }  // the text inside takes it

  wxTextCtrl* text = nullptr;
  wxSpinButton* arrows = nullptr;

 private:
  int32_t limited(int64_t v) const;
  void step(int32_t by);
  void on_key(wxKeyEvent& event);
  void on_arrow(wxSpinEvent& event);

  int32_t min_ = 0;
  int32_t max_ = 100;
  int32_t value_ = 0;
};
