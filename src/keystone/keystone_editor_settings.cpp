#include <GL/glew.h>

#include <cmath>
#include <limits>

#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "keystone/keystone_editor.h"

bool zvr_keystone2::settings_collapsed() const {
  return std::fabs(settings_panel.box.y1 - settings_panel.base_box.y1) < std::numeric_limits<float>::epsilon();
}

void zvr_keystone2::draw_settings_area(float units_high) {
  matrix_push();
  // The panel's top edge one unit below the editor's top, over the canvas.
  matrix_translate(0.0f, units_high - 1.0f - settings_panel.box.y2, 0.05f);
  const bool collapsed = settings_collapsed();
  if (collapsed)
    gl_set_color(0.45f, 0.45f, 0.45f, 1.0f);
  else
    gl_set_color(0.25f, 0.25f, 0.25f, 1.0f);
  settings_panel.draw();
  settings_panel.begin_clip();
  matrix_translate(0.0f, settings_panel.box.y1, 0.01f);
  if (collapsed) {
    gl_set_color(0.45f, 0.45f, 0.45f, 1.0f);
    settings_caption.draw();
  } else {
    // The notebook 0.1 right of the panel's left edge and 1.1 above its lower
    // edge; the rest of the width is the navigator's.
    matrix_push();
    matrix_translate(0.1f, 1.1f, 0.01f);
    notebook.draw();
    matrix_pop();
    // The navigator at the right, over the renderer's result.
    matrix_push();
    const t_rect4f& n = navigator_units;
    matrix_translate(n.x1, n.y1, 0.01f);
    matrix_scale(n.x2 - n.x1, n.y2 - n.y1, 1.0f);
    navigator.preview_texture = preview_texture_now();
    navigator.preview_texture_extent[0] = navigator.preview_texture_extent[1] = 1.0;
    gl_set_color(0.1f, 0.1f, 0.1f, 1.0f);
    navigator.draw();
    matrix_pop();
  }
  settings_panel.end_clip();
  matrix_pop();
}
