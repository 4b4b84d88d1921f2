/*
 * Turns a held press into steady panning or zooming. The press fixes the mode and the reference
 * point; each later draw compares the pointer with that point and changes the numbers. Zoom also
 * passes through the percentage control, whose kind 19 report comes back to child_changed and sets
 * the zoom to the whole percentage shown.
 */
#include "controls/zoom_pan_control.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/control_links.h"
#include "core/canvas_mouse.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/textured_quad.h"

namespace {

constexpr int32_t k_min_percent = 50, k_max_percent = 1000;
// Single-precision factors widened to double: 100 % steps to 104 %, not 105 %.
constexpr double k_zoom_in = static_cast<double>(1.05f);
constexpr double k_zoom_out = static_cast<double>(0.95f);
constexpr int32_t k_dead_band = 4;  // pixels of vertical travel before the zoom moves

int32_t held_percent(double zoom) {
  const double percent = std::trunc(zoom * 100.0);
  if (!(percent >= k_min_percent)) return k_min_percent;  // NaN as well
  if (percent > k_max_percent) return k_max_percent;
  // The cast comes after the range checks, because converting a double outside the int32_t range
  // is undefined.
  return static_cast<int32_t>(percent);
}

}  // namespace

zvr_zoompanctrl::zvr_zoompanctrl() : percent_control(0) {
  set_box(0.0f, 0.0f, 2.0f, 1.0f);
  percent_control.min_value = k_min_percent;
  percent_control.max_value = k_max_percent;
  percent_control.step = 5;
  percent_control.show_step_buttons = false;
  percent_control.label = percent_control.shown_label = "%";  // the unit
  percent_control.set_box(0.0f, 0.0f, 3.0f, 1.0f);
  percent_control.value = std::max(k_min_percent, std::min(k_max_percent, 100));
  // Index 0 is the child number that child_changed accepts.
  percent_control.set_parent(zvr_wptr<zvr_widget>(this), 0);
  percent_control.update_text(19);
}

zvr_zoompanctrl::~zvr_zoompanctrl() = default;

float zvr_zoompanctrl::get_width() const { return box.x2 - box.x1 + percent_control.get_width(); }

void zvr_zoompanctrl::notify_owner(float v, float kind) const {
  const zvr_wptr<zvr_widget> owner = parent;
  if (zvr_widget* p = owner.get()) p->child_changed(static_cast<float>(child_index), v, 0.0f, kind);
}

void zvr_zoompanctrl::show_zoom(double zoom) {
  percent_control.value = held_percent(zoom);
  percent_control.update_text(19);
}

void zvr_zoompanctrl::child_changed(float child, float, float, float kind) {
  if (static_cast<int32_t>(kind) != 19 || static_cast<int32_t>(child) != 0) return;
  zoom_x = zoom_y = percent_control.value * 0.01;
  notify_owner(0.0f, 41.0f);
}

void zvr_zoompanctrl::on_mouse(const t_widget_mouse_event& e) {
  zvr_widget::on_mouse(e);
  notify_owner(getValue(), static_cast<float>(e.kind));
  const float centre = (e.rect_x2 - e.rect_x1) / 2.0f + e.rect_x1;
  if (e.kind == 0) {
    press_x = e.x;
    press_y = e.y;
    // The centre is cut to a whole pixel and belongs to the pan half: for edges 100 and 161 it is
    // 130, so 130 pans and 131 zooms.
    zoom_mode = static_cast<int32_t>(centre) < press_x;
  } else if (e.kind == 2) {
    const float left = std::min(e.rect_x1, e.rect_x2), right = std::max(e.rect_x1, e.rect_x2);
    const float bottom = std::min(e.rect_y1, e.rect_y2), top = std::max(e.rect_y1, e.rect_y2);
    const bool in_height = bottom <= e.y && e.y <= top;
    const bool in_pan_half = in_height && left <= e.x && e.x <= centre;
    const bool in_zoom_half = in_height && centre <= e.x && e.x <= right;
    if (in_pan_half) {
      pan_x = pan_y = 0.0;
      return;
    }
    // A double click in the pan half has already returned with only the pan reset. One in the zoom
    // half resets only the zoom, and one outside both resets both.
    zoom_x = home_zoom_x;
    zoom_y = home_zoom_y;
    show_zoom(home_zoom_x);
    if (!in_zoom_half) pan_x = pan_y = 0.0;
  }
}

void zvr_zoompanctrl::move_while_pressed() {
  const wxPoint p = canvas_mouse_position();
  // Window y runs downwards and press_y upwards, so the pointer is flipped first; dy is positive
  // above the press point.
  const int32_t dy = (canvas_height - p.y) - press_y;
  if (zoom_mode) {
    // Steps compound on the truncated percentage: 100, 104, 109, 114. Beyond the dead band the
    // distance makes no difference to the speed.
    double zoom = zoom_x;
    if (dy >= k_dead_band)
      zoom *= k_zoom_in;
    else if (dy <= -k_dead_band)
      zoom *= k_zoom_out;
    else
      return;
    zoom_x = zoom_y = zoom;
    show_zoom(zoom);
    notify_owner(getValue(), 41.0f);
    return;
  }
  const int32_t dx = p.x - press_x;
  // At 100 % with dx 30 and dy 40 the distance is 50 and the rate 0.083, so pan_y grows by 3.3.
  // Doubling the distance moves four times as far, and dividing by the percentage keeps the
  // movement on screen alike at every zoom.
  const double rate = (1.0 / std::max(1, percent_control.value)) * std::sqrt(static_cast<double>(dx) * dx +
                                                                 static_cast<double>(dy) * dy) / 6.0;
  if (rate == 0.0) return;
  // Only the axis with the larger travel moves; a tie goes to the vertical one.
  if (std::abs(dx) > std::abs(dy))
    pan_x += dx * rate;
  else
    pan_y += dy * rate;
  notify_owner(getValue(), 42.0f);
}

void zvr_zoompanctrl::draw() {
  percent_control.draw();
  matrix_push();
  matrix_translate(percent_control.get_width(), 0.0f, 0.0f);
  zvr_widget::draw();
  if (skin_texture.width > 0.0f) {
    matrix_translate(0.0f, 0.0f, 0.01f);  // in front of the pads' background
    // Both axes are divided by the width, so the pixel positions hold for a square texture.
    const float s = skin_texture.width;
    draw_textured_rect({84.0f / s, 0.0f / s, 114.0f / s, 15.0f / s}, box, skin_texture.texture, false,
                       white_color, black_color);
  }
  matrix_pop();
  // One step per draw, so the speed follows the frame rate, and the percentage drawn above shows
  // the change in the next frame.
  if (get_flag()) move_while_pressed();
}
