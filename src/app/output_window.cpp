/*
 * Runs the output window's frame and canvas. Focus given to the frame passes on to the canvas, a
 * close request is answered with a message, and both classes route keys through their own event
 * tables. The canvas does no drawing in its paint and size handlers: it counts the requests in
 * repaints_asked_ for the frame drawing to act on. A resize borrows the GL context that the main
 * canvas also uses, so the handler ends by making it current there again.
 */
#include "app/output_window.h"

#include <algorithm>
#include <wx/dcclient.h>

#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/media_upkeep.h"
#include "app/zvr_app.h"
#include "core/config.h"
#include "core/messagebox.h"
#include "core/singleton.h"

namespace {

// Looked up at each call, so a changed setting counts from the next time the pointer enters or
// leaves.
bool tiny_cursor_enabled() {
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_bool("/windows/out/", "hideorusetinyoutwincursor", true);
}

}  // namespace

// Key events do not travel from a child window to its parent in wxWidgets, so frame and canvas
// each need key entries. The empty erase handler keeps the toolkit from painting a background.
wxBEGIN_EVENT_TABLE(zvrSlaveframe, wxFrame)
  EVT_CLOSE(zvrSlaveframe::OnClose)
  EVT_ERASE_BACKGROUND(zvrSlaveframe::on_erase_background)
  EVT_KEY_UP(zvrSlaveframe::on_key_up)
  EVT_KEY_DOWN(zvrSlaveframe::on_key_down)
wxEND_EVENT_TABLE()

zvrSlaveframe::zvrSlaveframe(const wxString& title, long style)
    : wxFrame(nullptr, wxID_ANY, title, wxPoint(0, 0), wxSize(10, 10), style) {}

void zvrSlaveframe::SetFocus() {
  if (canvas) canvas->SetFocus();
}

void zvrSlaveframe::OnClose(wxCloseEvent&) {
  // Neither skipped nor destroyed: the window stays.
  zvr_messagebox box(nullptr, "Error: Close this window via Settings->Preferences->Second Window->Init Second Window",
                     wxEmptyString, wxICON_INFORMATION | wxSTAY_ON_TOP);
  box.ShowModal();
}

wxBEGIN_EVENT_TABLE(zvrGLSlaveCanvas, wxGLCanvas)
  EVT_KEY_DOWN(zvrGLSlaveCanvas::OnKeyDown)
  EVT_KEY_UP(zvrGLSlaveCanvas::on_key_up)
  EVT_SIZE(zvrGLSlaveCanvas::OnSize)
  EVT_PAINT(zvrGLSlaveCanvas::OnPaint)
  EVT_MOUSE_EVENTS(zvrGLSlaveCanvas::OnMouse)
wxEND_EVENT_TABLE()

zvrGLSlaveCanvas::zvrGLSlaveCanvas(zvrSlaveframe* parent, const wxGLAttributes& attributes)
    : wxGLCanvas(parent, attributes, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0) {}

void zvrGLSlaveCanvas::OnSize(wxSizeEvent& event) {
  event.Skip();
  // Counted before the early returns, so a resize of a hidden window or one without a context
  // still asks for a redraw.
  ++repaints_asked_;
  wxWindow* frame = GetParent();
  if (!IsShown() || !frame || !frame->IsShown()) return;
  zvrApp* app = zvr_app();
  wxGLContext* context = app ? app->get_glcontext() : nullptr;
  if (!context || !zvr_canvas_drawable(this) || !SetCurrent(*context)) return;
  const wxSize size = GetClientSize();
  // A client area of 0 x 300 becomes 2 x 300 and is pushed back, while 640 x 480 passes unchanged.
  const int w = std::max(size.x, 2), h = std::max(size.y, 2);
  // Only a clamped size is pushed back: the toolkit resizes asynchronously,
  // and echoing a stale size would undo a resize still on its way.
  if (w != size.x || h != size.y) frame->SetClientSize(w, h);
  zvr_release_pooled_textures();
  zvrGLCanvas* main_canvas = app->main_frame() ? app->main_frame()->canvas : nullptr;
  if (zvr_canvas_drawable(main_canvas)) main_canvas->SetCurrent(*context);
}

// Something laid over the window or a new size: what it showed may be gone.
void zvrGLSlaveCanvas::OnPaint(wxPaintEvent&) {
  // Constructing the paint DC is what marks the damaged area as handled; without it some platforms
  // send paint events endlessly.
  wxPaintDC validate(this);
  ++repaints_asked_;
}

void zvrGLSlaveCanvas::OnMouse(wxMouseEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_ENTER_WINDOW) {
    zvrApp* app = zvr_app();
    if (app && tiny_cursor_enabled()) SetCursor(app->output_cursor());
  } else if (type == wxEVT_LEAVE_WINDOW) {
    // The null cursor gives the window back its default one.
    if (tiny_cursor_enabled()) SetCursor(wxNullCursor);
  }
}
