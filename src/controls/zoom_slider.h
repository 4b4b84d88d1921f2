#pragma once
#include <cstdint>

#include "controls/skinned_buttons.h"
#include "controls/slider.h"

// A small horizontal slider with an icon to its right that puts the value
// back to its default, 0.5. It only holds the value; its owner reads it and
// decides what it scales.
class zvr_slider_ui_zoom : public zvr_slider {
 public:
  zvr_slider_ui_zoom();
  ~zvr_slider_ui_zoom() override;

  // Keeps the box and both remembered slider boxes ending at x2.
  void set_x2(float x2) override;
  // The box width widened by the icon (as high as the slider) and a 2-pixel gap.
  float get_width() const override;
  // The slider, then the icon 2 pixels to its right.
  void draw() override;
  // A click on the icon (kind 1 from child 0) resets the value; nothing goes on to the parent.
  void child_changed(float child_index, float value, float extra, float kind) override;

  zvr_skinnedbutton icon;
};
