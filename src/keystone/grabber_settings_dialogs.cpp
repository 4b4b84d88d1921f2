/*
 * Shows the two grabber settings dialogs and copies their fields into the caller's settings. Each
 * first asks for a queued modal answer, which decides without opening a window and leaves the
 * settings as passed in; otherwise it builds label and control pairs in a two-column grid, runs
 * show_with_ok_cancel and writes the settings after OK alone. The dialogs live on the stack and
 * own their controls, so the values are read before the function returns.
 */
#include "keystone/grabber_settings_dialogs.h"

#include <algorithm>

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gl/render_output.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "keystone/grabber_artnet.h"
#include "keystone/grabber_ip.h"

namespace {

// Lays the content out over OK and Cancel and shows the dialog modally;
// true when the user pressed OK.
bool show_with_ok_cancel(wxDialog& dialog, wxSizer* content) {
  // SetSizerAndFit gives the sizer tree to the dialog, which deletes it, so the sizers made with
  // new have no delete here.
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(content, 1, wxALL | wxEXPAND, 10);
  top->Add(dialog.CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER, 5);
  dialog.SetSizerAndFit(top);
  dialog.Centre();
  const int result = dialog.ShowModal();
  return result == wxID_OK;
}

}  // namespace

bool zvr_run_artnet_grabber_dialog(t_artnet_grabber_settings& s) {
  int answer = wxID_CANCEL;
  if (zvr_modal_answers::take_result(answer, wxID_CANCEL, "Art-Net Grab Size")) return answer == wxID_OK;
  int rw = 1, rh = 1;
  zvr_get_render_size(rw, rh);
  wxDialog dialog(zvr_main_window(), wxID_ANY, wxGetTranslation("Define Grab Size"));
  dialog.SetTitle(wxGetTranslation("Art-Net Grab Size"));
  auto* grid = new wxFlexGridSizer(5, 2, 5, 5);
  const auto spin = [&](const char* label, int lo, int hi, int initial) {
    grid->Add(new wxStaticText(&dialog, wxID_ANY, wxGetTranslation(label)), 0, wxALIGN_CENTER_VERTICAL);
    auto* c = new wxSpinCtrl(&dialog, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, lo, hi,
                             initial);
    grid->Add(c, 1, wxEXPAND);
    return c;
  };
  // The output's size is the upper limit, and the start value is cut to fit it: on an output 8
  // pixels wide the width starts at 8, not 16.
  wxSpinCtrl* width = spin("Grab Width (Pixel)", 1, rw, std::min(16, rw));
  wxSpinCtrl* height = spin("Grab Height (Pixel)", 1, rh, std::min(16, rh));
  wxSpinCtrl* universe = spin("Universe", 0, zvr_keystone2grabber_artnet::max_universe, 0);
  wxSpinCtrl* offset = spin("Offset Inside Universe", 0, 100, 0);
  grid->Add(new wxStaticText(&dialog, wxID_ANY, wxGetTranslation("Output Type")), 0, wxALIGN_CENTER_VERTICAL);
  wxArrayString types;
  // The order is the value: the selection index is stored as output_type, where
  // grabber_pack_output takes 0 as RGB, 1 as RGBW and 2 as RGB Sum.
  types.Add(wxGetTranslation("RGB"));
  types.Add(wxGetTranslation("RGBW"));
  types.Add(wxGetTranslation("RGB Sum"));
  auto* type = new wxChoice(&dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, types);
  type->SetSelection(0);
  grid->Add(type, 1, wxEXPAND);
  if (!show_with_ok_cancel(dialog, grid)) return false;
  s.width = width->GetValue();
  s.height = height->GetValue();
  s.universe = universe->GetValue();
  s.offset = offset->GetValue();
  s.output_type = type->GetSelection();
  return true;
}

bool zvr_run_network_grabber_dialog(t_network_grabber_settings& s) {
  int answer = wxID_CANCEL;
  if (zvr_modal_answers::take_result(answer, wxID_CANCEL, "Network Grabber Settings")) return answer == wxID_OK;
  wxDialog dialog(zvr_main_window(), wxID_ANY, wxGetTranslation("Network Grabber Settings"));
  auto* box = new wxStaticBoxSizer(wxVERTICAL, &dialog, wxGetTranslation("Grabbing Rectangle and Resolution"));
  // Six rows hold the two spin controls and four text fields; a further field needs a larger row
  // count.
  auto* grid = new wxFlexGridSizer(6, 2, 5, 5);
  const auto label = [&](const char* text) {
    grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, wxGetTranslation(text)), 0, wxALIGN_CENTER_VERTICAL);
  };
  const auto spin = [&](const char* text, int value) {
    label(text);
    auto* c = new wxSpinCtrl(box->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxSP_ARROW_KEYS, 0, 4096, value);
    // A disabled control still returns its value, so a fixed size comes back from the dialog
    // unchanged.
    c->Enable(!s.size_fixed);
    grid->Add(c, 1, wxEXPAND);
    return c;
  };
  const auto field = [&](const char* text, double value) {
    label(text);
    // Written in C form, with a point as decimal sign whatever the locale, to match ToCDouble when
    // the text is read back.
    auto* c = new wxTextCtrl(box->GetStaticBox(), wxID_ANY, wxString::FromCDouble(value));
    grid->Add(c, 1, wxEXPAND);
    return c;
  };
  wxSpinCtrl* width = spin("Grabber Width (Pixels)", s.width);
  wxSpinCtrl* height = spin("Grabber Height (Pixels)", s.height);
  wxTextCtrl* left = field("Grabber Left", s.left);
  wxTextCtrl* bottom = field("Grabber Bottom", s.bottom);
  wxTextCtrl* rect_width = field("Grabber Width", s.rect_width);
  wxTextCtrl* rect_height = field("Grabber Height", s.rect_height);
  box->Add(grid, 1, wxALL | wxEXPAND, 5);
  if (!show_with_ok_cancel(dialog, box)) return false;
  const auto number = [](const wxTextCtrl* c) {
    double v = 0.0;
    return c->GetValue().ToCDouble(&v) ? v : 0.0;
  };
  s.width = width->GetValue();
  s.height = height->GetValue();
  s.left = number(left);
  s.bottom = number(bottom);
  s.rect_width = number(rect_width);
  s.rect_height = number(rect_height);
  return true;
}
