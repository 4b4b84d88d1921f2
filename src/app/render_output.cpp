/*
 * Keeps the pointer to the published render output and works out the size to render at. A size
 * request goes to the running application when that is a zvrApp; otherwise it is answered from the
 * configuration, since no window is passed on.
 */
#include "app/render_output.h"

#include "app/zvr_app.h"
#include "core/config.h"
#include "core/singleton.h"

#include <wx/window.h>

namespace {
t_render_output* published = nullptr;  // main thread
}

t_render_output* zvr_render_output() { return published; }

void zvr_set_render_output(t_render_output* output) { published = output; }

void zvr_render_size_for(const wxWindow* output_window, int& width, int& height) {
  SingletonAccessor<zvr_config> cfg;
  if (cfg->get_bool("/windows/out/", "use_different_rendersize", false)) {
    width = cfg->get_int("/windows/out/", "rendersizeX", 320);
    height = cfg->get_int("/windows/out/", "rendersizeY", 240);
  } else if (output_window) {
    output_window->GetClientSize(&width, &height);
  } else {
    width = cfg->get_int("/windows/out/", "sizeX", 640);
    height = cfg->get_int("/windows/out/", "sizeY", 360);
  }
  // A window can have a client area of 0 x 0 and a configured size can be negative; callers still
  // get at least 1 x 1.
  if (width < 1) width = 1;
  if (height < 1) height = 1;
}

void zvr_get_render_size(int& width, int& height) {
  if (auto* app = dynamic_cast<zvrApp*>(wxTheApp)) {
    app->get_render_size(width, height);
    return;
  }
  zvr_render_size_for(nullptr, width, height);
}
