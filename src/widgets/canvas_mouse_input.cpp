#include "widgets/canvas_mouse_input.h"

#include <optional>

#include <wx/event.h>
#include <wx/window.h>

#include "widgets/widget.h"

namespace {

// Main thread only.
struct canvas_mouse_state {
  // Set by a double click, cleared by the next press; while set, drags and
  // releases are not dispatched.
  bool after_double_click = false;
  // Bit n - 1: button n's press came and its release not yet.
  unsigned held = 0;
  // Where the last dispatched press, release or motion happened (client pixels).
  std::optional<wxPoint> last_at;
};

canvas_mouse_state& state() {
  static canvas_mouse_state s;
  return s;
}

unsigned button_bit(int button) { return button >= 1 && button <= 8 ? 1u << (button - 1) : 0u; }

}  // namespace

void zvr_dispatch_canvas_mouse(const wxMouseEvent& event, wxWindow* canvas) {
  canvas_mouse_state& s = state();
  const wxEventType type = event.GetEventType();
  const wxPoint at = event.GetPosition();
  const bool moved = !s.last_at || *s.last_at != at;
  if (type == wxEVT_MOTION) {
    s.last_at = at;
    if (event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
      if (!s.after_double_click) zvr_widget::dispatch_mouse(-1, -1);
    } else {
      zvr_widget::dispatch_mouse(-1, -2);
    }
    return;
  }
  const int button = event.GetButton();  // wxMOUSE_BTN_LEFT is 1
  if (event.ButtonDClick()) {
    s.after_double_click = true;
    s.last_at = at;
    zvr_widget::dispatch_mouse(button - 1, 2);
  } else if (event.ButtonDown()) {
    // The toolkit hands out one motion and drops the rest until that one is
    // handled, so of a flick (press, moves and release within a frame) only
    // the press and the release may come, each at its own place. The motion
    // to where a press or release happened is the one dropped: it reaches
    // the widgets first, so that hover, grips and drags see the pointer's
    // whole way.
    if (moved && s.held == 0) zvr_widget::dispatch_mouse(-1, -2);
    s.after_double_click = false;
    s.held |= button_bit(button);
    s.last_at = at;
    if (canvas && !canvas->HasCapture()) canvas->CaptureMouse();
    zvr_widget::dispatch_mouse(button - 1, button == wxMOUSE_BTN_RIGHT ? 6 : 0);
  } else if (event.ButtonUp()) {
    const bool was_held = (s.held & button_bit(button)) != 0;
    s.held &= ~button_bit(button);
    if (s.after_double_click) {
      s.last_at = at;
      return;
    }
    if (moved && was_held) zvr_widget::dispatch_mouse(-1, -1);
    s.last_at = at;
    if (canvas && canvas->HasCapture()) canvas->ReleaseMouse();
    zvr_widget::dispatch_mouse(button - 1, button == wxMOUSE_BTN_RIGHT ? 7 : 1);
  }
}
