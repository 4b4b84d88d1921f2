/*
 * Picks which part of a canvas is shown, by a rectangle in 0 to 1 coordinates over a small
 * preview. Wheel, buttons and mouse all change view_rect and then call update_derived, which works
 * out the clamped and pixel rectangles, the zoom and the offsets from it. Buttons, and releases or
 * double clicks that changed the view, can also leave an undo checkpoint. draw runs update_derived
 * as well, since the pixel rectangle depends on where the widget is on screen.
 */
#include <GL/glew.h>

#include "keystone/navigator.h"

#include <algorithm>

#include <wx/event.h>
#include <wx/intl.h>

#include "controls/control_drawing.h"
#include "core/float_compare.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/scissor_state.h"
#include "core/textured_quad.h"
#include "widgets/text_renderer.h"

namespace {

constexpr t_rect4f bounds{0.0f, 0.0f, 1.0f, 1.0f};
constexpr double zoom_limit_low = 1.0, zoom_limit_high = 100.0;
constexpr double step_fraction = 0.1;
constexpr double button_pixels = 10.0;

bool same_rect(const t_rect4f& a, const t_rect4f& b) {
  return fp_eq(a.x1, b.x1) && fp_eq(a.y1, b.y1) && fp_eq(a.x2, b.x2) && fp_eq(a.y2, b.y2);
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

zvr_navigator::zvr_navigator() {
  const zvr_wptr<zvr_widget> self(this);
  set_label(wxGetTranslation("Drag:Zoom Click:Full"));
  last_stored = t_zvr_navigator_undo_struct{};
  // An empty rectangle differs from an ordinary view, so the first checkpoint_after does not take
  // the view for one already stored.
  last_stored.view_rect = last_stored.view_rect_clamped = last_stored.full_rect = {0.0f, 0.0f, 0.0f, 0.0f};
  last_stored.zoom = 0.0;
  update_derived();
  right_button.direction = 2;
  left_button.direction = 3;
  up_button.direction = 0;
  down_button.direction = 1;
  // The id given here comes back as child in child_changed.
  zoom_in_button.set_parent(self, id_zoom_in);
  zoom_out_button.set_parent(self, id_zoom_out);
  right_button.set_parent(self, id_right);
  left_button.set_parent(self, id_left);
  up_button.set_parent(self, id_up);
  down_button.set_parent(self, id_down);
}

// Hovering registers for wheel events, so a navigator destroyed under the mouse must sign off, or
// receive could be called on a dead object.
zvr_navigator::~zvr_navigator() { mutual_receiver_unregister(); }

void zvr_navigator::update_derived() {
  const t_rect4f& v = view_rect;
  view_rect_clamped = {clamp01(v.x1), clamp01(v.y1), clamp01(v.x2), clamp01(v.y2)};
  const t_rect4f& s = screen_rect;
  const t_rect4f& c = view_rect_clamped;
  view_rect_pixels = {s.x1 + (s.x2 - s.x1) * c.x1, s.y1 + (s.y2 - s.y1) * c.y1, s.x1 + (s.x2 - s.x1) * c.x2,
                      s.y1 + (s.y2 - s.y1) * c.y2};
  // The longer side sets the zoom, so the whole view fits. A view of 0.25 to 0.75 both ways has
  // extent 0.5, zoom 2 and offset 0.5 - 2 x 1.0 / 2 = -0.5. The unclamped view is used, so panning
  // past an edge does not change the zoom.
  const double extent = std::max(static_cast<double>(v.x2) - v.x1, static_cast<double>(v.y2) - v.y1);
  // An empty rectangle is the deepest zoom.
  zoom = extent > 0.0 ? std::clamp(1.0 / extent, zoom_limit_low, zoom_limit_high) : zoom_limit_high;
  offset_x = 0.5 - zoom * (static_cast<double>(v.x1) + v.x2) / 2.0;
  offset_y = 0.5 - zoom * (static_cast<double>(v.y1) + v.y2) / 2.0;
}

void zvr_navigator::zoom_step(bool in) {
  const float f = static_cast<float>(in ? step_fraction : -step_fraction);
  t_rect4f& v = view_rect;
  // Each edge moves by a tenth of the side, so zooming in keeps 0.8 of it and zooming out makes it
  // 1.2 times as long: 0 to 1 becomes 0.1 to 0.9, and one step back gives 0.02 to 0.98.
  const float dx = (v.x2 - v.x1) * f, dy = (v.y2 - v.y1) * f;
  v.x1 += dx;
  v.x2 -= dx;
  v.y1 += dy;
  v.y2 -= dy;
  // Panning can carry the view past the canvas; with no overlap left it becomes empty, which
  // update_derived takes as the deepest zoom.
  if (v.x1 > bounds.x2 || v.x2 < bounds.x1 || v.y1 > bounds.y2 || v.y2 < bounds.y1) {
    v = {0.0f, 0.0f, 0.0f, 0.0f};
  } else {
    v.x1 = std::max(v.x1, bounds.x1);
    v.y1 = std::max(v.y1, bounds.y1);
    v.x2 = std::min(v.x2, bounds.x2);
    v.y2 = std::min(v.y2, bounds.y2);
  }
  update_derived();
}

// Stores no undo checkpoint, unlike the zoom buttons.
void zvr_navigator::on_wheel(int32_t rotation) {
  if (rotation > 0) zoom_step(true);
  else if (rotation < 0) zoom_step(false);
}

int32_t zvr_navigator::receive(wxMouseEvent& event) {
  on_wheel(event.GetWheelRotation());
  return 0;
}

void zvr_navigator::child_changed(float child, float value, float extra, float kind) {
  (void)value;
  (void)extra;
  if (static_cast<int32_t>(kind) != 1) return;
  t_rect4f& v = view_rect;
  // Arrow steps are a tenth of the view's size, so they get finer with the zoom: a view of 0.2 to
  // 0.6 moves right to 0.24 to 0.64. The result is not clamped here.
  const double w = static_cast<double>(v.x2) - v.x1, h = static_cast<double>(v.y2) - v.y1;
  auto move = [](float& a, float& b, double by) {
    a = static_cast<float>(a + by);
    b = static_cast<float>(b + by);
  };
  switch (static_cast<int32_t>(child)) {
    case id_zoom_in:
      zoom_step(true);
      break;
    case id_zoom_out:
      zoom_step(false);
      break;
    case id_right:
      move(v.x1, v.x2, w * step_fraction);
      break;
    case id_left:
      move(v.x1, v.x2, -w * step_fraction);
      break;
    case id_up:  // moves the view against the arrow
      move(v.y1, v.y2, -h * step_fraction);
      break;
    case id_down:
      move(v.y1, v.y2, h * step_fraction);
      break;
    default:
      return;
  }
  update_derived();
  store_checkpoint();
}

void zvr_navigator::store_checkpoint() {
  last_stored = create_undo_snapshot();
  store_undo_checkpoint(respect_lock);
}

void zvr_navigator::checkpoint_after(bool release) {
  const t_zvr_navigator_undo_struct now = create_undo_snapshot();
  if (same_rect(now.view_rect, last_stored.view_rect)) return;
  // A click without movement leaves a one-pixel rectangle.
  if (release && fp_eq(drag_rect_pixels.x2 - drag_rect_pixels.x1, 1.0f)) return;
  store_undo_checkpoint(respect_lock);
  last_stored = now;
}

void zvr_navigator::on_mouse(const t_widget_mouse_event& event) {
  // Goes first: the release case below reads drag_rect_relative, which the base class keeps.
  zvr_draggeablearea::on_mouse(event);
  const auto x = static_cast<float>(event.x), y = static_cast<float>(event.y);
  switch (event.kind) {
    case -2:
      mutual_receiver_register_for_receiving();
      return;
    case 3:
      mutual_receiver_unregister();
      return;
    case 0: {
      // A full view has nowhere to move, so the drag draws a new rectangle instead.
      if (same_rect(view_rect, bounds)) {
        panning = false;
        return;
      }
      const t_rect4f& p = view_rect_pixels;
      const bool in_x = x >= std::min(p.x1, p.x2) && x <= std::max(p.x1, p.x2);
      const bool in_y = y >= std::min(p.y1, p.y2) && y <= std::max(p.y1, p.y2);
      panning = in_x && in_y;
      if (panning) {
        last_x = event.x;
        last_y = event.y;
      }
      return;
    }
    case -1: {
      if (!panning) return;
      const float sw = screen_rect.x2 - screen_rect.x1, sh = screen_rect.y2 - screen_rect.y1;
      // An area without size gives no scale. last_x and last_y stay, so the movement is not lost.
      if (sw == 0.0f || sh == 0.0f) return;
      const float dx = static_cast<float>(event.x - last_x) / sw, dy = static_cast<float>(event.y - last_y) / sh;
      view_rect.x1 += dx;
      view_rect.x2 += dx;
      view_rect.y1 += dy;
      view_rect.y2 += dy;
      update_derived();
      last_x = event.x;
      last_y = event.y;
      return;
    }
    case 1:
      if (!panning) {
        view_rect = drag_rect_relative;
        // A drag can run in any direction, while the zoom needs x1 <= x2 and y1 <= y2.
        if (view_rect.x1 > view_rect.x2) std::swap(view_rect.x1, view_rect.x2);
        if (view_rect.y1 > view_rect.y2) std::swap(view_rect.y1, view_rect.y2);
        update_derived();
      }
      checkpoint_after(true);
      return;
    case 2:
      view_rect = view_rect_clamped = full_rect = bounds;
      update_derived();
      checkpoint_after(false);
      return;
    default:
      return;
  }
}

t_zvr_navigator_undo_struct zvr_navigator::create_undo_snapshot() {
  // Copies just the base struct, so a value that undo should bring back must be a member of it.
  return static_cast<const t_zvr_navigator_undo_struct&>(*this);
}

void zvr_navigator::restore_undo_snapshot(t_zvr_navigator_undo_struct snapshot) {
  static_cast<t_zvr_navigator_undo_struct&>(*this) = snapshot;
}

void zvr_navigator::shown_to_canvas(double& x, double& y) const {
  // Inverts shown = canvas * zoom + offset. With zoom 2 and offset -0.5, shown 0 is canvas 0.25.
  // update_derived keeps the zoom at 1 or more, so there is no division by 0.
  x = (x - offset_x) / zoom;
  y = (y - offset_y) / zoom;
}

void zvr_navigator::draw() {
  // Drawn in its box (0, 0, 1, 1), which the editor places.
  const capability_scope no_depth(GL_DEPTH_TEST, false);
  const t_rect4f& b = box;
  if (preview_texture != 0) {
    const t_rect4f tex{0.0f, 0.0f, static_cast<float>(preview_texture_extent[0]),
                       static_cast<float>(preview_texture_extent[1])};
    draw_textured_rect(tex, b, preview_texture, false, {1.0f, 1.0f, 1.0f, 0.3f}, {0.0f, 0.0f, 0.0f, 0.0f});
  }
  zvr_widget::draw();
  // The pixel rectangle follows this draw's screen rectangle.
  update_derived();
  if (!panning) draw_drag_rectangle();
  gl_set_color(0.8f, 0.8f, 0.8f, 0.8f);
  outline_rect(b.x1, b.y1, b.x2, b.y2);
  const float sw = screen_rect.x2 - screen_rect.x1, sh = screen_rect.y2 - screen_rect.y1;
  if (g_glfont) {
    const zvr_scissorstate saved = scissor_current();
    set_scissor();
    gl_set_color(0.25f, 0.25f, 0.25f, 1.0f);
    matrix_push();
    matrix_translate(b.x1, b.y1, 0.0f);
    scale_pixels(5.0, 5.0);
    // 5 pixels of margin on each side make the 10; a narrower area gives width 0, not a negative
    // one.
    g_glfont->draw_text_in_box(label, 18, {0.0f, 0.0f, std::max(0.0f, sw - 10.0f), 20.0f}, 0);
    matrix_pop();
    pop_scissor(saved);
  }
  if (!same_rect(view_rect_clamped, full_rect)) {
    const t_rect4f& v = view_rect_clamped;
    const float w = b.x2 - b.x1, h = b.y2 - b.y1;
    z_offset_scope z;
    z.step(0.005f);
    gl_set_color(0.0f, 0.0f, 0.3f, 0.3f);
    fill_rect(b.x1 + w * v.x1, b.y1 + h * v.y1, b.x1 + w * v.x2, b.y1 + h * v.y2);
    gl_set_color(0.0f, 0.0f, 0.8f, 0.8f);
    outline_rect(b.x1 + w * v.x1, b.y1 + h * v.y1, b.x1 + w * v.x2, b.y1 + h * v.y2);
  }
  // A row of six 10-pixel buttons in the top right corner.
  if (sw < 6.0f * static_cast<float>(button_pixels) || sh < static_cast<float>(button_pixels)) return;
  z_offset_scope z;
  z.step(0.01f);
  matrix_push();
  matrix_translate(b.x1, b.y1, 0.0f);
  scale_to_pixels(button_pixels, button_pixels);
  scale_pixels(0.0, sh - button_pixels);
  matrix_push();
  scale_pixels(sw - 6.0 * button_pixels, 0.0);
  // The list order is the order on screen, as each button is drawn at the origin and the matrix
  // then moves on by its width.
  for (zvr_button* button : std::initializer_list<zvr_button*>{&left_button, &right_button, &up_button, &down_button,
                                                               &zoom_in_button, &zoom_out_button}) {
    gl_set_color(0.45f, 0.45f, 0.45f, 0.5f);
    button->draw();
    matrix_translate(button->get_width(), 0.0f, 0.0f);
  }
  matrix_pop();
  matrix_pop();
}
