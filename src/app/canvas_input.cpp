// Key and mouse handlers of the main canvas: toolkit events become the
// widget tree's key and mouse dispatch, one undo group per user action.
#include "app/gl_canvas.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <wx/log.h>
#include <wx/utils.h>

#include "app/canvas_events.h"
#include "controls/control_drawing.h"
#include "controls/transform_set.h"
#include "core/canvas_mouse.h"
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

// The end of a wheel gesture: one second after its last wheel event the
// main canvas gets zvr_evt_end_of_wheelscroll. A thread of its own waits for
// the deadline; the canvas's end (and, last, the static's destructor) ends
// and joins it, so it never outlives the program.
class wheel_end_timer {
 public:
  ~wheel_end_timer() { stop(); }

  // Main thread: moves the deadline; starts the thread unless it runs.
  void arm() {
    std::lock_guard<std::mutex> hold(lock_);
    deadline_ms_ = local_ms() + 1000;
    wake_.notify_one();
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { run(); });
      } catch (const std::exception&) {
        deadline_ms_ = 0;  // no thread: the gesture ends without the event
      }
    }
  }

  // Main thread: the canvas goes. Unless another canvas is the main one,
  // the gesture ends without posting and the thread ends.
  void canvas_ends(const wxWindow* canvas) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      wxWindow* main = zvr_main_canvas();
      if (main && main != canvas) return;  // another canvas is the main one
      deadline_ms_ = 0;
      if (main) zvr_set_main_canvas(nullptr);
    }
    stop();
  }

 private:
  void stop() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      ending_ = true;
      wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> hold(lock_);
    ending_ = false;
  }

  // The deadline is looked at, and the end posted, under the lock the main
  // thread takes to move it: a wheel event at that moment either prolongs
  // the wait or arms a new gesture.
  void run() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!ending_) {
      if (deadline_ms_ == 0) {
        wake_.wait(hold);
        continue;
      }
      const int64_t left = deadline_ms_ - local_ms();
      if (left <= 0) {
        deadline_ms_ = 0;
        if (wxEvtHandler* canvas = zvr_main_canvas())
          canvas->QueueEvent(new wxCommandEvent(zvr_evt_end_of_wheelscroll, -1));
        continue;
      }
      wake_.wait_for(hold, std::chrono::milliseconds(std::min<int64_t>(left, 10)));
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;  // a new deadline or the end
  int64_t deadline_ms_ = 0;       // under lock_; 0: no gesture
  bool ending_ = false;           // under lock_
  std::thread thread_;            // main thread only
};

wheel_end_timer& wheel_timer() {
  static wheel_end_timer timer;
  return timer;
}

void arm_end_of_wheel_timer() { wheel_timer().arm(); }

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

zvrGLCanvas::wheel_target_guard::~wheel_target_guard() { wheel_timer().canvas_ends(canvas); }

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
  // Handled where it happened: events queue up between frames, and by now
  // the pointer may lie over another widget.
  const canvas_mouse_event_scope at(event.GetPosition(), event.GetModifiers());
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
    step = static_cast<float>(cfg->get_int("/windows/misc/", "fadersensivity", default_wheel_sensitivity)) * 0.001f;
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
