#include <algorithm>
#include <deque>

#include <wx/cursor.h>
#include <wx/log.h>
#include <wx/window.h>

#include "core/canvas_mouse.h"
#include "core/process_state.h"
#include "widgets/status_line.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

// Resizable sides and, four bits up, the sides grabbed at the last move.
constexpr int32_t k_left = 1, k_right = 2, k_top = 4, k_bottom = 8;
constexpr int32_t k_grabbed_shift = 4;
constexpr int32_t k_grabbed_mask = (k_left | k_right | k_top | k_bottom) << k_grabbed_shift;

// The topmost widget under the pointer at the previous dispatch.
zvr_wptr<zvr_widget>& last_hit() {
  static zvr_wptr<zvr_widget> hit;
  return hit;
}

void log_debug_record(const char* function, const wxString& text) {
  if (!wxLog::IsLevelEnabled(wxLOG_Debug, wxASCII_STR(wxLOG_COMPONENT))) return;
  wxLogRecordInfo info("zvr_widget", 0, function, wxLOG_COMPONENT);
  wxLog::OnLog(wxLOG_Debug, text, info);
}

t_widget_mouse_event make_event(const zvr_widget& w, int32_t x, int32_t y, int32_t kind,
                                int32_t button) {
  t_widget_mouse_event e;
  e.window_width = canvas_width;
  e.window_height = canvas_height;
  e.x = x;
  e.y = y;
  e.rect_x1 = w.screen_rect.x1;
  e.rect_y1 = w.screen_rect.y1;
  e.rect_x2 = w.screen_rect.x2;
  e.rect_y2 = w.screen_rect.y2;
  e.kind = kind;
  e.button = button;
  return e;
}

// The stock cursor for the grabbed sides; the null cursor gives the canvas its default back.
void show_resize_cursor(bool left, bool right, bool top, bool bottom) {
  wxWindow* canvas = zvr_main_canvas();
  if (!canvas) return;
  const bool horizontal = left || right, vertical = top || bottom;
  if ((top && left) || (bottom && right))
    canvas->SetCursor(wxCursor(wxCURSOR_SIZENWSE));
  else if ((top && right) || (bottom && left))
    canvas->SetCursor(wxCursor(wxCURSOR_SIZENESW));
  else if (vertical)
    canvas->SetCursor(wxCursor(wxCURSOR_SIZENS));
  else if (horizontal)
    canvas->SetCursor(wxCursor(wxCURSOR_SIZEWE));
  else
    canvas->SetCursor(wxNullCursor);
}

// Whether w is `carried` or one of its parts.
bool part_of(const zvr_widget* w, const zvr_widget& carried) {
  for (int depth = 0; w && depth < 64; ++depth) {
    if (w == &carried) return true;
    w = w->parent.get();
  }
  return false;
}

// What a carried widget is over: it follows the pointer, so it lies under
// every event of its drag, whether or not a frame has drawn it there yet
// (events of a fast drag come before the frame that would). The first hit
// that is not the carried widget or a part of it.
zvr_wptr<zvr_widget> first_hit_beside(zvr_widgetregistry& reg, const std::deque<zvr_widget_id>& hits,
                                      const zvr_widget& carried) {
  for (const zvr_widget_id id : hits) {
    const zvr_wptr<zvr_widget> w = reg.get_widget(id);
    if (w && !part_of(w.get(), carried)) return w;
  }
  return {};
}

}  // namespace

