#include "core/text_control_values.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <muParser.h>
#include <string>
#include <wx/event.h>
#include <wx/textctrl.h>

#include "core/text_codec.h"

namespace {

bool leading_minus(const wxString& text) {
  const wxString trimmed = wxString(text).Trim(false);
  return !trimmed.empty() && trimmed[0] == '-';
}

// Sets the text without a text-changed event and puts the caret back inside it.
void replace_text(wxTextCtrl* control, const wxString& text, long insertion) {
  control->ChangeValue(text);
  const long last = control->GetLastPosition();
  control->SetInsertionPoint(insertion < 0 ? 0 : (insertion > last ? last : insertion));
}

// The text as a decimal number: the toolkit's reading also takes
// hexadecimal ("0x.5", "-0x1p3"), which nobody types as a number here, so a
// letter other than an exponent's refuses the text.
bool read_decimal(const wxString& text, double& number) {
  for (const wxUniChar c : text) {
    const wxUniChar::value_type v = c.GetValue();
    if (v < 128 && std::isalpha(static_cast<int>(v)) && v != 'e' && v != 'E') return false;
  }
  return text.ToDouble(&number);
}

}  // namespace

void set_textctrl_float(wxTextCtrl* control, float value) {
  if (!control) return;
  const long insertion = control->GetInsertionPoint();
  wxString text;
  text << value;
  replace_text(control, text, insertion);
}

void get_textctrl_float(wxTextCtrl* control, float& value) {
  if (!control) return;
  double number = 0.0;
  // "inf", "nan" and numbers beyond a float read as numbers too; taken, they
  // would spread into the values as infinities.
  if (read_decimal(control->GetValue(), number) && std::isfinite(number) && std::fabs(number) <= FLT_MAX)
    value = static_cast<float>(number);
}

bool step_textctrl_digit(wxTextCtrl* control, const wxKeyEvent& event) {
  if (!control) return false;
  const int key = event.GetKeyCode();
  if (key == WXK_RETURN) return true;
  const wxString text = control->GetValue();
  double number = 0.0;
  if (!read_decimal(text, number)) return false;
  long caret = control->GetInsertionPoint();
  if (caret <= 0) caret = 1;
  const int dot = text.Find('.');
  if (dot == wxNOT_FOUND) return false;
  const double step = std::pow(10.0, static_cast<double>(dot - caret));
  if (key == WXK_UP)
    number += step;
  else if (key == WXK_DOWN)
    number -= step;
  else
    return false;
  const wxString stepped = wxString::Format("%.6f", number);
  // The caret follows the digit when a sign appears or goes; judged on the
  // texts, so a value stepped to zero (no sign) counts as the sign going.
  const bool had_minus = leading_minus(text);
  const bool has_minus = leading_minus(stepped);
  const long shift = (!had_minus && has_minus) ? 1 : ((had_minus && !has_minus) ? -1 : 0);
  replace_text(control, stepped, caret + shift);
  return true;
}

void evaluate_textctrl_expression(wxTextCtrl* control) {
  if (!control) return;
  const long insertion = control->GetInsertionPoint();
  double result = 0.0;
  try {
    mu::Parser parser;
    parser.SetExpr(to_bytes(control->GetValue()));
    result = parser.Eval();
  } catch (const mu::Parser::exception_type&) {
    return;
  }
  // "inf" or "nan" would read back as a number and spread into the values.
  if (!std::isfinite(result)) return;
  wxString text;
  text << result;
  replace_text(control, text, insertion);
}
