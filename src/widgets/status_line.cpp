/*
 * Keeps one sink in a function-local static that setting, testing and writing share; while it is
 * empty, texts are dropped.
 */
#include "widgets/status_line.h"

#include <utility>

namespace {

t_status_line_sink& status_sink() {
  static t_status_line_sink sink;
  return sink;
}

}  // namespace

void zvr_set_status_line_sink(t_status_line_sink sink) { status_sink() = std::move(sink); }

bool zvr_status_line_available() { return static_cast<bool>(status_sink()); }

void zvr_status_line_info(const wxString& text) {
  if (const t_status_line_sink& sink = status_sink()) sink("[ " + text + " ]");
}
