/*
 * Lays out a modal dialog with two labelled spin controls and reports how it was closed. The
 * caller fills in labels, ranges and start values after construction, calls ShowModal, and reads
 * the spin controls while the dialog object still exists.
 */
#include "io/event_map_operations_reindex_dialog.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/modal_answers.h"

wxBEGIN_EVENT_TABLE(zvr_dialog_getreindex_values, wxDialog)
  EVT_SPINCTRL(wxID_ANY, zvr_dialog_getreindex_values::on_spin)
wxEND_EVENT_TABLE()

zvr_dialog_getreindex_values::zvr_dialog_getreindex_values(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "x", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  SetTitle(_("Re-Index Values"));
  const wxSize size = ConvertDialogToPixels(wxSize(438, 107));
  SetSize(size);
  // Label texts and spin values are placeholders until the caller sets them. The dialog is the
  // parent of these controls and destroys them.
  label_a = new wxStaticText(this, wxID_ANY, "AAAA");
  spin_a = new wxSpinCtrl(this, wxID_ANY, "1");
  label_b = new wxStaticText(this, wxID_ANY, "BBBB");
  spin_b = new wxSpinCtrl(this, wxID_ANY, "1");
  // An empty label with a stock id lets wxWidgets supply the button's standard text.
  auto* ok = new wxButton(this, wxID_OK, wxString());
  auto* cancel = new wxButton(this, wxID_CANCEL, wxString());
  SetSize(size);

  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* values = new wxBoxSizer(wxHORIZONTAL);
  values->Add(label_a, 0, wxALL, 5);
  values->Add(spin_a, 0, wxALL, 5);
  values->Add(label_b, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);  // the proportion widens it
  values->Add(spin_b, 0, wxALL, 5);
  column->Add(values, 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(ok, 0, wxALL, 5);
  buttons->Add(cancel, 0, wxALL, 5);
  column->Add(buttons, 0, wxALIGN_RIGHT);
  SetSizer(column);
}

int zvr_dialog_getreindex_values::ShowModal() {
  int answer = 0;
  // The lookup gets the title set in the constructor, which is the translated text.
  if (zvr_modal_answers::take_result(answer, wxID_CANCEL, GetTitle())) return answer;
  return wxDialog::ShowModal();
}

// The values are read once the dialog closes.
void zvr_dialog_getreindex_values::on_spin(wxSpinEvent&) {}
