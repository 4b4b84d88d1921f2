/*
 * Builds a question dialog with two answers and a tick box, stacked in one vertical sizer. The
 * choice comes back as the dialog's return code, wxID_CANCEL for the external codec and wxID_OK
 * for the internal one, while the tick is read separately through remember(). The dialog owns its
 * controls and sizers, so nothing here is deleted by hand.
 */
#include "media/movie_codec_dialog.h"

#include <cstdio>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

zvr_ffmpegdialog::zvr_ffmpegdialog(const wxString& title)
    : wxDialog(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
  wxBoxSizer* const column = new wxBoxSizer(wxVERTICAL);

  wxStaticText* const heading = new wxStaticText(this, wxID_ANY, wxGetTranslation("Choose Internal vs. External Codec"),
                                                 wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  wxFont bold = heading->GetFont();
  bold.SetPointSize(10);
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  heading->SetFont(bold);
  column->Add(heading, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  column->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);

  wxBoxSizer* const columns = new wxBoxSizer(wxHORIZONTAL);
  const auto add_column = [&](const char* text) {
    wxBoxSizer* const one = new wxBoxSizer(wxVERTICAL);
    // An empty spacer that keeps the column at least 180 pixels wide, however short the translated
    // text is.
    one->Add(180, 5);
    one->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(text)), 0, wxALL, 5);
    columns->Add(one, 1, wxEXPAND);
  };
  add_column("External Codec:\n  - No capture process\n  - Audio\n");
  add_column(
      "Internal Codec:\n  - Full Performance\n  - Full Speed Control incl. Slomo\n  - Capture process needed\n  - No "
      "Audio\n");
  column->Add(columns, 0, wxEXPAND);

  column->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
  column->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation("In Doubt, Choose 'External'")), 0,
              wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
  column->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);

  wxBoxSizer* const buttons = new wxBoxSizer(wxHORIZONTAL);
  // As the cancel button this is also the answer for Escape and the close box, so dismissing the
  // dialog means the external codec.
  wxButton* const external = new wxButton(this, wxID_CANCEL, wxGetTranslation("External Codec"));
  buttons->Add(external, 0, wxALL, 5);
  buttons->Add(new wxButton(this, wxID_OK, wxGetTranslation("Internal Codec")), 0, wxALL, 5);
  remember_box = new wxCheckBox(this, wxID_ANY, wxGetTranslation("Remember for this file"));
  remember_box->SetValue(true);
  buttons->Add(remember_box, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);

  Bind(wxEVT_BUTTON, &zvr_ffmpegdialog::OnLoadUncached, this, wxID_CANCEL);
  // Fitted once the sizer is complete, and centred afterwards because centring depends on the
  // final size.
  SetSizerAndFit(column);
  Centre(wxBOTH);
  external->SetFocus();
}

// Call this while the dialog still exists, since the box is destroyed with it. The box starts
// ticked, so a dialog dismissed untouched still returns true.
bool zvr_ffmpegdialog::remember() const { return remember_box->GetValue(); }

void zvr_ffmpegdialog::OnLoadUncached(wxCommandEvent& event) {
  std::puts("Event handler (zvr_ffmpegdialog::OnLoadUncached) not implemented yet");
  event.Skip();  // the dialog's own handling ends it with the cancel answer
}