void zvr_widget::on_mouse(const t_widget_mouse_event& e) {
  const float w_px = e.rect_x2 - e.rect_x1, h_px = e.rect_y2 - e.rect_y1;
  switch (e.kind) {
    case -2: {
      const float gx = std::min(w_px / 3.0f, 10.0f), gy = std::min(h_px / 3.0f, 10.0f);
      // A widget not drawn yet has no size on screen: no scale rather than an infinite one.
      units_per_pixel[0] = w_px != 0.0f ? get_width() / w_px : 0.0;
      units_per_pixel[1] = h_px != 0.0f ? get_height() / h_px : 0.0;
      bool left = false, right = false, top = false, bottom = false;
      if ((resize_flags & k_right) && e.rect_x2 - e.x < gx) {
        right = true;
        resize_offset[0] = box.x2 - e.x * units_per_pixel[0];
      } else if ((resize_flags & k_left) && e.x - e.rect_x1 < gx) {
        left = true;
        resize_offset[0] = box.x1 - e.x * units_per_pixel[0];
      }
      if ((resize_flags & k_top) && e.rect_y2 - e.y < gy) {
        top = true;
        resize_offset[1] = box.y2 - e.y * units_per_pixel[1];
      } else if ((resize_flags & k_bottom) && e.y - e.rect_y1 < gy) {
        bottom = true;
        resize_offset[1] = box.y1 - e.y * units_per_pixel[1];
      }
      show_resize_cursor(left, right, top, bottom);
      resize_flags &= ~k_grabbed_mask;
      if (left) resize_flags |= k_left << k_grabbed_shift;
      if (right) resize_flags |= k_right << k_grabbed_shift;
      if (top) resize_flags |= k_top << k_grabbed_shift;
      if (bottom) resize_flags |= k_bottom << k_grabbed_shift;
      if (zvr_status_line_available()) zvr_status_line_info(label);
      break;
    }
    case -1: {
      if ((resize_flags & k_grabbed_mask) == 0) break;
      const float nx = static_cast<float>(e.x * units_per_pixel[0] + resize_offset[0]);
      const float ny = static_cast<float>(e.y * units_per_pixel[1] + resize_offset[1]);
      t_rect4f b = box;
      if (resize_flags & (k_right << k_grabbed_shift))
        b.x2 = nx;
      else if (resize_flags & (k_left << k_grabbed_shift))
        b.x1 = nx;
      if (resize_flags & (k_top << k_grabbed_shift))
        b.y2 = ny;
      else if (resize_flags & (k_bottom << k_grabbed_shift))
        b.y1 = ny;
      on_box_changed(b.x1, b.y1, b.x2, b.y2);
      break;
    }
    case 0:
      pressed = true;
      break;
    case 1: {
      resize_flags &= ~k_grabbed_mask;
      pressed = false;
      if (!g_widgetregistry) break;
      const zvr_wptr<zvr_widget> target = g_widgetregistry->drop_target;
      zvr_widget* t = target.get();
      if (!t || t == this) break;
      const zvr_wptr<zvr_widget> owner = t->parent;
      if (zvr_widget* p = owner.get()) p->child_changed(static_cast<float>(t->child_index), 0.0f, 0.0f, 9.0f);
      break;
    }
    case 2:
      toggled = !toggled;
      break;
    case 3:
      hover_start = 0;
      break;
    default:
      break;
  }
}

void zvr_widget::dispatch_mouse(int32_t button, int32_t kind) {
  zvr_widgetregistry* reg = g_widgetregistry;
  if (!reg) return;

  const wxPoint p = canvas_mouse_position();
  const int32_t width = canvas_width, height = canvas_height;
  const int32_t x = std::clamp<int32_t>(p.x, 0, width);
  const int32_t y = height - std::clamp<int32_t>(p.y, 0, height);

  const std::deque<zvr_widget_id> hits = pick_at(x, y);
  const zvr_wptr<zvr_widget> top = hits.empty() ? zvr_wptr<zvr_widget>() : reg->get_widget(hits[0]);

  zvr_wptr<zvr_widget>& previous = last_hit();
  if (zvr_widget* left_widget = previous.get(); left_widget && left_widget != top.get()) {
    try {
      left_widget->on_mouse(make_event(*left_widget, x, y, 3, button));
    } catch (...) {
      log_debug_record("dispatch_mouse", "exception in leave event");
    }
  }
  previous = top;

  zvr_wptr<zvr_widget> target;
  if (zvr_widget* active = reg->active_widget.get()) {
    target = reg->active_widget;
    if (active->get_type_id() > 54)  // pivots, routes, clips
      reg->drop_target = first_hit_beside(*reg, hits, *active);
    else
      reg->drop_target = hits.empty() ? zvr_wptr<zvr_widget>() : reg->get_widget(hits[0]);
    if (reg->drop_target == active) reg->drop_target.release();
    // An edge drag has no target, nor does the release that ends it: the
    // pointer goes with the edge, and what lies under it by the last drawn
    // frame (the neighbour the edge is pushed over) is no drop.
    if (active->resize_flags & k_grabbed_mask) reg->drop_target.release();
  } else {
    target = top;
  }

  zvr_widget* t = target.get();
  if (!t) return;

  switch (kind) {
    case 0:
    case 6:
      t->value_at_press = t->value;
      [[fallthrough]];
    case -1:
      reg->pressed_widget = target;
      reg->active_widget = reg->pressed_widget;
      break;
    case 1:
    case -2:
      reg->active_widget.release();
      break;
    default:
      break;
  }

  reg->deliver_mouse_event(target, make_event(*t, x, y, kind, button));
  reg->drop_target.release();
}
