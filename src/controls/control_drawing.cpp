/*
 * Provides the small drawing, matrix, configuration and XML helpers that controls share. The scope
 * classes change GL state or the matrix on construction or on a step and undo it in their
 * destructors, so they must be destroyed in reverse order of creation, as local variables are.
 * Pixel sizes derive from a canvas that is 17 units wide.
 */
#include "controls/control_drawing.h"

#include <GL/glew.h>
#include <tinyxml.h>

#include "core/c_locale_numbers.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/singleton.h"

void fill_triangle(float ax, float ay, float bx, float by, float cx, float cy) {
  const GLfloat v[6] = {ax, ay, bx, by, cx, cy};
  // The pointer refers to a local array, so no buffer may be bound to GL_ARRAY_BUFFER, and the
  // next draw must set its own pointer.
  glVertexPointer(2, GL_FLOAT, 0, v);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 3);
}

void outline_triangle(float ax, float ay, float bx, float by, float cx, float cy) {
  const GLfloat v[6] = {ax, ay, bx, by, cx, cy};
  glVertexPointer(2, GL_FLOAT, 0, v);
  glDrawArrays(GL_LINE_LOOP, 0, 3);
}

namespace {
float pixels_per_canvas_unit() { return static_cast<float>(canvas_width) / 17.0f; }

float units_per_pixel_along(int axis) {
  const glm::mat4 m = matrix_get(GL_MODELVIEW_MATRIX);
  // Uses only the matrix diagonal, so it holds for scaling without rotation. On a canvas 1700
  // pixels wide a unit is 100 pixels, and a scale of 2 gives 0.005 units per pixel.
  const float scale = m[axis][axis] * pixels_per_canvas_unit();
  return scale == 0.0f ? 0.0f : 1.0f / scale;
}
}  // namespace

float units_per_pixel_x() { return units_per_pixel_along(0); }
float units_per_pixel_y() { return units_per_pixel_along(1); }

float canvas_pixel_units() {
  const float p = pixels_per_canvas_unit();
  return p == 0.0f ? 0.0f : 1.0f / p;
}

void shift_current_colour(float delta) {
  const t_color4f c = gl_current_color();
  gl_set_color(c.r + delta, c.g + delta, c.b + delta, c.a);
}

modelview_scope::modelview_scope() {
  matrix_mode(GL_MODELVIEW);
  matrix_push();
}
modelview_scope::~modelview_scope() {
  // The mode is set again because code inside the scope may have selected another matrix stack.
  matrix_mode(GL_MODELVIEW);
  matrix_pop();
}

capability_scope::capability_scope(unsigned int capability, bool enable)
    : capability_(capability), previous_(gl_set_enabled(capability, enable)) {}
capability_scope::~capability_scope() { gl_set_enabled(capability_, previous_); }

void z_offset_scope::step(float dz) {
  matrix_translate(0.0f, 0.0f, dz);
  total_ += dz;
}
z_offset_scope::~z_offset_scope() {
  // Moves back by the sum instead of popping, so the matrix must be the one the steps were applied
  // to.
  if (total_ != 0.0f) matrix_translate(0.0f, 0.0f, -total_);
}

bool reverse_mousewheel() {
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_bool("/windows/misc/", "reverse_mousewheel", false);
}

float io_media_factor() {
  int divisor = 0;
  {
    SingletonAccessor<zvr_config> cfg;
    divisor = cfg->get_int("/io", "io_media_divisor", 0);
  }
  if (divisor == 0) return 256.0f;
  if (divisor == 1) return 128.0f;
  return 1.0f;
}

void set_double_attribute(TiXmlElement& element, const char* name, double value) {
  element.SetAttribute(name, format_double_c(value));
}

double double_attribute(const TiXmlElement& element, const char* name, double fallback, bool* found) {
  const char* text = element.Attribute(name);
  // Lets a caller tell a missing attribute from one that holds the fallback value.
  if (found) *found = text != nullptr;
  if (!text) return fallback;
  double v = 0.0;
  return parse_double_c(text, v) ? v : 0.0;
}
