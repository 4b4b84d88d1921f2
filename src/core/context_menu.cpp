#include "core/context_menu.h"

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "core/canvas_mouse.h"
#include "core/process_state.h"

namespace {

class modal_ui_scope {
 public:
  modal_ui_scope() { zvr_modal_ui_open = true; }
  ~modal_ui_scope() { zvr_modal_ui_open = false; }
  modal_ui_scope(const modal_ui_scope&) = delete;
  modal_ui_scope& operator=(const modal_ui_scope&) = delete;
};

class pushed_handler {
 public:
  pushed_handler(wxWindow* window, wxEvtHandler* handler) : window_(window) {
    if (window_ && handler) {
      window_->PushEventHandler(handler);
      pushed_ = true;
    }
  }
  ~pushed_handler() {
    if (pushed_) window_->PopEventHandler(false);
  }
  pushed_handler(const pushed_handler&) = delete;
  pushed_handler& operator=(const pushed_handler&) = delete;

 private:
  wxWindow* window_;
  bool pushed_ = false;
};

}  // namespace

void popup_context_menu(wxEvtHandler* handler, wxMenu* menu) {
  const modal_ui_scope modal;
  zvr_clear_active_widget();

  wxWindow* const canvas = zvr_main_canvas();
  wxWindow* const frame = zvr_main_window() ? zvr_main_window() : canvas;
  if (frame && menu) {
    wxPoint at = canvas_mouse_position();
    // The point is in the canvas's pixels; the menu is placed in the frame's.
    if (canvas && canvas != frame) at = frame->ScreenToClient(canvas->ClientToScreen(at));
    const pushed_handler push(frame, handler);
    frame->PopupMenu(menu, at);
  }

  if (canvas) {
    // Where the pointer is now, in the canvas's pixels as its own events
    // carry it: the menu may have been left anywhere.
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(canvas->ScreenToClient(wxGetMousePosition()));
    motion.SetEventObject(canvas);
    motion.SetId(canvas->GetId());
    canvas->GetEventHandler()->ProcessEvent(motion);
  }
}
