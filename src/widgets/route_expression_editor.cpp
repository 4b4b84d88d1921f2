// Before any toolkit header: the toolkit defines _UNICODE, which would switch
// the parser's header to wide strings that the installed library does not have.
#include <muParser.h>

#include "widgets/route_expression_editor.h"

#include <cmath>
#include <memory>

#include <tinyxml.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/regex.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/config.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "widgets/route.h"

namespace {

const char* const section = "/routeediting/";
const char* const live_key = "updatewhiletyping";

// Reads the stored setting, not the check box; a missing entry counts as on.
bool live_checks_on() {
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_bool(section, live_key, true);
}

int slider_position(double value) {
  // Limited while still a double, because casting a value outside the range of int is undefined.
  // 0.2507 gives 250, 1.7 gives 1000 and -0.3 gives 0.
  const double v = std::trunc(value * 1000.0);
  if (!(v > 0.0)) return 0;  // NaN too
  return v > 1000.0 ? 1000 : static_cast<int>(v);
}

}  // namespace

wxBEGIN_EVENT_TABLE(zvr_routedialog, wxDialog)
  EVT_TEXT(zvr_routedialog::expression_box_id, zvr_routedialog::check_expression)
  EVT_TEXT_ENTER(zvr_routedialog::expression_box_id, zvr_routedialog::check_expression)
  EVT_COMBOBOX(zvr_routedialog::expression_box_id, zvr_routedialog::check_expression)
  EVT_SCROLL(zvr_routedialog::on_slider)
  EVT_CHECKBOX(wxID_ANY, zvr_routedialog::on_update_while_typing)
  EVT_BUTTON(zvr_routedialog::favourite_button_id, zvr_routedialog::add_to_favourites)
wxEND_EVENT_TABLE()

const wxString& zvr_routedialog::builtin_favourite(int index) {
  // The comment starts in column 33.
  static const wxString simplest = wxString("1.0 * x") + wxString(' ', 25) + "// the simplest - just pass";
  static const wxString negative = wxString("1.0 - x") + wxString(' ', 25) + "// the negative";
  return index == 0 ? simplest : negative;
}

