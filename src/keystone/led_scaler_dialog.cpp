/*
 * Builds the form for one LED fixture and runs it as a modal dialog. The constructor puts the rows
 * into a grid, starting from the defaults of t_led_scaler_values; values reads the controls back,
 * and zvr_run_led_scaler_dialog hands the numbers over only after OK. A render size of 0 can be
 * entered here and is refused by zvr_led_scaler_geometry.
 */
#include "keystone/led_scaler_dialog.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/modal_answers.h"
#include "core/process_state.h"

zvr_dialog_led_scaler::zvr_dialog_led_scaler(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("LED Scaler")) {
  // Six rows of five cells, filled left to right, so each row must add exactly five items or the
  // following ones shift.
  auto* grid = new wxFlexGridSizer(6, 5, 2, 1);
  const auto text = [&](const char* label, int flags, int border) {
    grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(label)), 0, flags, border);
  };
  const auto spin = [&](int lo, int hi, int initial) {
    // The dialog is the control's parent and deletes it, so the member pointers stay valid as long
    // as the dialog lives.
    auto* c = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxSP_ARROW_KEYS, lo, hi, initial);
    grid->Add(c, 0, wxALL, 5);
    return c;
  };
  const auto row = [&](const char* label, wxSpinCtrl*& first, int lo1, int hi1, int v1, const char* separator,
                       wxSpinCtrl*& second, int lo2, int hi2, int v2, const char* unit) {
    text(label, wxALL, 5);
    first = spin(lo1, hi1, v1);
    text(separator, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 0);
    second = spin(lo2, hi2, v2);
    text(unit, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  };
  const t_led_scaler_values d;
  row("Real Scene Size", real_scene_width, 1, 100000, d.real_scene_width, "x", real_scene_height, 1, 100000,
      d.real_scene_height, "cm");
  row("Render Scene Size", render_width, 0, 19200, d.render_width, "x", render_height, 0, 10800, d.render_height,
      "Pixel");
  row("Output Render Position (Left/Top)", output_left, 0, 19200, d.output_left, "/", output_top, 0, 19200,
      d.output_top, "Pixel");
  row("Real Fixture Size", fixture_width, 0, 1000, d.fixture_width, "x", fixture_height, 1, 1000, d.fixture_height,
      "cm");
  row("Real Fixture Position (Left/Top )", fixture_left, 0, 1000, d.fixture_left, "/", fixture_top, 0, 1000,
      d.fixture_top, "cm");
  text("Fixture Pixel Pitch", wxALL, 5);
  // Two empty cells keep the single pitch control in the column of the second values.
  grid->Add(20, 20);
  grid->Add(20, 20);
  pixel_pitch = spin(1, 100, d.pixel_pitch);
  text("mm", wxALL | wxALIGN_CENTER_VERTICAL, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // The standard ids are enough: wxDialog ends ShowModal with the id of the pressed button,
  // without a handler here.
  buttons->Add(new wxButton(this, wxID_OK), 0, 0, 0);
  buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxLEFT, 10);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 1, wxEXPAND, 0);
  top->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
  SetSize(ConvertDialogToPixels(wxSize(335, 171)));
  SetSizer(top, true);
  Layout();
}

zvr_dialog_led_scaler::~zvr_dialog_led_scaler() = default;

t_led_scaler_values zvr_dialog_led_scaler::values() const {
  t_led_scaler_values v;
  v.real_scene_width = real_scene_width->GetValue();
  v.real_scene_height = real_scene_height->GetValue();
  v.render_width = render_width->GetValue();
  v.render_height = render_height->GetValue();
  v.output_left = output_left->GetValue();
  v.output_top = output_top->GetValue();
  v.fixture_width = fixture_width->GetValue();
  v.fixture_height = fixture_height->GetValue();
  v.fixture_left = fixture_left->GetValue();
  v.fixture_top = fixture_top->GetValue();
  v.pixel_pitch = pixel_pitch->GetValue();
  return v;
}

bool zvr_run_led_scaler_dialog(t_led_scaler_values& values) {
  int answer = wxID_CANCEL;
  // An answer waiting in the queue replaces the window, so nothing is shown. OK yields the
  // defaults, and any other answer leaves values as they were.
  if (zvr_modal_answers::take_result(answer, wxID_CANCEL, "LED Scaler")) {
    if (answer == wxID_OK) values = t_led_scaler_values{};
    return answer == wxID_OK;
  }
  zvr_dialog_led_scaler dialog(zvr_main_window());
  const int result = dialog.ShowModal();
  if (result != wxID_OK) return false;
  // Read while the dialog still exists, since the controls go with it.
  values = dialog.values();
  return true;
}
