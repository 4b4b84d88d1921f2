#pragma once
// A real window whose canvas forwards its toolkit events the way the main
// canvas does (undo group per mouse event and key down/up, mouse and key
// receivers, then widget dispatch), with the frame pass of the frame handler
// and pointer and keyboard driven for real through xdotool. Tests that use it
// move the real pointer: their names start with "Real", and the window holds
// the real-input lock while it exists.
#include <GL/glew.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/accel.h>
#include <wx/utils.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>

#include "core/canvas_mouse.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "canvas_projection.h"
#include "gl_test_window.h"
#include "real_input_lock.h"
#include "platform/command_runner.h"
#include "test_environment.h"
#include "widgets/canvas_mouse_input.h"
#include "widgets/key_dispatch.h"
#include "widgets/key_event.h"
#include "widgets/mutual_exclusive_eventreceiver.h"
#include "widgets/pick_list.h"
#include "widgets/undo_group.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace zvr_itest {

constexpr int k_width = 340;  // 20 pixels per canvas unit
constexpr int k_height = 200;
constexpr int k_px = k_width / 17;

// Exit status of xdotool with these arguments.
inline int xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return zvr_platform::command_runner::run(args, true);
}

// A widget that draws its box through the base draw (optionally nearer, so
// it lies on top in hit testing) and lets a test watch its events.
class box_widget : public zvr_widget {
 public:
  box_widget(float x1, float y1, float x2, float y2, int type = 22) : type_(type) {
    set_box(x1, y1, x2, y2);
  }
  int32_t get_type_id() const override { return type_; }
  void draw() override {
    matrix_push();
    matrix_translate(0.0f, 0.0f, z);
    gl_set_color({0.2f, 0.4f, 0.8f, 1.0f});
    zvr_widget::draw();
    for (zvr_widget* c : inner) c->draw();
    matrix_pop();
  }
  void on_mouse(const t_widget_mouse_event& e) override {
    events.push_back(e);
    drop_targets.push_back(g_widgetregistry->drop_target.get());
    if (on_event) on_event(e);
    zvr_widget::on_mouse(e);
  }
  // A resizable widget takes the box an edge drag asks for.
  void on_box_changed(float x1, float y1, float x2, float y2) override {
    if (take_box) set_box(x1, y1, x2, y2);
  }
  void child_changed(float index, float v, float extra, float kind) override {
    notices.push_back({index, v, extra, kind});
  }
  std::vector<int> kinds() const {
    std::vector<int> k;
    for (const t_widget_mouse_event& e : events) k.push_back(e.kind);
    return k;
  }

  float z = 0.0f;
  bool take_box = false;
  std::vector<zvr_widget*> inner;
  std::vector<t_widget_mouse_event> events;
  std::vector<zvr_widget*> drop_targets;  // the registry's drop target during each event
  std::vector<std::array<float, 4>> notices;
  std::function<void(const t_widget_mouse_event&)> on_event;

 private:
  int type_;
};

constexpr int k_undo_id = 7101, k_redo_id = 7102;

using input_lock = zvr_test::real_input_lock;

// Away from (0, 0), where the other tests' windows open, so that no window
// of another test process lies over this one and takes its input.
constexpr int k_window_x = 900, k_window_y = 500;

// The window and the canvas handlers; one registry per window. Ctrl+Z and
// Ctrl+Shift+Z are accelerators of the frame, as the main menu's are.
class input_window {
 public:
  input_window() {
    win = std::make_unique<zvr_test::gl_test_window>(k_width, k_height);
    if (!win->ok()) return;
    win->frame()->Move(k_window_x, k_window_y);
    win->frame()->Raise();
    zvr_test::pump_until([this] { return canvas()->GetScreenPosition() == wxPoint(k_window_x, k_window_y); });
    zvr_test::pump_events(100);
    gl_state_cache_reset();
    zvr_widget::touched_widgets().clear();
    zvr_test::use_canvas_projection(k_width, k_height);
    gl_set_enabled(GL_DEPTH_TEST, false);
    g_widgetregistry = new zvr_widgetregistry;
    zvr_set_main_canvas(win->canvas());
    clear_undo_groups();
    current_undo_group().widgets.clear();
    bind_handlers();
    // Into the window once, so that the tests' moves are motions inside it
    // (a pointer jumping in from outside may come as an entering event only).
    const int corner = wxGetMousePosition() == screen_point(k_width - 1, 1) ? 2 : 1;
    move_to(k_width - corner, corner);
  }
  ~input_window() {
    forwarding = false;  // the toolkit still delivers events while the window goes
    wxGLCanvas* canvas = win ? win->canvas() : nullptr;
    if (canvas && canvas->HasCapture()) canvas->ReleaseMouse();
    zvr_set_main_canvas(nullptr);
    delete g_widgetregistry;
    clear_undo_groups();
    current_undo_group().widgets.clear();
    if (win) win->make_current();
    gl_state_cache_reset();
    win.reset();
  }
  input_window(const input_window&) = delete;
  input_window& operator=(const input_window&) = delete;

  bool ok() const { return win && win->ok(); }
  wxGLCanvas* canvas() const { return win->canvas(); }

