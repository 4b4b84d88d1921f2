/*
 * Turns pivot drags into resize messages for the parent and draws the grip from the skin texture.
 * The pivot's invisible box is drawn separately from the visible picture, so the grip can be
 * picked even without a skin.
 */
#include "controls/panel_resizer_pivot.h"

#include <GL/glew.h>

#include "controls/control_links.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/textured_quad.h"

zvr_panelresizerpivot::zvr_panelresizerpivot() : zvr_pivot(true) {}

zvr_panelresizerpivot::~zvr_panelresizerpivot() = default;

void zvr_panelresizerpivot::on_mouse(const t_widget_mouse_event& event) {
  // Events outside the canvas are dropped, so they neither move the grip nor reach the parent.
  if (event.x < 0 || event.x > canvas_width || event.y < 0 || event.y > canvas_height) return;
  zvr_pivot::on_mouse(event);
  // The base class handles the event first, because the parent reads the grip's position while
  // handling this message.
  if (event.kind == -1) {
    if (zvr_widget* p = parent.get()) p->child_changed(static_cast<float>(child_index), getValue(), 0.0f, -1.0f);
  }
}

void zvr_panelresizerpivot::draw() {
  static const double grip_px[2] = {15.0, 15.0};
  gl_set_color(0.0f, 0.0f, 0.0f, 0.0f);  // the pick box stays invisible
  scale_pixels(-width_px, 0.0);
  draw_pivot(false, static_cast<float>(width_px), static_cast<float>(height_px));
  const float skin_width = skin_texture.width;
  if (skin_width <= 0.0f) return;  // no skin loaded: nothing to show
  matrix_translate(0.0f, 0.0f, 0.01f);
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  matrix_translate(transX, transY, transZ);
  const double box_width = box.x2 - box.x1;
  scale_to_pixels(grip_px[0] * box_width, grip_px[1] * box_width);
  // The picture is the skin's first 15 pixels as a texture fraction: a skin 600 wide gives 0.025.
  // Both axes use it, which fits a square skin.
  const float s = static_cast<float>(grip_px[0]) / skin_width;
  draw_textured_rect({0.0f, 0.0f, s, s}, {0.0f, 0.0f, 1.0f, 1.0f}, skin_texture.texture, false, white_color,
                     grey_color);
  matrix_pop();
  matrix_translate(0.0f, 0.0f, -0.01f);
}
