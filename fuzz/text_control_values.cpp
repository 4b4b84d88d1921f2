// Numbers typed into the dialogs' text controls. Input: the caret, a key
// choice, then the text.
//   A float taken from the text is a finite number (a control keeps its value
//   otherwise), also after an arrow key stepped the text;
//   the caret stays inside the text;
//   a formula is replaced by a finite number or left as it was.
#include <cmath>
#include <cstdint>
#include <string>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "core/text_codec.h"
#include "core/text_control_values.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "input_choice.h"

namespace {

constexpr int k_keys[] = {WXK_UP, WXK_DOWN, WXK_RETURN, WXK_LEFT, 'a'};

// A frame that is never shown, holding the control.
wxTextCtrl* text_control() {
  static wxTextCtrl* control = new wxTextCtrl(new wxFrame(nullptr, wxID_ANY, "fuzz"), wxID_ANY);
  return control;
}

void check_caret(wxTextCtrl* control) {
  const long caret = control->GetInsertionPoint();
  ZVR_FUZZ_CHECK(caret >= 0 && caret <= control->GetLastPosition());
}

void check_float_taken(wxTextCtrl* control) {
  float value = 7.0f;
  get_textctrl_float(control, value);
  if (!std::isfinite(value))
    zvr_fuzz::fail("\"" + to_bytes(control->GetValue()) + "\" taken as " + std::to_string(value));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("text_control_values", zvr_fuzz::t_toolkit::display);
  text_control();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const long caret = data[0];
  const int key = zvr_fuzz::pick(k_keys, data[1]);
  const wxString text = from_bytes(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
  wxTextCtrl* control = text_control();

  control->ChangeValue(text);
  control->SetInsertionPoint(caret);
  check_float_taken(control);
  wxKeyEvent event(wxEVT_KEY_DOWN);
  event.m_keyCode = key;
  step_textctrl_digit(control, event);
  check_caret(control);
  check_float_taken(control);

  control->ChangeValue(text);
  control->SetInsertionPoint(caret);
  const wxString before = control->GetValue();
  evaluate_textctrl_expression(control);
  check_caret(control);
  const wxString after = control->GetValue();
  double result = 0.0;
  if (after != before && !(after.ToDouble(&result) && std::isfinite(result)))
    zvr_fuzz::fail("formula \"" + to_bytes(before) + "\" replaced by \"" + to_bytes(after) + "\"");
  return 0;
}
