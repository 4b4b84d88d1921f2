// Before any toolkit header: the toolkit defines _UNICODE, which would switch
// the parser's header to wide strings that the installed library does not have.
#include <muParser.h>
#include <string>
#include <type_traits>
static_assert(std::is_same<mu::string_type, std::string>::value, "muParser.h must come before every toolkit header");

#include "ui/settings_spin_control.h"

#include <cmath>

#include <wx/textctrl.h>

#include "core/messagebox.h"
#include "platform/spin_text_entry.h"

zvr_wxspinctrl::zvr_wxspinctrl(wxWindow* parent, int low, int high, int initial, const wxSize& size)
    : wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, size, wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, low,
                 high, initial) {
  value_before_typing_ = initial;
  zvr_platform::allow_any_spin_text(GetHandle());
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    // Tab moves the focus while it is held: the native control's rewrite of
    // the text then is no typing, and the key's release goes to another window.
    if (e.GetKeyCode() == WXK_TAB) {
      key_down_ = false;
      evaluate_typed();
    } else {
      key_down_ = true;
    }
    e.Skip();
  });
  Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
    key_down_ = false;
    e.Skip();
  });
  Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
    if (key_down_) typed_ = GetTextValue();
    e.Skip();
  });
  // The native control reads a wrong text as some number of its own: the
  // value a rejected formula keeps is the one the field had when entered.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    value_before_typing_ = GetValue();
    e.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    key_down_ = false;
    evaluate_typed();
    e.Skip();
  });
  Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent& e) {
    evaluate_typed();
    e.Skip();
  });
}

void zvr_wxspinctrl::evaluate_typed() {
  const wxString text = typed_.empty() ? GetTextValue() : typed_;
  typed_.clear();
  if (evaluate_formula(*this, text, value_before_typing_)) value_before_typing_ = GetValue();
}

void zvr_wxspinctrl::commit_typed() {
  if (!typed_.empty()) evaluate_typed();
}

bool zvr_wxspinctrl::evaluate_text(const wxString& text, double& value, wxString& error) {
  try {
    mu::Parser parser;
    parser.SetExpr(std::string(text.utf8_str()));
    value = parser.Eval();
    return true;
  } catch (const mu::Parser::exception_type& e) {
    error = wxString::FromUTF8(e.GetMsg().c_str());
  }
  return false;
}

bool zvr_wxspinctrl::evaluate_expression(wxSpinCtrl& spin) { return evaluate_formula(spin, spin.GetTextValue()); }

bool zvr_wxspinctrl::evaluate_formula(wxSpinCtrl& spin, const wxString& text) {
  return evaluate_formula(spin, text, spin.GetValue());
}

bool zvr_wxspinctrl::evaluate_formula(wxSpinCtrl& spin, const wxString& text, int kept_value) {
  double value = 0.0;
  wxString error;
  if (!evaluate_text(text, value, error) || !std::isfinite(value)) {
    // The field shows the value kept again, so that leaving it asks no more.
    spin.SetValue(kept_value);
    zvr_messagebox box(nullptr, error, wxEmptyString, wxOK);
    box.ShowModal();
    return false;
  }
  const double low = spin.GetMin(), high = spin.GetMax();
  const double kept = std::trunc(value) < low ? low : (std::trunc(value) > high ? high : std::trunc(value));
  spin.SetValue(static_cast<int>(kept));
  return true;
}
