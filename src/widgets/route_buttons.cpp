/*
 * Gives a route's small buttons their mouse handling and their looks. A mouse event may first flip
 * the stored state, then passes through the widget base and last reaches the parent, which so sees
 * the new state. Drawing only reads box and places each symbol by fractions of its width and
 * height, so the symbols scale with it.
 */
#include "widgets/route_buttons.h"

#include <GL/glew.h>

#include "core/flat_shapes.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"

namespace {

constexpr t_color4f symbol_colour{0.05f, 0.05f, 0.05f, 1.0f};
constexpr t_color4f paused_colour{0.6f, 0.0f, 0.0f, 1.0f};

void draw_lines(const float* xy, int vertex_count) {
  glVertexPointer(2, GL_FLOAT, 0, xy);
  glDrawArrays(GL_LINES, 0, vertex_count);
}

}  // namespace

zvr_route_button::zvr_route_button(t_symbol shown) : symbol(shown) { set_highlight_enabled(false); }

zvr_route_button::~zvr_route_button() = default;

void zvr_route_button::on_mouse(const t_widget_mouse_event& event) {
  if (symbol == t_symbol::pause && event.kind == 1) toggle_state = !toggle_state;
  zvr_widget::on_mouse(event);
  // A button without a parent, such as a route's pause button, ends here with its flip as the
  // whole effect. The call comes last because the parent may react by removing itself.
  if (zvr_widget* p = parent.get())
    p->child_changed(static_cast<float>(child_index), getValue(), 0.0f, static_cast<float>(event.kind));
}

void zvr_route_button::draw() {
  zvr_widget::draw();
  const float x1 = box.x1, y1 = box.y1, w = box.x2 - box.x1, h = box.y2 - box.y1;
  matrix_push();
  matrix_translate(0.0f, 0.0f, 0.01f);
  switch (symbol) {
    case t_symbol::pause:
      gl_set_color(toggle_state ? symbol_colour : paused_colour);
      fill_rect(x1 + 0.2f * w, y1 + 0.2f * h, x1 + 0.4f * w, y1 + 0.8f * h);
      fill_rect(x1 + 0.6f * w, y1 + 0.2f * h, x1 + 0.8f * w, y1 + 0.8f * h);
      break;
    case t_symbol::maximize:
      gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
      outline_rect(x1 + w / 6.0f, y1 + h / 6.0f, x1 + w * 5.0f / 6.0f, y1 + h * 5.0f / 6.0f);
      break;
    case t_symbol::minimize:
      gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
      fill_rect(x1 + 0.2f * w, y1 + 0.15f * h, x1 + 0.8f * w, y1 + 0.3f * h);
      break;
    case t_symbol::remove: {
      gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
      // Two separate segments of two vertices each, x before y: one diagonal, then the other.
      const float cross[] = {x1 + 0.2f * w, y1 + 0.2f * h, x1 + 0.8f * w, y1 + 0.8f * h,
                             x1 + 0.2f * w, y1 + 0.8f * h, x1 + 0.8f * w, y1 + 0.2f * h};
      draw_lines(cross, 4);
      break;
    }
  }
  matrix_pop();
}
