#include "core/progress_lines.h"

#include <atomic>

namespace {
std::atomic<zvr_load_progress_lines*>& open_window() {
  static std::atomic<zvr_load_progress_lines*> window{nullptr};
  return window;
}
}  // namespace

void set_load_progress_lines(zvr_load_progress_lines* window) { open_window().store(window); }

zvr_load_progress_lines* load_progress_lines() { return open_window().load(); }

void set_progress_line1(const wxString& text) {
  if (zvr_load_progress_lines* window = load_progress_lines()) window->set_progress_status_line(1, text);
}

void set_progress_line2(const wxString& text) {
  if (zvr_load_progress_lines* window = load_progress_lines()) window->set_progress_status_line(2, text);
}

void set_progress_fraction(double fraction) {
  if (zvr_load_progress_lines* window = load_progress_lines()) window->set_progress_gauge_fraction(fraction);
}
