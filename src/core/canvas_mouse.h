#pragma once
#include <cstdint>
#include <optional>

#include <wx/gdicmn.h>

// The mouse position in client pixels of the main canvas (y downwards).
// While a mouse event of the canvas is handled (canvas_mouse_event_scope) it
// is that event's own position: a press, a release or a motion reaches what
// lies under it, however far the pointer has gone since. Outside events it is
// read from the system at most once per frame: while the frame counter has
// not advanced the same point comes back. Without a canvas the screen
// position is given. Main thread.
wxPoint canvas_mouse_position();

// Whether Shift, Alt or Control (WXK_SHIFT, WXK_ALT, WXK_CONTROL) is held.
// While a mouse event of the canvas is handled, as that event found it: a
// Shift released right after a fast drag's release still held for it.
// Otherwise, and for any other key, the keyboard's state now. Main thread.
bool canvas_key_held(int key_code);

// The mouse event being handled.
struct t_canvas_mouse_event {
  wxPoint position;  // client pixels of the canvas
  int32_t frame;     // the frame counter when its handling began
  int modifiers;     // the event's wxMOD_ bits; -1: not known
};

// Held by the canvas's mouse handler for one event: canvas_mouse_position
// gives `client` (the event's position in the canvas's client pixels) until
// it ends or a frame is drawn meanwhile. Scopes nest (an event handled inside
// another's handling, such as the motion after a context menu); the outer
// position comes back after.
class canvas_mouse_event_scope {
 public:
  // modifiers: the event's wxMOD_ bits (wxMouseEvent::GetModifiers), -1 when not known.
  explicit canvas_mouse_event_scope(const wxPoint& client, int modifiers = -1);
  ~canvas_mouse_event_scope();
  canvas_mouse_event_scope(const canvas_mouse_event_scope&) = delete;
  canvas_mouse_event_scope& operator=(const canvas_mouse_event_scope&) = delete;

 private:
  std::optional<t_canvas_mouse_event> outer_;
};
