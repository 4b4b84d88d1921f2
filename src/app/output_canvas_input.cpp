// Keys pressed while the output window has the focus reach the key
// receivers exactly as on the main canvas.
#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/output_window.h"
#include "app/zvr_app.h"

namespace {

zvrGLCanvas* main_canvas() {
  zvrApp* app = zvr_app();
  zvrFrame* frame = app ? app->main_frame() : nullptr;
  return frame ? frame->canvas : nullptr;
}

void forward_key_down(wxKeyEvent& event) {
  if (zvrGLCanvas* canvas = main_canvas()) canvas->OnKeyDown(event);
}

void forward_key_up(wxKeyEvent& event) {
  if (zvrGLCanvas* canvas = main_canvas()) canvas->OnKeyUp(event);
}

}  // namespace

void zvrSlaveframe::on_key_down(wxKeyEvent& event) { forward_key_down(event); }
void zvrSlaveframe::on_key_up(wxKeyEvent& event) { forward_key_up(event); }
void zvrGLSlaveCanvas::OnKeyDown(wxKeyEvent& event) { forward_key_down(event); }
void zvrGLSlaveCanvas::on_key_up(wxKeyEvent& event) { forward_key_up(event); }
