// The keystone editor's answers to the operator: the rubber band, the keys,
// the context pages of the settings notebook and the lookup of elements by
// type group and number.
#include <GL/glew.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <wx/defs.h>
#include <wx/intl.h>

#include "gl/render_output.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_element_list.h"

namespace {

// A rectangle that was never drawn (no size) lies nowhere.
bool inside(const t_rect4f& r, const t_rect4f& band) {
  if (r.x2 <= r.x1 && r.y2 <= r.y1) return false;
  // Both edges on each axis must lie in the band, borders included, so overlapping is not enough:
  // with a band from x 100 to 200, a rectangle from 150 to 210 is left out. The band must come
  // with x1 <= x2 and y1 <= y2.
  return r.x1 >= band.x1 && r.x1 <= band.x2 && r.x2 >= band.x1 && r.x2 <= band.x2 && r.y1 >= band.y1 &&
         r.y1 <= band.y2 && r.y2 >= band.y1 && r.y2 <= band.y2;
}

bool is_arrow(int key) { return key == WXK_LEFT || key == WXK_UP || key == WXK_RIGHT || key == WXK_DOWN; }

}  // namespace

wxString zvr_keystone2::type_group(int32_t type) {
  // Both "grabber_dmx" and "grabber_ip" become "grabber"; a name without an underscore stays
  // whole.
  return zvr_keystone2element::get_type_name(type).BeforeFirst('_');
}

zvr_wptr<zvr_keystone2element> zvr_keystone2::find_element_by_type_name(const wxString& group, int32_t n) const {
  if (n < 0) return {};
  for (const auto& e : list.elements()) {
    if (!e) throw std::runtime_error("Null pointer");
    // n counts from 0 and drops only on a group match, because && skips the decrement otherwise.
    // Asking for "grabber" with n = 1 passes the first grabber, of whichever kind, and returns the
    // second in list order. Running out of elements gives an empty pointer.
    if (type_group(e->type) == group && n-- == 0) return zvr_wptr<zvr_keystone2element>(e.get());
  }
  return {};
}

void zvr_keystone2::on_mouse(const t_widget_mouse_event& event) {
  // The band ends where the button came up, also when the toolkit dropped
  // the last moves of the drag.
  if (event.kind == 1 && get_flag()) {
    drag_end_x = static_cast<float>(event.x);
    drag_end_y = static_cast<float>(event.y);
  }
  // The base class gets the event after the corner is corrected, and the band is read below only
  // once it has returned.
  zvr_draggeablearea::on_mouse(event);
  if (event.kind != 1) return;
  std::vector<zvr_keystone2element*> candidates;
  if (bitmask_mode) {
    if (bitmask.mask_element) candidates.push_back(bitmask.mask_element.get());
  } else {
    for (const auto& e : list.elements()) {
      if (!e) throw std::runtime_error("Null pointer");
      candidates.push_back(e.get());
    }
  }
  const t_rect4f& band = drag_rect_pixels;
  std::vector<zvr_wptr<zvr_keystone2pivot>> band_pivots;
  selected_elements.clear();
  for (zvr_keystone2element* e : candidates) {
    // Pivots count only while their element shows its construction; the element itself is tested
    // either way.
    if (e->base.bshowconstruction) {
      for (const zvr_wptr<zvr_keystone2pivot>& p : e->base.pivots) {
        if (!p) throw std::runtime_error("Null pointer");
        if (inside(p->screen_rect, band)) band_pivots.push_back(p);
      }
    }
    if (inside(e->screen_rect, band)) selected_elements.emplace_back(e);
  }
  const bool alt = zvr_pivot::alt_held();
  // Without Alt a release starts from nothing selected, so a band that catches nothing clears both
  // selections.
  if (!alt) {
    zvr_selectablepivot<zvr_keystone2pivot>::set_selection({});
    zvr_selectablepivot<zvr_keystone2element>::set_selection({});
  }
  // Whole elements win over pivots: once one element lies in the band, the pivots found are
  // ignored. Alt turns this round and picks pivots even when elements were caught.
  if (alt || selected_elements.empty()) {
    zvr_selectablepivot<zvr_keystone2pivot>::set_selection(band_pivots);
    if (!band_pivots.empty() && !bitmask_mode) show_pivot_page();
    return;
  }
  // A grabber in the band is selected alone, a network grabber before a DMX one.
  zvr_wptr<zvr_keystone2element> dmx, network;
  for (const zvr_wptr<zvr_keystone2element>& e : selected_elements) {
    if (e->type == keystone_grabber_dmx && !dmx) dmx = e;
    if (e->type == keystone_grabber_ip && !network) network = e;
  }
  // Cutting the list to one entry here keeps the selection in step with the page opened below,
  // which serves a single grabber.
  if (network || dmx) selected_elements.assign(1, network ? network : dmx);
  zvr_selectablepivot<zvr_keystone2element>::set_selection(selected_elements);
  if (network)
    show_network_grabber_page();
  else if (dmx)
    show_dmx_grabber_page();
  else
    show_element_page();
}

