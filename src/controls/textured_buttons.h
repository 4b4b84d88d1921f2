#pragma once
#include <cstdint>

#include "controls/button.h"

// A button whose face is a texture its owner paints with draw_texture; the
// per-frame pass draws nothing for it, so it is hittable only in frames in
// which the owner paints it.
class zvr_texturedbutton : public zvr_button {
 public:
  ~zvr_texturedbutton() override;
  void draw() override {}

  // Background, pick entry, and the texture (coordinates (0, 0)-(u, v)) in the
  // box inset by 0.1 unit.
  void draw_texture(unsigned int texture, double u, double v);
};

// The layer panel's preview places.
class zvr_layerpreviewbutton : public zvr_texturedbutton {
 public:
  ~zvr_layerpreviewbutton() override;
  int32_t get_type_id() const override { return 15; }
};
