#include "core/canvas_mouse.h"

#include <wx/utils.h>
#include <wx/window.h>

#include "core/process_state.h"

wxPoint canvas_mouse_position() {
  // Main thread only, so the per-frame memo needs no lock.
  static bool valid = false;
  static int32_t frame = 0;
  static wxPoint position;
  const int32_t now = frame_counter;
  if (valid && frame == now) return position;
  const wxPoint screen = wxGetMousePosition();
  const wxWindow* canvas = zvr_main_canvas();
  position = canvas ? canvas->ScreenToClient(screen) : screen;
  frame = now;
  valid = true;
  return position;
}
