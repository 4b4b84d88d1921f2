/*
 * Tracks a dragged selection in window pixels and derives it again as fractions of the widget's
 * screen rectangle and as widget units. Press, drag and release all run the same conversion, while
 * other events leave the rectangles alone. The raw start and end are static, so a press in one
 * area replaces the drag of another.
 */
#include "controls/drag_rectangle_area.h"

#include <utility>

#include "controls/control_drawing.h"
#include "core/gl_state_cache.h"

float zvr_draggeablearea::drag_start_x = 0.0f;
float zvr_draggeablearea::drag_start_y = 0.0f;
float zvr_draggeablearea::drag_end_x = 0.0f;
float zvr_draggeablearea::drag_end_y = 0.0f;

zvr_draggeablearea::~zvr_draggeablearea() = default;

void zvr_draggeablearea::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  const float x = static_cast<float>(event.x), y = static_cast<float>(event.y);
  switch (event.kind) {
    case 0:
      drag_start_x = x;
      drag_start_y = y;
      drag_end_x = x + 1.0f;
      drag_end_y = y + 1.0f;
      break;
    case -1:
      drag_end_x = x;
      drag_end_y = y;
      break;
    case 1:
      break;
    default:
      return;
  }
  // Corners are ordered in a copy, so the drag keeps its true start: from (100, 80) to (60, 120)
  // gives 60, 80, 100, 120.
  t_rect4f p{drag_start_x, drag_start_y, drag_end_x, drag_end_y};
  if (p.x1 > p.x2) std::swap(p.x1, p.x2);
  if (p.y2 < p.y1) std::swap(p.y1, p.y2);
  drag_rect_pixels = p;
  const float sw = screen_rect.x2 - screen_rect.x1, sh = screen_rect.y2 - screen_rect.y1;
  // A widget not drawn yet has no screen size to relate to.
  const float fx = sw != 0.0f ? 1.0f / sw : 0.0f, fy = sh != 0.0f ? 1.0f / sh : 0.0f;
  // On a screen rectangle 200 pixels wide starting at 50, pixel 100 becomes 0.25, and in a box 8
  // wide 2 units.
  drag_rect_relative = {(p.x1 - screen_rect.x1) * fx, (p.y1 - screen_rect.y1) * fy,
                        (p.x2 - screen_rect.x1) * fx, (p.y2 - screen_rect.y1) * fy};
  const float bw = box.x2 - box.x1, bh = box.y2 - box.y1;
  drag_rect_units = {drag_rect_relative.x1 * bw, drag_rect_relative.y1 * bh, drag_rect_relative.x2 * bw,
                     drag_rect_relative.y2 * bh};
}

void zvr_draggeablearea::draw_drag_rectangle() {
  if (!get_flag()) return;
  const t_rect4f& r = drag_rect_units;
  z_offset_scope z;
  z.step(0.01f);
  gl_set_color(0.3f, 0.3f, 0.3f, 0.3f);
  fill_rect(r.x1, r.y1, r.x2, r.y2);
  z.step(0.01f);
  gl_set_color(0.75f, 0.75f, 0.75f, 1.0f);
  outline_rect(r.x1, r.y1, r.x2, r.y2);
}
