#pragma once
#include <cstdint>

#include "controls/integer_control.h"
#include "widgets/widget.h"

// Steers the zoom and pan of a picture drawn elsewhere, like a joystick: a
// press on the left half (pan pad) or the right half (zoom pad) and the pan or
// zoom moves every frame while the button is held, at a rate set by how far
// the pointer is from the press point. An integer control beside the pads
// shows the zoom in percent (50 ... 1000). The owner applies the numbers when
// it draws: translate ((1 - zoom_x) / 2, (1 - zoom_y) / 2), scale (zoom_x,
// zoom_y), translate (pan_x, pan_y). Its parent, if any, hears of every mouse
// event (kind as sent), zoom changes (41) and pan changes (42).
class zvr_zoompanctrl : public zvr_widget {
 public:
  zvr_zoompanctrl();
  ~zvr_zoompanctrl() override;

  int32_t get_type_id() const override { return 43; }
  // The pads plus the percentage control.
  float get_width() const override;
  void on_mouse(const t_widget_mouse_event& event) override;
  // The percentage control, then (to its right) the pads; moves zoom or pan
  // while pressed. The model-view matrix is as before afterwards.
  void draw() override;
  // Kind 19 from the percentage control (child 0) sets the zoom.
  void child_changed(float child_index, float value, float extra, float kind) override;

  double pan_x = 0.0, pan_y = 0.0;
  double zoom_x = 1.0, zoom_y = 1.0;  // always equal
  double home_zoom_x = 1.0, home_zoom_y = 1.0;
  int32_t press_x = 0, press_y = 0;  // canvas pixels, y upwards
  bool zoom_mode = false;            // the last press was in the zoom half
  zvr_intcontrol percent_control;

 private:
  void notify_owner(float value, float kind) const;
  // Shows the zoom in percent, truncated and held within the control's range,
  // which sets the zoom back to that percentage.
  void show_zoom(double zoom);
  void move_while_pressed();
};
