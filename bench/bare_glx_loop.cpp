// The anchor of the start-up and rest benchmark (startup_bench): two GLX
// windows as the program opens them (a 1280x720 main window and a 640x360
// output window) on one context, each frame a clear, one textured quad and a
// swap in both, paced to a frame rate by sleeping. Prints "first_frame_ms"
// (CLOCK_MONOTONIC since the launch stamp it is given) after the first frame
// is on both windows, then runs until it is killed or the seconds are over.
//   bare_glx_loop <launch stamp, ns> <seconds> [fps]
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

int64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

Window open_window(Display* display, XVisualInfo* visual, int x, int y, int w, int h, const char* name) {
  const Window root = RootWindow(display, visual->screen);
  XSetWindowAttributes attributes{};
  attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
  attributes.event_mask = StructureNotifyMask | ExposureMask;
  const Window window = XCreateWindow(display, root, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                      visual->depth, InputOutput, visual->visual, CWColormap | CWEventMask, &attributes);
  XStoreName(display, window, name);
  XMapWindow(display, window);
  return window;
}

void draw(Display* display, Window window, int w, int h, GLXContext context, GLuint texture, int frame) {
  glXMakeCurrent(display, window, context);
  glViewport(0, 0, w, h);
  glClearColor(0.0f, 0.0f, static_cast<float>(frame % 2) * 0.01f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f); glVertex2f(-1.0f, -1.0f);
  glTexCoord2f(1.0f, 0.0f); glVertex2f(1.0f, -1.0f);
  glTexCoord2f(1.0f, 1.0f); glVertex2f(1.0f, 1.0f);
  glTexCoord2f(0.0f, 1.0f); glVertex2f(-1.0f, 1.0f);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glXSwapBuffers(display, window);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bare_glx_loop <launch stamp, ns> <seconds> [fps]\n");
    return 2;
  }
  const int64_t launched = std::strtoll(argv[1], nullptr, 10);
  const double seconds = std::strtod(argv[2], nullptr);
  const int fps = argc > 3 ? std::atoi(argv[3]) : 25;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "bare_glx_loop needs an X display\n");
    return 3;
  }
  int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                      GLX_DEPTH_SIZE, 24, None};
  XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
  if (!visual) return 4;
  const Window main_window = open_window(display, visual, 0, 0, 1280, 720, "bare main");
  const Window output_window = open_window(display, visual, 50, 50, 640, 360, "bare output");
  GLXContext context = glXCreateContext(display, visual, nullptr, True);
  if (!context) return 4;
  // Both windows mapped before the first frame, as the program waits for its canvases.
  for (int mapped = 0; mapped < 2;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) ++mapped;
  }
  glXMakeCurrent(display, main_window, context);
  std::vector<unsigned char> pixels(256 * 256 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

  const int64_t period = 1000000000 / (fps > 0 ? fps : 25);
  const int64_t end = launched + static_cast<int64_t>(seconds * 1e9);
  int64_t next = now_ns();
  for (int frame = 0; now_ns() < end; ++frame) {
    draw(display, main_window, 1280, 720, context, texture, frame);
    draw(display, output_window, 640, 360, context, texture, frame);
    if (frame == 0) {
      glFinish();
      std::printf("first_frame_ms %.3f\n", static_cast<double>(now_ns() - launched) / 1e6);
      std::fflush(stdout);
    }
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    next += period;
    const int64_t wait = next - now_ns();
    if (wait > 0) {
      const timespec pause{static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
      nanosleep(&pause, nullptr);
    } else {
      next = now_ns();
    }
  }
  glDeleteTextures(1, &texture);
  glXMakeCurrent(display, None, nullptr);
  glXDestroyContext(display, context);
  XFree(visual);
  XCloseDisplay(display);
  return 0;
}
