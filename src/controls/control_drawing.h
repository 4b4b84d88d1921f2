#pragma once
#include <wx/string.h>

#include "core/flat_shapes.h"

class TiXmlElement;

// Drawing and persistence helpers shared by the controls. Shapes are drawn
// from client vertex arrays in the current colour (the frame pass keeps
// GL_VERTEX_ARRAY enabled). Main thread only.

void fill_triangle(float ax, float ay, float bx, float by, float cx, float cy);
void outline_triangle(float ax, float ay, float bx, float by, float cx, float cy);

// Model units per pixel along x and y at the current model-view (window width / 17 pixels a unit).
float units_per_pixel_x();
float units_per_pixel_y();
// One pixel in units of the unscaled canvas (17 / canvas width).
float canvas_pixel_units();

// The current colour with delta added to red, green and blue, alpha kept.
void shift_current_colour(float delta);

// Restores the model-view matrix on every way out.
class modelview_scope {
 public:
  modelview_scope();
  ~modelview_scope();
  modelview_scope(const modelview_scope&) = delete;
  modelview_scope& operator=(const modelview_scope&) = delete;
};

// Sets a GL capability and restores its previous state on every way out.
class capability_scope {
 public:
  capability_scope(unsigned int capability, bool enable);
  ~capability_scope();
  capability_scope(const capability_scope&) = delete;
  capability_scope& operator=(const capability_scope&) = delete;

 private:
  unsigned int capability_;
  bool previous_;
};

// Translations along z that are undone on every way out.
class z_offset_scope {
 public:
  z_offset_scope() = default;
  ~z_offset_scope();
  z_offset_scope(const z_offset_scope&) = delete;
  z_offset_scope& operator=(const z_offset_scope&) = delete;
  void step(float dz);

 private:
  float total_ = 0.0f;
};

// "/windows/misc/" "reverse_mousewheel".
bool reverse_mousewheel();
// "/windows/misc/" "fadersensivity" when it is missing: the wheel moves its
// default target by this many thousandths a notch.
constexpr int default_wheel_sensitivity = 500;
// The multiplier of IO values below 1 ("/io" "io_media_divisor"): 0 gives 256, 1 gives 128, else 1.
float io_media_factor();

// XML numbers: doubles as "%g" in the "C" locale, read back with text that is
// no number giving `fallback`; presence is told apart through `found`.
void set_double_attribute(TiXmlElement& element, const char* name, double value);
double double_attribute(const TiXmlElement& element, const char* name, double fallback, bool* found = nullptr);
