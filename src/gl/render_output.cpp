/*
 * Keeps two unowned pointers, the renderer's published state and the output window, and derives
 * the render size from that window or from the settings.
 */
#include "gl/render_output.h"

#include "core/render_size_setting.h"

#include <wx/toplevel.h>

namespace {
t_render_output* published = nullptr;         // main thread
const wxTopLevelWindow* output_window = nullptr;  // main thread
}

t_render_output* zvr_render_output() { return published; }

void zvr_set_render_output(t_render_output* output) { published = output; }

// The parameter hides the file's variable of the same name, so the result depends only on the
// window passed in; null selects the configured size.
void zvr_render_size_for(const wxWindow* output_window, int& width, int& height) {
  if (!output_window || render_size_differs_from_output()) {
    configured_render_size(width, height);
    return;
  }
  output_window->GetClientSize(&width, &height);
  if (width < 1) width = 1;
  if (height < 1) height = 1;
}

void zvr_set_output_window(const wxTopLevelWindow* window) { output_window = window; }

const wxTopLevelWindow* zvr_output_window() { return output_window; }

void zvr_get_render_size(int& width, int& height) {
  const bool shown = output_window && output_window->IsShown() && !output_window->IsIconized();
  zvr_render_size_for(shown ? output_window : nullptr, width, height);
}
