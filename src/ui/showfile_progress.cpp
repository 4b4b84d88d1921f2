/*
 * Builds a fixed column of title, gauge and step line, and passes the setters straight to those
 * controls. A caller sets the range and texts, then calls advance for a finished part and
 * refresh_now to make the change visible while the event loop stands still.
 */
#include "ui/showfile_progress.h"

#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

zvr_progressdialog::zvr_progressdialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Progress ..."), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, window_name) {
  SetTitle("Progress");
  wxStaticBoxSizer* column = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("Progress ..."));
  wxWindow* box = column->GetStaticBox();
  title_line_ = new wxStaticText(box, wxID_ANY, "label_1", wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  column->Add(title_line_, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 5);
  // The range of 10 holds until set_range gives the real number of parts.
  gauge_ = new wxGauge(box, wxID_ANY, 10, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
  gauge_->SetMinSize(wxSize(200, 16));
  column->Add(gauge_, 0, 0, 0);
  step_line_ = new wxStaticText(box, wxID_ANY, "label_1", wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  column->Add(step_line_, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 5);
  SetSizer(column);
  column->Fit(this);
  Layout();
  Centre();
}

void zvr_progressdialog::set_title_line(const wxString& text) { title_line_->SetLabel(text); }

void zvr_progressdialog::set_step_line(const wxString& text) { step_line_->SetLabel(text); }

void zvr_progressdialog::set_range(int range) { gauge_->SetRange(range); }

void zvr_progressdialog::advance() {
  // The gauge stops at its range: at 10 of 10 a further call changes nothing, so surplus calls do
  // no harm.
  if (gauge_->GetValue() < gauge_->GetRange()) gauge_->SetValue(gauge_->GetValue() + 1);
}

void zvr_progressdialog::refresh_now() { Update(); }

int zvr_progressdialog::value() const { return gauge_->GetValue(); }

int zvr_progressdialog::range() const { return gauge_->GetRange(); }

wxString zvr_progressdialog::step_line() const { return step_line_->GetLabel(); }
