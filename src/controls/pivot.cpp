/*
 * Turns pointer travel in pixels into translations of draggable handles: a standalone one by
 * itself, otherwise the whole shared selection at once. draw_pivot records how the pixel sizing
 * scaled the matrix, a press notes the pointer and the start positions, and drag steps place each
 * pivot at its start plus the converted travel. A release stores undo checkpoints for the
 * selection. Positions also come from the two child receivers, undo snapshots and XML. A pivot has
 * to be drawn before it can be dragged, because the conversion is measured from its drawn
 * rectangle.
 */
#include "controls/pivot.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <GL/glew.h>
#include <tinyxml.h>
#include <wx/cursor.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "controls/control_drawing.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/canvas_mouse.h"
#include "widgets/undo_group.h"

std::set<zvr_pivot*> zvr_pivot::selected_pivots;

namespace {

constexpr t_color4f k_selected_colour{1.0f, 1.0f, 0.0f, 1.0f};
constexpr t_color4f k_pivot_grey{0.75f, 0.75f, 0.75f, 1.0f};
constexpr float k_io_kind = 4.0f;
constexpr float k_kind_changed = 44.0f;
constexpr float k_kind_dragged = 43.0f;
constexpr int32_t k_io_apply_delay_ms = 10;

// Negative asks the toolkit, 0 means released and 1 means held.
int alt_override = -1;

float clamp_unit(float v) { return std::min(1.0f, std::max(0.0f, v)); }

void set_canvas_cursor(const wxCursor& cursor) {
  if (wxWindow* canvas = zvr_main_canvas()) canvas->SetCursor(cursor);
}

}  // namespace

bool zvr_pivot::alt_held() {
  if (alt_override >= 0) return alt_override > 0;
  return canvas_key_held(WXK_ALT);
}

void zvr_pivot::force_alt_for_tests(int state) { alt_override = state < 0 ? -1 : (state > 0 ? 1 : 0); }

zvr_pivot::zvr_pivot(bool is_standalone)
    : standalone(is_standalone), xposition(k_io_apply_delay_ms), yposition(k_io_apply_delay_ms) {
  const zvr_wptr<zvr_widget> self(this);
  add_child("xposition", zvr_wptr<zvr_widget>(&xposition));
  // The indices 0 and 1 given to the children here are how child_changed tells an x value from a y
  // value.
  xposition.set_parent(self, 0);
  add_child("yposition", zvr_wptr<zvr_widget>(&yposition));
  yposition.set_parent(self, 1);
}

// The selection holds raw pointers, so a dying pivot must leave it; drag_to relies on this to
// notice pivots destroyed during its loop.
zvr_pivot::~zvr_pivot() { selected_pivots.erase(this); }

void zvr_pivot::set_selected(bool selected) {
  if (selected)
    selected_pivots.insert(this);
  else
    selected_pivots.erase(this);
}

void zvr_pivot::notify_changed() {
  if (zvr_widget* p = parent.get()) p->child_changed(static_cast<float>(child_index), getValue(), 0.0f, k_kind_changed);
}

void zvr_pivot::notify_dragged() {
  if (zvr_widget* p = parent.get()) p->child_changed(static_cast<float>(child_index), getValue(), 0.0f, k_kind_dragged);
}

void zvr_pivot::draw_pivot(bool outline, float width_px, float height_px) {
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  matrix_translate(transX, transY, transZ);
  matrix_scale(scale, scale, 1.0f);
  if (!standalone) gl_set_color(is_in_selection() ? k_selected_colour : k_pivot_grey);

  // Both matrices already contain the pivot's scale, so their quotient is the effect of the pixel
  // sizing alone: 2.0 before and 0.1 after give a ratio of 0.05.
  const glm::mat4 before = matrix_get(GL_MODELVIEW_MATRIX);
  scale_to_pixels(width_px, height_px);
  const glm::mat4 after = matrix_get(GL_MODELVIEW_MATRIX);
  // A degenerate matrix leaves the last ratios in place rather than a NaN.
  if (before[0][0] != 0.0f) pixel_ratio_x = static_cast<double>(after[0][0]) / before[0][0];
  if (before[1][1] != 0.0f) pixel_ratio_y = static_cast<double>(after[1][1]) / before[1][1];

  gl_set_enabled(GL_TEXTURE_2D, false);
  gl_set_enabled(GL_TEXTURE_RECTANGLE, false);
  zvr_widget::draw();
  if (outline) {
    gl_set_color(k_pivot_grey);
    outline_rect(box.x1, box.y1, box.x2, box.y2);
  }
  matrix_pop();
  matrix_mode(GL_MODELVIEW);
}

