// Key and mouse handlers of the main canvas: toolkit events become the
// widget tree's key and mouse dispatch, one undo group per user action.
#include "app/gl_canvas.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "app/canvas_events.h"
#include "controls/transform_set.h"
#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/zvr_clock.h"
#include "widgets/canvas_mouse_input.h"
#include "widgets/key_dispatch.h"
#include "widgets/key_event.h"
#include "widgets/mutual_exclusive_eventreceiver.h"
#include "widgets/undo_group.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver.h"

wxDEFINE_EVENT(zvr_evt_end_of_wheelscroll, wxCommandEvent);

namespace {

// A widget that fails while handling an event must not take the toolkit's
// event loop down with it; the handler goes on with its own steps.
template <class F>
void guarded(F&& deliver) {
  try {
    deliver();
  } catch (...) {
  }
}

int64_t local_ms() { return static_cast<int64_t>(zvr_clock::now_ms()); }

// Set by every wheel event, read by the gesture's timer thread.
std::atomic<int64_t> end_of_wheel_deadline{0};

// The registration of the running timer thread. The thread's last look at
// the deadline and its leaving happen under the lock the main thread takes
// to move the deadline and test the registration: a wheel event at that
// moment either prolongs the wait or starts a new thread.
struct wheel_timer_registration {
  std::mutex lock;
  const wxThread* running = nullptr;  // compared only, never dereferenced
};

wheel_timer_registration& wheel_timer() {
  static wheel_timer_registration registration;
  return registration;
}

// One per wheel gesture: waits until the deadline has passed, posts the end
// of the gesture to the main canvas and ends (detached, it frees itself).
class end_of_wheelscroll_caller : public wxThread {
 public:
  end_of_wheelscroll_caller() : wxThread(wxTHREAD_DETACHED) {}

 protected:
  ExitCode Entry() override {
    wheel_timer_registration& timer = wheel_timer();
    for (;;) {
      const bool stop = TestDestroy();  // the program is ending
      {
        const std::lock_guard<std::mutex> hold(timer.lock);
        if (timer.running != this) return nullptr;  // its canvas went
        if (stop) {
          timer.running = nullptr;
          return nullptr;
        }
        if (local_ms() >= end_of_wheel_deadline) {
          if (wxEvtHandler* canvas = zvr_main_canvas())
            canvas->QueueEvent(new wxCommandEvent(zvr_evt_end_of_wheelscroll, -1));
          timer.running = nullptr;
          return nullptr;
        }
      }
      Sleep(10);
    }
  }
};

// Moves the deadline and starts the gesture's thread unless one runs.
void arm_end_of_wheel_timer() {
  wheel_timer_registration& timer = wheel_timer();
  const std::lock_guard<std::mutex> hold(timer.lock);
  end_of_wheel_deadline = local_ms() + 1000;
  if (timer.running) return;
  auto* caller = new end_of_wheelscroll_caller;
  timer.running = caller;
  if (caller->Run() != wxTHREAD_NO_ERROR) {
    timer.running = nullptr;
    delete caller;  // never started, so it cannot free itself
  }
}

// The widget "defaulttarget" names, found as any address is; "---" names
// nobody. A failure inside the widget tree means no target.
// Weak: a receiver made by the resolver lives only as long as the resolver.
zvr_wptr<zvr_widget> wheel_target(const wxString& address) {
  if (!g_widgetregistry) return {};
  try {
    SingletonAccessor<zvr_widgetresolver> resolver;
    return resolver->resolve(address);
  } catch (const std::exception&) {
    return {};
  }
}

void log_debug_record(const char* function, const wxString& text) {
  if (!wxLog::IsLevelEnabled(wxLOG_Debug, wxASCII_STR(wxLOG_COMPONENT))) return;
  wxLogRecordInfo info("zvr_glcanvas", 0, function, wxLOG_COMPONENT);
  wxLog::OnLog(wxLOG_Debug, text, info);
}

bool keys_dispatched() { return zvr_startup_complete && !zvr_shutting_down; }

}  // namespace

