#include "core/canvas_mouse.h"

#include <cstdint>

#include <wx/defs.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "core/process_state.h"

namespace {

// Main thread only, so neither needs a lock.
struct pointer_readings {
  // The per-frame reading of the system pointer.
  bool valid = false;
  int32_t frame = 0;
  wxPoint position;
  // The position of the mouse event being handled, if one is.
  std::optional<t_canvas_mouse_event> event;
};

pointer_readings& readings() {
  static pointer_readings r;
  return r;
}

}  // namespace

wxPoint canvas_mouse_position() {
  pointer_readings& r = readings();
  const int32_t now = frame_counter;
  // A frame drawn inside the event's handling (a dialog's own loop) draws
  // where the pointer is by then.
  if (r.event && r.event->frame == now) return r.event->position;
  if (r.valid && r.frame == now) return r.position;
  const wxPoint screen = wxGetMousePosition();
  const wxWindow* canvas = zvr_main_canvas();
  r.position = canvas ? canvas->ScreenToClient(screen) : screen;
  r.frame = now;
  r.valid = true;
  return r.position;
}

canvas_mouse_event_scope::canvas_mouse_event_scope(const wxPoint& client, int modifiers)
    : outer_(readings().event) {
  readings().event = t_canvas_mouse_event{client, frame_counter.load(), modifiers};
}

bool canvas_key_held(int key_code) {
  const std::optional<t_canvas_mouse_event>& event = readings().event;
  if (event && event->modifiers >= 0) {
    switch (key_code) {
      case WXK_SHIFT:
        return (event->modifiers & wxMOD_SHIFT) != 0;
      case WXK_ALT:
        return (event->modifiers & wxMOD_ALT) != 0;
      case WXK_CONTROL:
        return (event->modifiers & wxMOD_CONTROL) != 0;
      default:
        break;
    }
  }
  return wxGetKeyState(static_cast<wxKeyCode>(key_code));
}

canvas_mouse_event_scope::~canvas_mouse_event_scope() { readings().event = outer_; }