void zvr_pivot::on_mouse(const t_widget_mouse_event& event) {
  zvr_button::on_mouse(event);
  switch (event.kind) {
    case 0:
    case 6: {
      press_x = event.x;
      press_y = event.y;
      // The result can be ignored here: units left at 0 make drag_to measure again.
      measure_drag_units();
      // Works out as the press minus the rectangle's centre: for a rectangle from 100 to 120 and a
      // press at 113, 113 + (-10 - 100) = 3.
      grab_dx = event.x + static_cast<double>((screen_rect.x1 - screen_rect.x2) * 0.5f - screen_rect.x1);
      grab_dy = event.y + static_cast<double>((screen_rect.y1 - screen_rect.y2) * 0.5f - screen_rect.y1);
      if (standalone) {
        start_x = transX;
        start_y = transY;
        break;
      }
      // Without Alt, pressing an unselected pivot makes it the only one, while pressing a selected
      // one keeps the group so that it can be dragged together.
      if (!alt_held()) {
        if (!is_in_selection()) selected_pivots.clear();
        selected_pivots.insert(this);
      }
      // Every selected pivot needs its own start, since drag steps are computed from it and not
      // from the previous step; rounding therefore doesn't add up.
      for (zvr_pivot* p : selected_pivots) {
        p->start_x = p->transX;
        p->start_y = p->transY;
      }
      break;
    }
    case 1:
      if (is_in_selection()) {
        const std::vector<zvr_pivot*> selected(selected_pivots.begin(), selected_pivots.end());
        // A press let go where it was selects: the step stays, but the show is unchanged.
        const bool moved = std::any_of(selected.begin(), selected.end(), [](const zvr_pivot* p) {
          return p->transX != p->start_x || p->transY != p->start_y;
        });
        // Declared outside the condition so that the scope, when it is created, is still alive
        // while the checkpoints below are stored.
        std::optional<zvr_undo_baseline_scope> unmoved;
        if (!moved) unmoved.emplace();
        for (zvr_pivot* p : selected) p->store_undo_checkpoint(respect_lock);
      }
      break;
    case -1:
      drag_to(event);
      break;
    case -2:
      if (sizing_cursor) set_canvas_cursor(wxCursor(wxCURSOR_SIZING));
      break;
    case 3:
      // The null cursor gives the canvas its default cursor back.
      if (sizing_cursor) set_canvas_cursor(wxNullCursor);
      break;
    default:
      break;
  }
}

void zvr_pivot::drag_to(const t_widget_mouse_event& event) {
  if (event.x < 0 || event.x > canvas_width || event.y < 0 || event.y > canvas_height) return;
  float dx = static_cast<float>(event.x - press_x);
  float dy = static_cast<float>(event.y - press_y);
  if (alt_held()) {
    // Alt locks the drag to the axis with the larger travel in whole pixels. On a tie the vertical
    // one wins: 3.9 across and 3.1 up both truncate to 3, so dx is dropped.
    if (std::fabs(std::trunc(dx)) > std::fabs(std::trunc(dy)))
      dy = 0.0f;
    else
      dx = 0.0f;
  }
  // Units of the translation's space per pixel, taken from the box as drawn
  // with the scale it was drawn at: measured again only once a frame has
  // drawn the pivot anew. The pivot's own scale may change within the drag
  // (a card shrinks outside the editor's centre) before a frame draws it:
  // the rectangle of the frame before is no measure for the new scale.
  const bool redrawn = screen_rect.x1 != measured_rect.x1 || screen_rect.y1 != measured_rect.y1 ||
                       screen_rect.x2 != measured_rect.x2 || screen_rect.y2 != measured_rect.y2;
  if (redrawn || drag_units_per_pixel_x == 0.0 || drag_units_per_pixel_y == 0.0) {
    if (!measure_drag_units()) return;  // never drawn: no scale to convert with
  }
  const double ux = dx * drag_units_per_pixel_x;
  const double uy = dy * drag_units_per_pixel_y;
  // A standalone pivot moves without a notification and without the clamp, so whoever uses it has
  // to read the new position itself.
  if (standalone) {
    transX = static_cast<float>(start_x + ux);
    transY = static_cast<float>(start_y + uy);
    return;
  }
  const float fx = static_cast<float>(ux), fy = static_cast<float>(uy);
  // A copy: a parent's answer to the notification may change the selection.
  const std::vector<zvr_pivot*> selected(selected_pivots.begin(), selected_pivots.end());
  for (zvr_pivot* p : selected) {
    // An earlier notification may have deselected or destroyed this pivot, so it must be looked up
    // before the pointer is followed.
    if (!selected_pivots.count(p)) continue;
    p->transX = static_cast<float>(p->start_x + fx);
    p->transY = static_cast<float>(p->start_y + fy);
    // Only the result is clamped, not the travel: from a start of 0.8, a travel of 0.5 gives 1.0,
    // and moving back to a travel of 0.1 gives 0.9 at once.
    if (p->clamp_to_unit) {
      p->transX = clamp_unit(p->transX);
      p->transY = clamp_unit(p->transY);
    }
    p->notify_dragged();
  }
}

