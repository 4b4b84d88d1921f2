// Keeps every top-level window of the X server that the parallel tests share
// drawn into storage of its own, so that a test reading back its window gets
// that window's picture even where another test's window lies over it (an
// obscured window reads back black otherwise). The redirection lasts as long
// as this connection: it runs until it is ended.
#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>
#include <unistd.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "composite_redirect: no X display\n");
    return 1;
  }
  int event_base = 0, error_base = 0;
  if (!XCompositeQueryExtension(display, &event_base, &error_base)) {
    std::fprintf(stderr, "composite_redirect: the X server has no Composite extension\n");
    return 1;
  }
  XCompositeRedirectSubwindows(display, DefaultRootWindow(display), CompositeRedirectAutomatic);
  XSync(display, False);
  std::puts("redirected");
  std::fflush(stdout);
  for (;;) pause();
}
