/*
 * Builds a small form with two text fields and passes their content on unparsed. The constructor
 * creates and arranges the controls, set_values then writes the ranges into the labels and the
 * start values into the fields, and the caller reads both texts once the dialog has closed with
 * OK. Number checks and range limits are left to that caller.
 */
#include "controls/spline_value_dialog.h"

#include <wx/button.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

zvr_dialog_enterrealvalue::zvr_dialog_enterrealvalue(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Enter new value pair"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
  SetTitle(wxGetTranslation("Enter values"));
  auto* grid = new wxFlexGridSizer(2, 2, 5, 5);
  // Only the field column takes up spare width; the labels keep their own.
  grid->AddGrowableCol(1);
  x_label = new wxStaticText(this, wxID_ANY, "X:");
  x_field = new wxTextCtrl(this, wxID_ANY);
  y_label = new wxStaticText(this, wxID_ANY, "Y:");
  y_field = new wxTextCtrl(this, wxID_ANY);
  grid->Add(x_label, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(x_field, 1, wxEXPAND);
  grid->Add(y_label, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(y_field, 1, wxEXPAND);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // The stock ids give both buttons their captions and let wxDialog end ShowModal with that id, so
  // no click handlers are needed.
  buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, 5);
  buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 5);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 1, wxEXPAND | wxALL, 5);
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);  // the buttons carry their own 5-pixel borders
  SetSizer(top);
  SetSize(350, 121);
  Layout();
  Centre(wxBOTH);
  // The fields take any text; what they hold is read on OK.
  Bind(wxEVT_TEXT, [](wxCommandEvent& e) {
    wxLogDebug("Event handler (zvr_dialog_enterrealvalue::OnText) not implemented yet");
    e.Skip();
  });
}

zvr_dialog_enterrealvalue::~zvr_dialog_enterrealvalue() = default;

void zvr_dialog_enterrealvalue::set_values(double x, double x_min, double x_max, double y, double y_min,
                                           double y_max) {
  x_label->SetLabel("X [" + wxString::Format("%g", x_min) + ".." + wxString::Format("%g", x_max) + "]:");
  y_label->SetLabel("Y [" + wxString::Format("%g", y_min) + ".." + wxString::Format("%g", y_max) + "]:");
  // "%f" keeps six decimals, so an untouched field reads back rounded: a third returns as
  // 0.333333.
  x_field->SetValue(wxString::Format("%f", x));
  y_field->SetValue(wxString::Format("%f", y));
  // The range texts change the label widths, so the columns are arranged again.
  Layout();
}

wxString zvr_dialog_enterrealvalue::x_text() const { return x_field->GetValue(); }
wxString zvr_dialog_enterrealvalue::y_text() const { return y_field->GetValue(); }