bool zvr_pivot::measure_drag_units() {
  // Pixels per unit of the pivot's box as last drawn, times the ratio of
  // the pixel sizing: the mouse travel in units of the translation's space.
  const float per_unit_x = (screen_rect.x2 - screen_rect.x1) / ((box.x2 - box.x1) * scale);
  // A box 2 units wide at scale 1, drawn 20 pixels wide, has 10 pixels per unit; with a pixel
  // ratio of 0.05 one pixel of travel is 0.005 translation units.
  const float per_unit_y = (screen_rect.y2 - screen_rect.y1) / ((box.y2 - box.y1) * scale);
  // Cleared first, so that a rectangle or box without size leaves the units at 0, which drag_to
  // takes as a reason to measure again.
  drag_units_per_pixel_x = drag_units_per_pixel_y = 0.0;
  measured_rect = screen_rect;
  // An empty box divides by zero and gives infinity or NaN, an undrawn rectangle gives 0; both end
  // here.
  if (!std::isfinite(per_unit_x) || !std::isfinite(per_unit_y) || per_unit_x == 0.0f || per_unit_y == 0.0f)
    return false;
  drag_units_per_pixel_x = pixel_ratio_x / per_unit_x;
  drag_units_per_pixel_y = pixel_ratio_y / per_unit_y;
  return std::isfinite(drag_units_per_pixel_x) && std::isfinite(drag_units_per_pixel_y);
}

void zvr_pivot::child_changed(float child_index_value, float, float, float kind) {
  const int32_t index = static_cast<int32_t>(child_index_value);
  if (static_cast<int32_t>(kind) != static_cast<int32_t>(k_io_kind) || (index != 0 && index != 1)) return;
  // The IO value is a position in the linked element's space; an unlinked
  // pivot (or one linked to anything but a pivot) has no such space.
  const zvr_wptr<zvr_widget> linked = get_link();
  const zvr_pivot* element = dynamic_cast<const zvr_pivot*>(linked.get());
  if (!element) return;
  // The receiver holds the absolute position and transX the offset from the element: a value of
  // 0.7 with the element at 0.5 gives 0.2.
  if (index == 0)
    transX = xposition.getValue() - element->transX;
  else
    transY = yposition.getValue() - element->transY;
  notify_changed();
}

void zvr_pivot::undo() { zvr_undoable<std::shared_ptr<void>>::undo(); }
void zvr_pivot::redo() { zvr_undoable<std::shared_ptr<void>>::redo(); }

std::shared_ptr<void> zvr_pivot::create_undo_snapshot() {
  // The shared pointer is built from a wxRealPoint pointer and so keeps the right deleter although
  // its type is void. restore_undo_snapshot casts back to the same type, so the two must change
  // together.
  return std::shared_ptr<void>(new wxRealPoint(transX, transY));
}

void zvr_pivot::restore_undo_snapshot(std::shared_ptr<void> snapshot) {
  const wxRealPoint* point = static_cast<const wxRealPoint*>(snapshot.get());
  // An empty snapshot changes nothing and notifies nobody.
  if (!point) return;
  transX = static_cast<float>(point->x);
  transY = static_cast<float>(point->y);
  notify_changed();
}

void zvr_pivot::save_xml(TiXmlElement* parent_element) {
  if (!parent_element) return;
  TiXmlElement element("Pivot");
  set_double_attribute(element, "scale", scale);
  set_double_attribute(element, "transX", transX);
  set_double_attribute(element, "transY", transY);
  set_double_attribute(element, "transZ", transZ);
  zvr_button::save_xml(&element);
  // TinyXML inserts a copy, so the local element may go out of scope afterwards.
  parent_element->InsertEndChild(element);
}

void zvr_pivot::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  bool found = false;
  const struct {
    const char* name;
    float* field;
  } fields[] = {{"scale", &scale}, {"transX", &transX}, {"transY", &transY}, {"transZ", &transZ}};
  for (const auto& f : fields) {
    const double v = double_attribute(*element, f.name, 0.0, &found);
    if (found) *f.field = static_cast<float>(v);
  }
  if (const TiXmlElement* button = element->FirstChildElement("Button")) zvr_button::load_xml(button, offset);
  // Has to come last, so that the checkpoint holds the loaded position and not the one before it.
  store_undo_checkpoint(ignore_lock);
}
