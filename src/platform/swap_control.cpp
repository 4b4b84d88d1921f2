/*
 * Sets how many screen refreshes a buffer swap waits for, through whichever GLX extension the
 * current context offers. current_swap_control picks the extension and set_swap_interval makes the
 * matching call, looking it up anew each time because the answer depends on the context current on
 * the calling thread.
 */
#include "platform/swap_control.h"

#include <GL/glx.h>
#include <cstring>

namespace zvr_platform {

namespace {

using swap_interval_ext_fn = void (*)(Display*, GLXDrawable, int);
using swap_interval_mesa_fn = int (*)(unsigned int);

// The context may belong to a screen other than the display's default, which serves only as the
// fallback.
int current_screen(Display* display, GLXContext context) {
  int screen = 0;
  if (glXQueryContext(display, context, GLX_SCREEN, &screen) == Success) return screen;
  return DefaultScreen(display);
}

}  // namespace

bool extension_listed(const char* list, const char* name) {
  if (!list || !name || !*name) return false;
  const size_t n = std::strlen(name);
  // A match inside a longer word is passed over: in "GLX_EXT_swap_control_tear
  // GLX_EXT_swap_control" the first hit for the shorter name is followed by '_', so the search
  // goes on and accepts the second.
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[n] == '\0' || p[n] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

swap_control_kind current_swap_control() {
  Display* display = glXGetCurrentDisplay();
  GLXContext context = glXGetCurrentContext();
  if (!display || !context || glXGetCurrentDrawable() == 0) return swap_control_kind::none;
  const char* offered = glXQueryExtensionsString(display, current_screen(display, context));
  // Both tests are needed, since glXGetProcAddressARB may return an address for a function the
  // display does not support.
  if (extension_listed(offered, "GLX_EXT_swap_control") &&
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")))
    return swap_control_kind::ext;
  if (extension_listed(offered, "GLX_MESA_swap_control") &&
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")))
    return swap_control_kind::mesa;
  return swap_control_kind::none;
}

bool set_swap_interval(int interval) {
  // Without this, -1 would reach the MESA call as 4294967295 after the cast to unsigned.
  if (interval < 0) interval = 0;
  switch (current_swap_control()) {
    case swap_control_kind::ext: {
      auto fn = reinterpret_cast<swap_interval_ext_fn>(
          glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
      // This call returns nothing, so true means only that it was made; the MESA one reports
      // success as 0.
      fn(glXGetCurrentDisplay(), glXGetCurrentDrawable(), interval);
      return true;
    }
    case swap_control_kind::mesa: {
      auto fn = reinterpret_cast<swap_interval_mesa_fn>(
          glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
      return fn(static_cast<unsigned int>(interval)) == 0;
    }
    case swap_control_kind::none:
      break;
  }
  return false;
}

}  // namespace zvr_platform