void zvr_keystone2::nudge(int key, bool shift) {
  int32_t w = 1, h = 1;
  zvr_get_render_size(w, h);
  // One step is one pixel of the render size, ten with Shift. At a width of 1920, Shift and Right
  // add 10 / 1920, about 0.0052. Y grows upwards, so Up is positive.
  const double s = shift ? 10.0 : 1.0;
  double dx = 0.0, dy = 0.0;
  if (key == WXK_LEFT) dx = -s / w;
  if (key == WXK_RIGHT) dx = s / w;
  if (key == WXK_UP) dy = s / h;
  if (key == WXK_DOWN) dy = -s / h;
  // A copy is walked because notify_changed may alter the selected set, which would upset a loop
  // over the set itself.
  const std::vector<zvr_pivot*> selected(zvr_pivot::selected_pivots.begin(), zvr_pivot::selected_pivots.end());
  // All starting places are noted before anything moves. If the answer to one move shifts another
  // selected pivot, that one is still set from its old place and does not travel twice.
  for (zvr_pivot* p : selected) {
    p->start_x = p->transX;
    p->start_y = p->transY;
  }
  for (zvr_pivot* p : selected) {
    if (!zvr_pivot::selected_pivots.count(p)) continue;  // an answer to a move changed the selection
    p->transX = static_cast<float>(p->start_x + dx);
    p->transY = static_cast<float>(p->start_y + dy);
    if (p->clamp_to_unit) {
      p->transX = std::clamp(p->transX, 0.0f, 1.0f);
      p->transY = std::clamp(p->transY, 0.0f, 1.0f);
    }
    p->store_undo_checkpoint(respect_lock);
    p->notify_changed();
  }
  pivot_control.update_from_selection();
}

void zvr_keystone2::step_selection(int key) {
  const std::vector<zvr_wptr<zvr_keystone2pivot>> selection = zvr_selectablepivot<zvr_keystone2pivot>::get_selection();
  if (selection.empty()) return;
  zvr_keystone2pivot* last = selection.back().get();
  if (!last || !last->owner) throw std::runtime_error("Null pointer");
  // The last selected pivot decides which element's grid is walked; selected pivots of other
  // elements stay as they are.
  const zvr_keystone2element& e = *last->owner;
  const int32_t n = e.base.inumpivots;
  // The list is column-major, so a neighbouring column is n entries away and a neighbouring row
  // one entry.
  const int32_t d = key == WXK_LEFT ? -n : key == WXK_UP ? 1 : key == WXK_RIGHT ? n : -1;
  std::vector<zvr_wptr<zvr_keystone2pivot>> walk(e.base.pivots.begin(), e.base.pivots.end());
  // Reversing the list for positive steps makes the target always s entries earlier in the walk.
  // With n = 3 and list index 4 selected, Left goes to index 1, and Right, through the reversed
  // list, to index 7.
  if (d > 0) std::reverse(walk.begin(), walk.end());
  const auto s = static_cast<std::size_t>(std::abs(d));
  for (std::size_t i = 0; i < walk.size(); ++i) {
    if (!walk[i]) throw std::runtime_error("Null pointer");
    if (!walk[i]->is_selected()) continue;
    // The walk begins at the edge being approached, so a selected pivot without a target is met
    // before any other has stepped. Breaking off therefore leaves the whole selection in place.
    if (i < s) break;
    if (!walk[i - s]) throw std::runtime_error("Null pointer");
    // The target was visited earlier in the walk, so a newly selected pivot is not met again and
    // moved a second time.
    walk[i]->deselect();
    walk[i - s]->select();
  }
  pivot_control.update_from_selection();
}

int32_t zvr_keystone2::receive(zvr_wxkeyevent& event) {
  // A key acts on its key-down; its character event and key-up are echoes.
  if (event.kind != 0) return 0;
  const int key = event.GetKeyCode();
  if (bitmask_mode && key == WXK_ESCAPE) {
    bitmask.polygon_mask.clear();
    bitmask.polygon_cursor.clear();
    return 0;
  }
  // Only the arrows move anything, so only they store undo steps.
  if (!is_arrow(key)) return 0;
  // Control moves the selection from pivot to pivot, and Shift has no effect then; without Control
  // the selected pivots themselves move.
  if (event.ControlDown())
    step_selection(key);
  else
    nudge(key, event.ShiftDown());
  return 0;
}

// ---- context pages ----

void zvr_keystone2::show_pivot_page() {
  if (bitmask_mode) return;
  pivot_control.update_from_selection();
  notebook.set_context_page(wxGetTranslation("Pivot"), this, &zvr_keystone2::draw_pivot_page);
  // Index 3 is the context page, which must be set before it can be made current; the size test
  // keeps the index within the list.
  if (notebook.pages.size() > 3) notebook.current_page = 3;
}

void zvr_keystone2::draw_pivot_page() {
  // Both sides of the comparison are in the operator's language, so the choice's entry must be
  // translated from the same word "Color".
  notebook.show_scrollbar = pivot_control.page_choice.shown_text.text == wxGetTranslation("Color");
  pivot_control.scroll_value = notebook.show_scrollbar ? notebook.scrollbar.getValue() : 1.0f;
  matrix_push();
  // The matrix is popped on both ways out, so a panel that throws does not leave its transform on
  // everything drawn later.
  try {
    pivot_control.draw();
  } catch (...) {
    matrix_pop();
    throw;
  }
  matrix_pop();
}
