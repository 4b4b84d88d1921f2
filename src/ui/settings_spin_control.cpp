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

zvr_wxspinctrl::zvr_wxspinctrl(wxWindow* parent, int low, int high, int initial, const wxSize& size)
    : wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, size, wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, low,
                 high, initial) {
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    evaluate_expression(*this);
    e.Skip();
  });
  Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent& e) {
    evaluate_expression(*this);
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

bool zvr_wxspinctrl::evaluate_expression(wxSpinCtrl& spin) {
  double value = 0.0;
  wxString error;
  if (!evaluate_text(spin.GetTextValue(), value, error) || !std::isfinite(value)) {
    zvr_messagebox box(nullptr, error, wxEmptyString, wxOK);
    box.ShowModal();
    return false;
  }
  const double low = spin.GetMin(), high = spin.GetMax();
  const double kept = std::trunc(value) < low ? low : (std::trunc(value) > high ? high : std::trunc(value));
  spin.SetValue(static_cast<int>(kept));
  return true;
}
