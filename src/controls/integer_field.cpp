/*
 * Keeps one whole number in step with a text control and a pair of arrows. The text stays as typed
 * while the operator edits, and `GetValue` parses it only on demand, falling back to the last
 * stored number. Key and arrow steps both go through `step`, which starts from the typed number
 * and writes the limited result back.
 */
#include "controls/integer_field.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "controls/integer_control_dialog.h"

zvr_integer_field::zvr_integer_field(wxWindow* parent, int32_t min_value, int32_t max_value, int32_t value)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER) {
  text = new wxTextCtrl(this, wxID_ANY, wxEmptyString);
  arrows = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(text, 1, wxALIGN_CENTER_VERTICAL);
  row->Add(arrows, 0, wxEXPAND);
  SetSizer(row);
  // The arrows keep no number of their own (each step is vetoed): a range
  // this wide lets them step either way every time.
  arrows->SetRange(-1000000, 1000000);
  arrows->SetValue(0);
  // The range comes before the value: with the default 0..100 still in place, a starting value of
  // 500 would be cut to 100.
  SetRange(min_value, max_value);
  SetValue(value);
  text->Bind(wxEVT_KEY_DOWN, &zvr_integer_field::on_key, this);
  arrows->Bind(wxEVT_SPIN_UP, &zvr_integer_field::on_arrow, this);
  arrows->Bind(wxEVT_SPIN_DOWN, &zvr_integer_field::on_arrow, this);
}

int32_t zvr_integer_field::limited(int64_t v) const {
  // `std::clamp` needs its lower bound not above the upper one. With a range of 10..5 both bounds
  // become 5, so the maximum wins.
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::min(min_, max_), max_));
}

void zvr_integer_field::SetRange(int32_t min_value, int32_t max_value) {
  min_ = min_value;
  max_ = max_value;
  value_ = limited(value_);
}

void zvr_integer_field::SetValue(int32_t value) {
  value_ = limited(value);
  // `ChangeValue` sends no text event, so writing the number here does not look like typing.
  text->ChangeValue(wxString::Format("%d", value_));
}

int32_t zvr_integer_field::GetValue() const {
  long long typed = 0;
  const wxString t = GetText().Strip(wxString::both);
  if (zvr_dialog_intcontrol::plain_integer(t) && t.ToLongLong(&typed)) return limited(typed);
  return value_;
}

wxString zvr_integer_field::GetText() const { return text->GetValue(); }

void zvr_integer_field::SetSelection(long from, long to) { text->SetSelection(from, to); }

void zvr_integer_field::SetFocus() { text->SetFocus(); }

void zvr_integer_field::step(int32_t by) {
  // The sum is taken in 64 bits, so a step up from the largest `int32_t` is limited instead of
  // overflowing.
  SetValue(static_cast<int32_t>(limited(static_cast<int64_t>(GetValue()) + by)));
  text->SetInsertionPointEnd();
}

void zvr_integer_field::on_key(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_UP:
    case WXK_NUMPAD_UP:
      step(1);
      return;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
      step(-1);
      return;
    default:
      event.Skip();
  }
}

void zvr_integer_field::on_arrow(wxSpinEvent& event) {
  step(event.GetEventType() == wxEVT_SPIN_UP ? 1 : -1);
  event.Veto();
}
