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

// The mouse event being handled.
struct t_canvas_mouse_event {
  wxPoint position;  // client pixels of the canvas
  int32_t frame;     // the frame counter when its handling began
};

// Held by the canvas's mouse handler for one event: canvas_mouse_position
// gives `client` (the event's position in the canvas's client pixels) until
// it ends or a frame is drawn meanwhile. Scopes nest (an event handled inside
// another's handling, such as the motion after a context menu); the outer
// position comes back after.
class canvas_mouse_event_scope {
 public:
  explicit canvas_mouse_event_scope(const wxPoint& client);
  ~canvas_mouse_event_scope();
  canvas_mouse_event_scope(const canvas_mouse_event_scope&) = delete;
  canvas_mouse_event_scope& operator=(const canvas_mouse_event_scope&) = delete;

 private:
  std::optional<t_canvas_mouse_event> outer_;
};
