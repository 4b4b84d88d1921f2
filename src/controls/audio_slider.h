#pragma once
#include "controls/slider.h"

// The volume fader of an audio channel with the channel's level as a green,
// yellow and red meter behind it. Horizontal faders draw as plain sliders.
class zvr_audioslider : public zvr_slider {
 public:
  ~zvr_audioslider() override;
  void draw() override;

  double level = 0.0;  // lit fraction of the height, written by the owner every frame
};