  // One frame as the frame handler runs it; the pointer is read afresh.
  void frame() {
    ++frame_counter;
    win->make_current();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    pick_list_begin_frame(g_widgetregistry->live_widget_count());
    g_widgetregistry->process_frame();
    win->swap();
  }

  // Canvas pixel (origin bottom left) to screen pixel.
  wxPoint screen_point(int x, int y_up) const {
    return canvas()->ClientToScreen(wxPoint(x, k_height - y_up));
  }
  // Places the pointer; the motion it makes does not reach the handlers, so
  // a test can dispatch by hand (a hold is not ended by that motion).
  void warp(int x, int y_up) {
    forwarding = false;
    canvas()->WarpPointer(x, k_height - y_up);
    zvr_test::pump_events(10);
    forwarding = true;
    ++frame_counter;
  }

  // Real pointer and keys: the X server makes the events, the toolkit
  // delivers them to the handlers below. Each waits until the handlers have
  // seen what it made, and returns whether xdotool ran and that happened.
  bool move_to(int x, int y_up) {
    const wxPoint s = screen_point(x, y_up);
    return act({"mousemove", "--sync", std::to_string(s.x), std::to_string(s.y)}, motions, 1);
  }
  bool button_down(int button = 1) { return act({"mousedown", std::to_string(button)}, buttons, 1); }
  bool button_up(int button = 1) { return act({"mouseup", std::to_string(button)}, buttons, 1); }
  // The toolkit makes press, release, double click (and a release).
  bool double_click(int button = 1) {
    return act({"click", "--repeat", "2", "--delay", "40", std::to_string(button)}, buttons, 3);
  }
  // A click, then a press that the toolkit takes as a double click, held down.
  bool click_then_hold(int button = 1) {
    const std::string b = std::to_string(button);
    return act({"click", b, "sleep", "0.04", "mousedown", b}, buttons, 3);
  }
  bool key(const std::string& keysym) { return act({"key", keysym}, key_ups, 1); }

  // Events the handlers saw, for waiting on the toolkit.
  int motions = 0;  // motion
  int buttons = 0;  // presses, releases, double clicks
  int key_ups = 0;

  input_lock lock;  // first in, last out
  std::unique_ptr<zvr_test::gl_test_window> win;

 private:
  bool forwarding = true;
  bool act(const std::vector<std::string>& args, const int& counter, int expected) {
    // A new frame first: the pointer is read at most once a frame.
    ++frame_counter;
    const int before = counter;
    if (xdotool(args) != 0) return false;
    const bool seen = zvr_test::pump_until([&] { return counter >= before + expected; }, 3000);
    zvr_test::pump_events(10);
    return seen;
  }

  void bind_handlers() {
    wxGLCanvas* c = canvas();
    for (const wxEventTypeTag<wxMouseEvent>& t : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN,
                          wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                          wxEVT_RIGHT_DCLICK, wxEVT_MOTION, wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW,
                          wxEVT_MOUSEWHEEL})
      c->Bind(t, &input_window::on_mouse, this);
    c->Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) { zvr_clear_active_widget(); });
    c->Bind(wxEVT_KEY_DOWN, &input_window::on_key_down, this);
    c->Bind(wxEVT_KEY_UP, &input_window::on_key_up, this);
    c->Bind(wxEVT_CHAR, &input_window::on_char, this);
    wxAcceleratorEntry entries[2];
    entries[0].Set(wxACCEL_CTRL, 'Z', k_undo_id);
    entries[1].Set(wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', k_redo_id);
    win->frame()->SetAcceleratorTable(wxAcceleratorTable(2, entries));
    win->frame()->Bind(wxEVT_MENU, [](wxCommandEvent&) { undo_last_group(); }, k_undo_id);
    win->frame()->Bind(wxEVT_MENU, [](wxCommandEvent&) { redo_last_group(); }, k_redo_id);
    c->SetFocus();
  }

  void on_mouse(wxMouseEvent& e) {
    if (!forwarding) return;
    if (e.GetEventType() == wxEVT_MOTION) ++motions;
    if (e.ButtonDown() || e.ButtonUp() || e.ButtonDClick()) ++buttons;
    zvr_undo_group_scope scope(0);
    const canvas_mouse_event_scope at(e.GetPosition());
    zvr_mutual_exclusive_eventreceiver<wxMouseEvent>::dispatch(e);
    zvr_dispatch_canvas_mouse(e, canvas());
  }
  void on_key_down(wxKeyEvent& e) {
    if (!forwarding) return;
    zvr_undo_group_scope scope(0);
    zvr_lower_letter_key_code(e);
    e.Skip();
    zvr_dispatch_key_event(e, 0);
  }
  void on_key_up(wxKeyEvent& e) {
    if (!forwarding) return;
    ++key_ups;
    zvr_undo_group_scope scope(0);
    zvr_lower_letter_key_code(e);
    zvr_dispatch_key_event(e, 1);
  }
  void on_char(wxKeyEvent& e) {
    if (!forwarding) return;
    zvr_dispatch_key_event(e, 2);
  }
};

}  // namespace zvr_itest
