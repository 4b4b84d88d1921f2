/*
 * Holds the shell's shared values as separate atomics, so each can be read alone from any thread,
 * but two of them are not read as one consistent pair. The widget hook is a std::function, which
 * cannot be atomic that way, and has a mutex instead.
 */
#include "core/process_state.h"

#include <algorithm>
#include <mutex>
#include <utility>

std::atomic<bool> zvr_modal_ui_open{false};
std::atomic<bool> zvr_previous_run_crashed{false};
std::atomic<bool> zvr_startup_complete{false};
std::atomic<bool> zvr_shutting_down{false};

std::atomic<int32_t> frame_counter{100};
std::atomic<double> frame_time{0.0};
std::atomic<int32_t> frame_time_ms{0};

std::atomic<int> canvas_width{1};
std::atomic<int> canvas_height{1};

void set_frame_time(double time_ms) {
  frame_time = time_ms;
  // The cast cuts towards zero: 40.9 is stored as 40.
  frame_time_ms = static_cast<int32_t>(time_ms);
}

void set_canvas_size(int width, int height) {
  canvas_width = std::max(width, 0);
  // At least 1, so a width-to-height ratio never divides by zero, even for a collapsed window.
  canvas_height = std::max(height, 1);
}

namespace {
std::atomic<wxWindow*> g_main_window{nullptr};
std::atomic<wxWindow*> g_main_canvas{nullptr};

std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}
std::function<void()>& clear_active_widget_hook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

wxWindow* zvr_main_window() { return g_main_window; }
void zvr_set_main_window(wxWindow* window) { g_main_window = window; }
wxWindow* zvr_main_canvas() { return g_main_canvas; }
void zvr_set_main_canvas(wxWindow* canvas) { g_main_canvas = canvas; }

void zvr_set_clear_active_widget_hook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(hook_mutex());
  clear_active_widget_hook() = std::move(hook);
}

void zvr_clear_active_widget() {
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(hook_mutex());
    // Copied under the lock and called after it is released, so the hook may itself install or
    // remove a hook without deadlock.
    hook = clear_active_widget_hook();
  }
  if (hook) hook();
}