zvrGLCanvas::wheel_target_guard::~wheel_target_guard() {
  wheel_timer_registration& timer = wheel_timer();
  const std::lock_guard<std::mutex> hold(timer.lock);
  wxWindow* main = zvr_main_canvas();
  if (main && main != canvas) return;  // another canvas is the main one
  timer.running = nullptr;             // its thread ends without posting
  if (main) zvr_set_main_canvas(nullptr);
}

void zvrGLCanvas::OnKeyDown(wxKeyEvent& event) {
  const zvr_undo_group_scope action(0);
  zvr_lower_letter_key_code(event);
  event.Skip();  // the toolkit goes on to make the character event
  if (!keys_dispatched()) return;
  guarded([&] { zvr_dispatch_key_event(event, 0); });
  transformset_linking_enabled = !wxGetKeyState(WXK_ALT);
}

void zvrGLCanvas::OnKeyUp(wxKeyEvent& event) {
  const zvr_undo_group_scope action(0);
  zvr_lower_letter_key_code(event);
  if (!keys_dispatched()) return;
  guarded([&] { zvr_dispatch_key_event(event, 1); });
  transformset_linking_enabled = !wxGetKeyState(WXK_ALT);
}

void zvrGLCanvas::OnChar(wxKeyEvent& event) {
  // The menu's accelerators (Ctrl+Z, Ctrl+S, ...) come after the focused
  // window's character event: a Ctrl character goes on to them.
  if (event.RawControlDown()) event.Skip();
  // Not a user action of its own: the key down around it is.
  if (!keys_dispatched()) return;
  guarded([&] { zvr_dispatch_key_event(event, 2); });
  transformset_linking_enabled = true;
}

void zvrGLCanvas::OnMouse(wxMouseEvent& event) {
  if (zvr_shutting_down) {
    event.Skip();
    return;
  }
  const zvr_undo_group_scope action(0);
  // Every mouse event, motion and wheel included, goes to the mouse
  // receivers first; what they answer does not stop the steps below.
  guarded([&] { zvr_mutual_exclusive_eventreceiver<wxMouseEvent>::dispatch(event); });
  if (event.GetWheelRotation() != 0) guarded([&] { handle_mousewheel(event); });
  guarded([&] { zvr_dispatch_canvas_mouse(event, this); });
}

void zvrGLCanvas::handle_mousewheel(const wxMouseEvent& event) {
  wxString address;
  float step = 0.0f;
  {
    SingletonAccessor<zvr_config> cfg;
    address = cfg->get_string("/windows/misc/", "defaulttarget", "---");
    step = static_cast<float>(cfg->get_int("/windows/misc/", "fadersensivity", 50)) * 0.001f;
  }
  if (const zvr_wptr<zvr_widget> target = wheel_target(address)) {
    // One notch each way; other rotations (fast or fine wheels) move nothing.
    const int rotation = event.GetWheelRotation();
    if (rotation == -120)
      target->setValue(target->getValue() - step);
    else if (rotation == 120)
      target->setValue(target->getValue() + step);
  }
  arm_end_of_wheel_timer();
}

void zvrGLCanvas::OnEndOfWheelScroll(wxCommandEvent&) {
  if (zvr_shutting_down) return;
  guarded([] { zvr_widget::dispatch_mouse(0, 10); });
}

void zvrGLCanvas::OnMouseCaptureLost(wxMouseCaptureLostEvent&) {
  log_debug_record("OnMouseCaptureLost", "OnMouseCaptureLost");
  if (!g_widgetregistry) return;
  // The mouse-tracking pointers; the copy source is not one of them.
  g_widgetregistry->active_widget.release();
  g_widgetregistry->pressed_widget.release();
  g_widgetregistry->drop_target.release();
}
