/*
 * Sets up the GL state and the program's own records of it (canvas, matrices, snapshot, scissor)
 * so that widgets can be drawn without the main canvas. It needs a current GL context.
 */
#include "widget_frame.h"

#include <GL/glew.h>

#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "widgets/pick_list.h"

namespace zvr_test {

void begin_widget_frame(int width, int height) {
  gl_state_cache_reset();
  set_canvas_size(width, height);
  set_canvas_viewport(0, 0, static_cast<float>(width), static_cast<float>(height));
  glViewport(0, 0, width, height);
  matrix_mode(GL_PROJECTION);
  matrix_load_identity();
  // The height follows the aspect ratio, keeping units square: 800 x 600 gives 17 x 12.75.
  matrix_ortho(0.0f, 17.0f, 0.0f, 17.0f * static_cast<float>(height) / static_cast<float>(width), -10.0f,
               10.0f);
  matrix_mode(GL_MODELVIEW);
  matrix_load_identity();
  t_frame_snapshot snapshot;
  snapshot.viewport[2] = width;
  snapshot.viewport[3] = height;
  // Read after matrix_ortho, so the snapshot carries this frame's projection.
  snapshot.projection = matrix_get(GL_PROJECTION_MATRIX);
  set_frame_snapshot(snapshot);
  scissor_set_box(0, 0, static_cast<float>(width), static_cast<float>(height));
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace zvr_test
