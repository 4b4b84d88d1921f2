/*
 * Maps 17 units to the canvas width and scales the height by h / w, so 1700 x 850 pixels show 8.5
 * units, and ends in model-view mode.
 */
#include "canvas_projection.h"

#include <GL/glew.h>

#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"

namespace zvr_test {

void use_canvas_projection(int w, int h) {
  set_canvas_size(w, h);
  set_canvas_viewport(0, 0, static_cast<float>(w), static_cast<float>(h));
  glViewport(0, 0, w, h);
  matrix_mode(GL_PROJECTION);
  matrix_load_identity();
  matrix_ortho(0, 17, 0, 17.0f * h / w, -10, 0);
  matrix_mode(GL_MODELVIEW);
  matrix_load_identity();
  glEnableClientState(GL_VERTEX_ARRAY);
}

}  // namespace zvr_test
