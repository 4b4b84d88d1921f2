// The patch's own drawing: its preview, and the preview at the pointer while
// it is dragged. The set draws the cells around it.
#include <GL/glew.h>

#include "show/patch.h"

#include "core/canvas_mouse.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/textured_quad.h"

void zvr_patch::draw_preview() {
  // The call returns the previous state, so the restore below leaves the test off if it was off
  // before.
  const bool depth_was_on = gl_set_enabled(GL_DEPTH_TEST, false);
  draw_textured_rect(t_rect4f{0.0f, 0.0f, 1.0f, 1.0f}, box, preview_texture, false,
                     t_color4f{1.0f, 1.0f, 1.0f, 1.0f}, t_color4f{0.25f, 0.25f, 0.25f, 1.0f});
  gl_set_enabled(GL_DEPTH_TEST, depth_was_on);
}

void zvr_patch::draw_highlight() { draw_drag_image(); }

void zvr_patch::draw_drag_image() {
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  matrix_load_identity();
  const bool depth_was_on = gl_set_enabled(GL_DEPTH_TEST, false);
  const int width = canvas_width.load();
  const int height = canvas_height.load();
  // World units per pixel, with the canvas 17 units wide: at 1700 pixels k is 0.01 and a pointer
  // at x = 850 lands at 8.5. A width of 0 gives 0 instead of a division by zero.
  const float k = width > 0 ? 17.0f / static_cast<float>(width) : 0.0f;
  const wxPoint mouse = canvas_mouse_position();
  // Mouse y counts down from the top, hence height - y. The image is shifted by a tenth of the box
  // size.
  matrix_translate(k * static_cast<float>(mouse.x) + 0.1f * (box.x1 - box.x2),
                   k * static_cast<float>(height - mouse.y) + 0.1f * (box.y1 - box.y2), 0.0f);
  matrix_scale(0.5f, 0.35f, 0.5f);
  draw_preview();
  gl_set_enabled(GL_DEPTH_TEST, depth_was_on);
  matrix_pop();
}
