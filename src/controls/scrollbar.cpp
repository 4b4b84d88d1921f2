/*
 * Lets the user scroll by dragging a thumb or turning the wheel, and draws the bar at a fixed
 * thickness in pixels. A press stores the value and pointer, and each drag step computes the new
 * value from those. Drawing and dragging must agree on the space taken by the arrows, 32 pixels at
 * each end, or the thumb would not keep up with the pointer.
 */
#include "controls/scrollbar.h"

#include <cfloat>
#include <cmath>

#include <wx/event.h>

#include "controls/control_drawing.h"
#include "controls/control_links.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/textured_quad.h"

zvr_scrollbar::zvr_scrollbar() = default;
zvr_scrollbar::~zvr_scrollbar() = default;

void zvr_scrollbar::on_mouse(const t_widget_mouse_event& event) {
  // Goes past the slider's own handler, so its expanding, collapsing, resetting and click-to-set
  // don't apply to a scroll bar.
  zvr_widget::on_mouse(event);
  switch (event.kind) {
    case 0:
      press_value = getValue();
      press_x = event.x;
      press_y = event.y;
      break;
    case -2:
      dragging = false;
      take_focus();
      break;
    case -1: {
      dragging = true;
      const float length = horizontal ? event.rect_x2 - event.rect_x1 : event.rect_y2 - event.rect_y1;
      // Pixels the thumb can travel. A bar of 264 pixels has a track of 200; with thumb_size 0.25
      // that leaves 150, so dragging by 75 changes the value by 0.5.
      const double d = (1.0 - thumb_size) * track_length(length);
      double v = press_value;
      // A thumb that fills the track has no travel; the value of the press is kept instead of
      // dividing by zero.
      if (std::fabs(d) >= FLT_EPSILON) v += ((horizontal ? event.x - press_x : event.y - press_y) / d);
      setValue(static_cast<float>(v));
      break;
    }
    case 3:
      give_up_focus();
      break;
    default:
      break;
  }
  // When a drag step sets the value, the parent has already had kind 4 from setValue and now gets
  // the event's own kind.
  notify_parent(static_cast<float>(event.kind));
}

int32_t zvr_scrollbar::receive(wxMouseEvent& event) {
  const int rotation = event.GetWheelRotation();
  if (rotation == 0 || get_hover_time() <= 0) return 0;
  // Only the sign of the rotation counts. With thumb_size 0.25 the value moves by 0.075 per event,
  // and with a full-length thumb by 0.
  float step = 0.1f * (1.0f - thumb_size);
  if (rotation <= 0) step = -step;
  if (reverse_mousewheel()) step = -step;
  step_value(step);
  return 0;
}

void zvr_scrollbar::draw() {
  modelview_scope keep;
  z_offset_scope z;
  const t_color4f thumb_colour{0.0f, 0.0f, 0.0f, dragging ? 0.5f : 0.3f};
  const float upx = units_per_pixel_x(), upy = units_per_pixel_y();
  // 17 pixels thick; a vertical bar lies left of its origin.
  if (horizontal) {
    const float h = box.y2 - box.y1;
    if (h != 0.0f) matrix_scale(1.0f, 17.0f * upy / h, 1.0f);
  } else {
    // Must precede the scaling, which would otherwise shrink or stretch the shift of 17 pixels as
    // well.
    matrix_translate(-17.0f * upx, 0.0f, 0.0f);
    const float w = box.x2 - box.x1;
    if (w != 0.0f) matrix_scale(17.0f * upx / w, 1.0f, 1.0f);
  }

  z.step(0.01f);
  gl_set_color(1.0f, 1.0f, 1.0f, 0.8f);
  zvr_widget::draw();
  z.step(0.01f);

  const float length = horizontal ? screen_rect.x2 - screen_rect.x1 : screen_rect.y2 - screen_rect.y1;
  // The same limit as in track_length, which the drag uses; change both together.
  const bool arrows = length > 150.0f;
  // Units per pixel along the bar, after the thickness scaling.
  const float along = horizontal ? units_per_pixel_x() : units_per_pixel_y();
  if (arrows && skin_texture.width > 0.0f) {
    const float s = skin_texture.width;
    const float arrow = 32.0f * along;
    if (horizontal) {
      draw_textured_rect({50 / s, 0 / s, 83 / s, 17 / s}, {box.x1, box.y1, box.x1 + arrow, box.y2},
                         skin_texture.texture, false, white_color, black_color);
      draw_textured_rect({50 / s, 17 / s, 83 / s, 34 / s}, {box.x2 - arrow, box.y1, box.x2, box.y2},
                         skin_texture.texture, false, white_color, black_color);
    } else {
      draw_textured_rect({32 / s, 0 / s, 50 / s, 33 / s}, {box.x1, box.y1, box.x2, box.y1 + arrow},
                         skin_texture.texture, false, white_color, black_color);
      draw_textured_rect({15 / s, 0 / s, 32 / s, 33 / s}, {box.x1, box.y2 - arrow, box.x2, box.y2},
                         skin_texture.texture, false, white_color, black_color);
    }
  }

  z.step(0.01f);
  // Depends on the length alone, so the room for the arrows is kept even when no skin is loaded to
  // draw them.
  const float a = (arrows ? 32.0f : 0.0f) * along;
  const float start = (horizontal ? box.x1 : box.y1) + a;
  const float track = (horizontal ? box.x2 - box.x1 : box.y2 - box.y1) - 2.0f * a;
  // For a bar of 264 pixels with thumb_size 0.25 and value 0.5, the thumb runs from 32 + 0.75 *
  // 200 * 0.5 = 107 to 157 pixels along it.
  const float thumb_start = start + (1.0f - thumb_size) * track * getValue();
  const float thumb_end = thumb_start + track * thumb_size;
  gl_set_color(thumb_colour);
  if (horizontal)
    fill_rect(thumb_start, box.y1, thumb_end, box.y2);
  else
    fill_rect(box.x1, thumb_start, box.x2, thumb_end);
}
