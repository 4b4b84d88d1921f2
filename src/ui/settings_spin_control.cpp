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
  zvr_platform::allow_any_spin_text(GetHandle());
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    key_down_ = true;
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
  const auto evaluate_typed = [this] {
    const wxString text = typed_.empty() ? GetTextValue() : typed_;
    typed_.clear();
    evaluate_formula(*this, text);
  };
  Bind(wxEVT_KILL_FOCUS, [evaluate_typed](wxFocusEvent& e) {
    evaluate_typed();
    e.Skip();
  });
  Bind(wxEVT_TEXT_ENTER, [evaluate_typed](wxCommandEvent& e) {
    evaluate_typed();
    e.Skip();
  });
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
  double value = 0.0;
  wxString error;
  if (!evaluate_text(text, value, error) || !std::isfinite(value)) {
    zvr_messagebox box(nullptr, error, wxEmptyString, wxOK);
    box.ShowModal();
    return false;
  }
  const double low = spin.GetMin(), high = spin.GetMax();
  const double kept = std::trunc(value) < low ? low : (std::trunc(value) > high ? high : std::trunc(value));
  spin.SetValue(static_cast<int>(kept));
  return true;
}
