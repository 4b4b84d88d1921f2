#pragma once
#include <cstdint>

#include "controls/slider.h"

// The scroll bar of panels and lists: a 17-pixel track with a thumb whose
// length is thumb_size of the track, and arrow pictures at both ends once
// the bar is longer than 150 pixels. Value 0 at the left or bottom end.
class zvr_scrollbar : public zvr_slider {
 public:
  zvr_scrollbar();
  ~zvr_scrollbar() override;

  int32_t get_type_id() const override { return 21; }
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;
  // The wheel over the bar: a tenth of the free track per event.
  int32_t receive(wxMouseEvent& event) override;
  using zvr_slider::receive;

  // Pixels along the bar left for the thumb's track, for a bar of `length` pixels.
  static float track_length(float length) { return length > 150.0f ? length - 64.0f : length; }

  float thumb_size = 1.0f;
  double press_x = 0.0, press_y = 0.0;
  float press_value = 0.0f;
  bool dragging = false;
};
