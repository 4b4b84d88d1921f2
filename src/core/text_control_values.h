#pragma once

class wxKeyEvent;
class wxTextCtrl;

// Numeric single-line text controls of the dialogs. Each keeps the control's
// insertion point where it was.

// Writes value in the toolkit's default float form ("%f").
void set_textctrl_float(wxTextCtrl* control, float value);

// value becomes the control's number when the whole text reads as one that
// a float holds (finite, within a float's range); otherwise it keeps what it was.
void get_textctrl_float(wxTextCtrl* control, float& value);

// Return is taken as it is; Up and Down add or subtract the power of ten of
// the digit at the caret (relative to the decimal point) and rewrite the text
// with "%.6f". True when the key was handled.
bool step_textctrl_digit(wxTextCtrl* control, const wxKeyEvent& event);

// Replaces a formula (muParser, no variables) by its result; a text that is
// no valid formula, or whose result is not a finite number, stays.
void evaluate_textctrl_expression(wxTextCtrl* control);
