#pragma once
#include <wx/dialog.h>

#include "keystone/led_scaler.h"

class wxSpinCtrl;
class wxWindow;

// The modal "LED Scaler" dialog: one LED fixture described by the real
// scene's size, the render size, where the fixture's picture goes in the
// output, the fixture's real size and position and its pixel pitch. Each
// value is an integer spin control kept inside its range (the pitch from
// 1 mm, so it never divides by 0). Main thread.
class zvr_dialog_led_scaler : public wxDialog {
 public:
  explicit zvr_dialog_led_scaler(wxWindow* parent);
  ~zvr_dialog_led_scaler() override;

  t_led_scaler_values values() const;

  wxSpinCtrl* real_scene_width = nullptr;
  wxSpinCtrl* real_scene_height = nullptr;
  wxSpinCtrl* render_width = nullptr;
  wxSpinCtrl* render_height = nullptr;
  wxSpinCtrl* output_left = nullptr;
  wxSpinCtrl* output_top = nullptr;
  wxSpinCtrl* fixture_width = nullptr;
  wxSpinCtrl* fixture_height = nullptr;
  wxSpinCtrl* fixture_left = nullptr;
  wxSpinCtrl* fixture_top = nullptr;
  wxSpinCtrl* pixel_pitch = nullptr;
};

// Shows the dialog over the main window (a queued modal answer takes its
// place: OK keeps the defaults); true and the values when confirmed.
bool zvr_run_led_scaler_dialog(t_led_scaler_values& values);