zvr_routedialog::zvr_routedialog(wxWindow* parent, const wxString& title, zvr_route& edited)
    : wxDialog(parent, wxID_ANY, title), route(&edited) {
  // Every control is created with the dialog as its parent, which destroys it, so the members are
  // plain pointers that need no delete.
  help_text = new wxStaticText(
      this, help_text_id,
      _("You can enter an expression here.\nEither you choose an expression from the list OR you type your "
        "own.\n\nAll incoming values have the range [0..1] and all \noutgoing Values should have the same "
        "range."));
  separator = new wxStaticLine(this, wxID_ANY);
  base_label = new wxStaticText(this, wxID_ANY, _("Base"));
  range_label = new wxStaticText(this, wxID_ANY, _("Range"));
  base_slider = new wxSlider(this, wxID_ANY, 500, 0, 1000);
  range_slider = new wxSlider(this, wxID_ANY, 500, 0, 1000);
  const wxString builtin[] = {wxGetTranslation(builtin_favourite(0)), wxGetTranslation(builtin_favourite(1))};
  expression_box = new wxComboBox(this, expression_box_id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 2,
                                  builtin, wxCB_DROPDOWN);
  update_while_typing = new wxCheckBox(this, wxID_ANY, _("update while typing"));
  status_text = new wxTextCtrl(this, status_text_id, _("Syntax OK"), wxDefaultPosition, wxDefaultSize,
                               wxTE_READONLY);
  ok_button = new wxButton(this, wxID_OK);
  favourite_button = new wxButton(this, favourite_button_id, _("OK + add to favourites"));
  cancel_button = new wxButton(this, wxID_CANCEL);

  SetTitle(_("Expression Editor"));
  expression_box->SetSelection(0);
  status_text->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  status_text->SetFont(wxFont(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  ok_button->SetDefault();

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(help_text, 0, wxEXPAND | wxALL, 5);
  column->Add(separator, 0, wxEXPAND);
  auto* grid = new wxFlexGridSizer(2, 2, 5, 5);
  grid->AddGrowableCol(0);
  grid->AddGrowableCol(1);
  grid->Add(base_label, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
  grid->Add(range_label, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
  grid->Add(base_slider, 1, wxEXPAND | wxALL, 5);
  grid->Add(range_slider, 1, wxEXPAND | wxALL, 5);
  column->Add(grid, 0, wxEXPAND);
  auto* entry_row = new wxBoxSizer(wxHORIZONTAL);
  entry_row->Add(expression_box, 2, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  entry_row->Add(update_while_typing, 1, wxALL, 5);
  column->Add(entry_row, 0, wxEXPAND);
  column->Add(status_text, 0, wxEXPAND | wxALL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(ok_button, 0, wxALL, 5);
  buttons->Add(favourite_button, 0, wxALL, 5);
  buttons->Add(cancel_button, 0, wxALL, 5);
  column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
  SetSizerAndFit(column);
  Layout();
  CentreOnParent(wxBOTH);

  // Setting the box from code sends no check box event, so this does not write the setting back.
  update_while_typing->SetValue(live_checks_on());

  // The copy is owned here and must outlive the loop below, whose element pointers and attribute
  // texts point into it.
  std::unique_ptr<TiXmlElement> stored;
  {
    SingletonAccessor<zvr_config> cfg;
    stored = cfg->get_section_copy(section);
  }
  // Stored favourites replace the built-in pair instead of extending it; without a stored one the
  // pair stays. An element lacking the attribute becomes an empty row.
  if (const TiXmlElement* first = stored ? stored->FirstChildElement("favourite") : nullptr) {
    expression_box->Clear();
    for (const TiXmlElement* e = first; e; e = e->NextSiblingElement()) {
      const char* expression = e->Attribute("expression");
      expression_box->Append(expression ? from_bytes(expression) : wxString());
    }
  }

  // No text event: opening the editor is no edit.
  expression_box->ChangeValue(edited.formula);
  read_sliders_from(edited.formula);
  SetName("zvr_modaldialog_but_keep_painting");
}

zvr_routedialog::~zvr_routedialog() = default;

// Sets the sliders from the first "base + range*x" or "base - range*x" found anywhere in the text:
// "0.25 - 0.5*x" gives positions 250 and 500 and the sign '-'. A formula of another shape, such as
// the default "1.0 * x" with no base, leaves the sliders and the sign as they were.
void zvr_routedialog::read_sliders_from(const wxString& formula) {
  wxRegEx linear("([-+]?[0-9]*\\.?[0-9]+) *([-+]) *([-+]?[0-9]*\\.?[0-9]+) *\\*x", wxRE_EXTENDED);
  if (!linear.IsValid() || !linear.Matches(formula)) return;
  double base = 0.0, range = 0.0;
  // Both numbers are converted before any control changes, so a failure leaves no half-read state.
  // ToCDouble expects a decimal point whatever the locale.
  if (!linear.GetMatch(formula, 1).ToCDouble(&base) || !linear.GetMatch(formula, 3).ToCDouble(&range)) return;
  // The operator and the number's own sign combine: "0.5 - -0.2*x" yields a range of +0.2, so the
  // sign becomes '+' and the slider goes to 200.
  if (linear.GetMatch(formula, 2) == "-") range = -range;
  range_sign = range < 0.0 ? '-' : '+';
  base_slider->SetValue(slider_position(base));
  range_slider->SetValue(slider_position(std::fabs(range)));
}

// Tries the text on the route without storing it and shows the outcome in the status line. The
// event is not looked at, which lets on_slider pass one it made itself.
void zvr_routedialog::check_expression(wxCommandEvent& /*event*/) {
  if (!live_checks_on()) return;
  zvr_route* r = route.get();
  if (!r) return;
  const wxString text = expression_box->GetValue();
  try {
    r->compile_formula(text);
  } catch (const mu::ParserError& e) {
    status_text->SetValue(_("Error") + ":" + from_bytes(e.GetMsg()));
    return;
  } catch (...) {
    // Other exceptions stop here instead of leaving the event handler; the status line and the
    // route's formula stay as they were.
    return;
  }
  status_text->SetValue("Syntax Ok.");
  // Reached only by text that has just compiled. set_formula answers a bad text with a message and
  // the default formula, which would disturb the user at every half-typed expression.
  if (update_while_typing->GetValue()) r->set_formula(text);
}

// Rewrites the whole expression from both sliders, whichever moved, and so replaces any free text.
// Positions 250 and 500 with the sign '-' give "0.250 - 0.500*x", a form read_sliders_from can
// read back.
void zvr_routedialog::on_slider(wxScrollEvent& event) {
  const float base = static_cast<float>(base_slider->GetValue()) * 0.001f;
  const float range = static_cast<float>(range_slider->GetValue()) * 0.001f;
  // In the C locale whatever the operator's: the parser reads points only.
  expression_box->ChangeValue(wxString::FromCDouble(base, 3) + " " + wxString(range_sign) + " " +
                              wxString::FromCDouble(range, 3) + "*x");
  // ChangeValue sends no text event, so the check is called directly and runs once per movement.
  wxCommandEvent check(wxEVT_TEXT, expression_box_id);
  check_expression(check);
  event.Skip();
}

// Stores the choice at once, whether the dialog ends with OK or Cancel. check_expression reads
// this setting first, so clearing the box stops the syntax check as well as the updates.
void zvr_routedialog::on_update_while_typing(wxCommandEvent& event) {
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_bool(section, live_key, update_while_typing->GetValue());
  }
  event.Skip();
}

void zvr_routedialog::add_to_favourites(wxCommandEvent& /*event*/) {
  TiXmlElement favourites("routeediting");
  auto add = [&favourites](const wxString& text) {
    TiXmlElement favourite("favourite");
    favourite.SetAttribute("expression", to_bytes(text));
    // InsertEndChild stores a copy, so the local element may end with the lambda.
    favourites.InsertEndChild(favourite);
  };
  // The present list is written out again because stored favourites replace the built-in ones when
  // the dialog next opens; the first use therefore saves the built-in pair too.
  for (unsigned int i = 0; i < expression_box->GetCount(); ++i) add(expression_box->GetString(i));
  add(expression_box->GetValue());
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->replace_section(section, favourites);
  }
  // Ends like the OK button: edit_formula then takes the text from the box and sets it on the
  // route. EndModal needs the dialog to be running modally.
  EndModal(wxID_OK);
}
