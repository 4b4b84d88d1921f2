/*
 * Keeps one viewport for the whole process, all zeros until set_canvas_viewport first overwrites
 * it.
 */
#include "core/gl_viewport_state.h"

namespace {
t_viewport4f& viewport() {
  static t_viewport4f v;
  return v;
}
}  // namespace

const t_viewport4f& canvas_viewport() { return viewport(); }

void set_canvas_viewport(float x, float y, float width, float height) {
  viewport() = t_viewport4f{x, y, width, height};
}
