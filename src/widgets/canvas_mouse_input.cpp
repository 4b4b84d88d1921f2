#include "widgets/canvas_mouse_input.h"

#include <wx/event.h>
#include <wx/window.h>

#include "widgets/widget.h"

namespace {

// Set by a double click, cleared by the next press; while set, drags and
// releases are not dispatched. Main thread only.
bool after_double_click = false;

}  // namespace

void zvr_dispatch_canvas_mouse(const wxMouseEvent& event, wxWindow* canvas) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_MOTION) {
    if (event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
      if (!after_double_click) zvr_widget::dispatch_mouse(-1, -1);
    } else {
      zvr_widget::dispatch_mouse(-1, -2);
    }
    return;
  }
  const int button = event.GetButton();  // wxMOUSE_BTN_LEFT is 1
  if (event.ButtonDClick()) {
    after_double_click = true;
    zvr_widget::dispatch_mouse(button - 1, 2);
  } else if (event.ButtonDown()) {
    after_double_click = false;
    if (canvas && !canvas->HasCapture()) canvas->CaptureMouse();
    zvr_widget::dispatch_mouse(button - 1, button == wxMOUSE_BTN_RIGHT ? 6 : 0);
  } else if (event.ButtonUp()) {
    if (after_double_click) return;
    if (canvas && canvas->HasCapture()) canvas->ReleaseMouse();
    zvr_widget::dispatch_mouse(button - 1, button == wxMOUSE_BTN_RIGHT ? 7 : 1);
  }
}
