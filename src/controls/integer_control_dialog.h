#pragma once
#include <cstdint>

#include <wx/dialog.h>
#include <wx/string.h>

#include "controls/integer_control.h"

class wxRadioBox;
class wxTextCtrl;
class zvr_integer_field;
class wxCommandEvent;
class wxKeyEvent;

// The number settings dialog of the integer control: a number, a time in a
// chosen display format, or a pool of numbers. It stands in the controls
// until the settings dialogs take it over; its layout is the control's.
class zvr_dialog_intcontrol : public wxDialog {
 public:
  zvr_dialog_intcontrol(wxWindow* parent, bool pool_enabled, bool time_mode, int32_t display_format,
                        const wxString& pool_text, int32_t min_value, int32_t max_value, int32_t value);
  ~zvr_dialog_intcontrol() override;

  // With flag 0 first selects the type and format from the stored state;
  // then enables and focuses only the field of the selected type. The pool
  // field holds the pool only while its type is selected: leaving it moves
  // the typed pool into pool_text, returning puts it back.
  void update_controls(int flag);
  // An optional sign and decimal digits only: a number, not a pool.
  static bool plain_integer(const wxString& text);
  // What the operator entered, as the control applies it.
  t_intcontrol_entry entry() const;
  // Why an entry of the "Number" type cannot be taken (a text that is no
  // whole number, or no time in the entry's display format in time mode);
  // empty when it can. A pool is read as its items allow.
  static wxString refusal(const t_intcontrol_entry& entry, bool time_mode);

  wxRadioBox* type_choice = nullptr;
  zvr_integer_field* number_field = nullptr;
  wxTextCtrl* time_field = nullptr;
  wxTextCtrl* pool_field = nullptr;
  wxRadioBox* format_choice = nullptr;
  bool pool_enabled;
  bool time_mode;
  int32_t display_format;
  wxString pool_text;

 private:
  void on_type(wxCommandEvent& event);
  void on_format(wxCommandEvent& event);
  // OK takes only what can be read: a typo must not become another value.
  void on_ok(wxCommandEvent& event);
  void on_char_hook(wxKeyEvent& event);
};
