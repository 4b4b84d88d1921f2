#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

class wxWindow;

// Process-wide values of the application shell that the core and the widgets
// read. Written by the main thread (start-up, frame handler, canvas size
// handling, close handler); the flags are also read by the frame clock and by
// worker threads, hence atomics throughout.

// A context menu, or a command that freezes the show, is up: the frame
// handler pauses (the operator's other dialogs leave it running).
extern std::atomic<bool> zvr_modal_ui_open;
// The crash marker existed at start (set by the static initialisation).
extern std::atomic<bool> zvr_previous_run_crashed;
// Set once after the start-up's monitor check, never cleared.
extern std::atomic<bool> zvr_startup_complete;
// Set by the close handler once the shut-down is accepted, never cleared.
extern std::atomic<bool> zvr_shutting_down;

// Frames run so far; 100 at start, one more per frame.
extern std::atomic<int32_t> frame_counter;
// Time of the present frame in milliseconds, and its integer part (truncated).
extern std::atomic<double> frame_time;
extern std::atomic<int32_t> frame_time_ms;
// Sets both forms of the frame time at once.
void set_frame_time(double time_ms);

// Size of the main canvas in pixels; the height is at least 1.
extern std::atomic<int> canvas_width;
extern std::atomic<int> canvas_height;
// Sets both, keeping the height at least 1 (and the width at least 0).
void set_canvas_size(int width, int height);

// Windows of the application object, set by it once they exist and cleared
// before they are destroyed. Null until then. Main thread.
wxWindow* zvr_main_window();
void zvr_set_main_window(wxWindow* window);
wxWindow* zvr_main_canvas();
void zvr_set_main_canvas(wxWindow* canvas);

// Empties the widget registry's active widget; the registry installs the hook
// when it is created and removes it (empty function) when it goes.
void zvr_set_clear_active_widget_hook(std::function<void()> hook);
void zvr_clear_active_widget();
