#include "core/progress_lines.h"

#include <atomic>

#include <wx/thread.h>

namespace {
std::atomic<zvr_load_progress_lines*>& open_window() {
  static std::atomic<zvr_load_progress_lines*> window{nullptr};
  return window;
}
}  // namespace

void set_load_progress_lines(zvr_load_progress_lines* window) { open_window().store(window); }

zvr_load_progress_lines* load_progress_lines() { return open_window().load(); }

namespace {
// The window is a toolkit window: only the main thread may touch it. A
// loader on another thread reports nothing.
zvr_load_progress_lines* window_for_this_thread() { return wxThread::IsMain() ? load_progress_lines() : nullptr; }
}  // namespace

void set_progress_line1(const wxString& text) {
  if (zvr_load_progress_lines* window = window_for_this_thread()) window->set_progress_status_line(1, text);
}

void set_progress_line2(const wxString& text) {
  if (zvr_load_progress_lines* window = window_for_this_thread()) window->set_progress_status_line(2, text);
}

void set_progress_fraction(double fraction) {
  if (zvr_load_progress_lines* window = window_for_this_thread()) window->set_progress_gauge_fraction(fraction);
}

namespace {
thread_local int t_unpaused = 0;  // the zvr_progress_unpaused_scope of this thread
}  // namespace

zvr_progress_unpaused_scope::zvr_progress_unpaused_scope() { ++t_unpaused; }
zvr_progress_unpaused_scope::~zvr_progress_unpaused_scope() { --t_unpaused; }

bool progress_pauses() { return t_unpaused == 0; }
