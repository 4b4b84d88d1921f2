/*
 * Lists, reads, paints, covers and asks to close windows of an X display from the position of an
 * outside client. Each operation opens its own short-lived connection, closed by display_ptr on
 * every return path, so no state is shared between calls. Painting and covering both turn RGB into
 * a pixel value through the default visual, and a display that can't be opened gives an empty,
 * false or black result.
 */
#include "x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace zvr_test {

namespace {

struct display_closer {
  void operator()(Display* d) const {
    if (d) XCloseDisplay(d);
  }
};
using display_ptr = std::unique_ptr<Display, display_closer>;

display_ptr open_display() { return display_ptr(XOpenDisplay(nullptr)); }

// Reads a property as bytes; false when the window has none of that type.
bool read_property(Display* d, Window w, Atom property, Atom type, std::string& out, long& first_long) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 4096 bytes are read and a longer title is cut
  // there.
  if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &actual, &format, &count, &after, &data) != Success)
    return false;
  const bool ok = data && actual == type && count > 0;
  if (ok) {
    if (format == 8) out.assign(reinterpret_cast<const char*>(data), count);
    // Xlib hands out format 32 items as C longs, even where a long has 64 bits. Only one of the
    // two outputs is set, depending on the format, so callers pass a dummy for the other.
    if (format == 32) first_long = *reinterpret_cast<const long*>(data);
  }
  // Xlib can allocate the buffer even when it holds no items, so it is freed whatever ok says.
  if (data) XFree(data);
  return ok;
}

}  // namespace

std::vector<x_window> top_level_windows() {
  std::vector<x_window> result;
  display_ptr d = open_display();
  if (!d) return result;
  Window root = DefaultRootWindow(d.get()), parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  // The server lists children from the bottom of the stack to the top, and the result keeps that
  // order.
  if (!XQueryTree(d.get(), root, &root, &parent, &children, &n)) return result;
  const Atom net_name = XInternAtom(d.get(), "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d.get(), "UTF8_STRING", False);
  const Atom net_pid = XInternAtom(d.get(), "_NET_WM_PID", False);
  for (unsigned int i = 0; i < n; ++i) {
    x_window w;
    w.id = children[i];
    long unused = 0;
    std::string name;
    if (!read_property(d.get(), children[i], net_name, utf8, name, unused))
      read_property(d.get(), children[i], XA_WM_NAME, XA_STRING, name, unused);
    w.title = name;
    std::string ignored;
    long pid = -1;
    // A separate variable takes the value, and w.pid keeps its -1 when the property is missing.
    if (read_property(d.get(), children[i], net_pid, XA_CARDINAL, ignored, pid)) w.pid = pid;
    XWindowAttributes a;
    if (XGetWindowAttributes(d.get(), children[i], &a)) {
      w.width = a.width;
      w.height = a.height;
      w.viewable = a.map_state == IsViewable;
    }
    result.push_back(w);
  }
  if (children) XFree(children);
  return result;
}

std::vector<x_window> windows_of_process(long pid) {
  std::vector<x_window> result;
  // Passing -1 selects the windows whose process is unknown.
  for (const x_window& w : top_level_windows())
    if (w.pid == pid) result.push_back(w);
  return result;
}

bool request_close(unsigned long window) {
  display_ptr d = open_display();
  if (!d) return false;
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(d.get(), "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d.get(), "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // True means only that the event was sent: the owner may still be closing, or may ignore it.
  const bool sent = XSendEvent(d.get(), window, False, NoEventMask, &ev) != 0;
  XFlush(d.get());
  return sent;
}

std::array<uint8_t, 3> window_pixel(unsigned long window, int x, int y) {
  std::array<uint8_t, 3> rgb{0, 0, 0};
  display_ptr d = open_display();
  if (!d) return rgb;
  XImage* image = XGetImage(d.get(), window, x, y, 1, 1, AllPlanes, ZPixmap);
  // Failure returns black, which a caller can't tell from a pixel that really is black.
  if (!image) return rgb;
  const unsigned long p = XGetPixel(image, 0, 0);
  // Shifts the channel's lowest mask bit down to bit 0 and keeps eight bits. With mask 0xff00 the
  // shift is 8, so pixel 0x123456 gives 0x34.
  auto channel = [p](unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return static_cast<uint8_t>((p >> shift) & 0xff);
  };
  rgb = {channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
  XDestroyImage(image);
  return rgb;
}

namespace {

unsigned long pixel_of(const XVisualInfo& visual, const std::array<uint8_t, 3>& rgb) {
  // The reverse of channel in window_pixel: the loop leaves mask as the channel's width, then the
  // value moves up. With mask 0xff00, 0x64 becomes 0x6400.
  auto place = [](unsigned long mask, uint8_t value) {
    int shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return (static_cast<unsigned long>(value) & mask) << shift;
  };
  return place(visual.red_mask, rgb[0]) | place(visual.green_mask, rgb[1]) | place(visual.blue_mask, rgb[2]);
}

bool default_visual(Display* d, XVisualInfo& info) {
  XVisualInfo want;
  // VisualIDMask makes this the only field compared, so the rest of want can stay unset.
  want.visualid = XVisualIDFromVisual(DefaultVisual(d, DefaultScreen(d)));
  int n = 0;
  XVisualInfo* found = XGetVisualInfo(d, VisualIDMask, &want, &n);
  if (!found || n < 1) return false;
  info = found[0];
  XFree(found);
  return true;
}

}  // namespace

bool fill_window_rect(unsigned long window, int x, int y, int width, int height, const std::array<uint8_t, 3>& rgb) {
  display_ptr d = open_display();
  XVisualInfo visual;
  if (!d || !default_visual(d.get(), visual)) return false;
  const GC gc = XCreateGC(d.get(), window, 0, nullptr);
  XSetForeground(d.get(), gc, pixel_of(visual, rgb));
  XFillRectangle(d.get(), window, gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFreeGC(d.get(), gc);
  // Waits until the server has handled the drawing, so a later window_pixel on another connection
  // sees it.
  XSync(d.get(), False);
  return true;
}

bool cover_window_briefly(unsigned long window) {
  display_ptr d = open_display();
  XVisualInfo visual;
  if (!d || !default_visual(d.get(), visual)) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d.get(), window, &a)) return false;
  int x = 0, y = 0;
  Window child = 0;
  // The cover is a child of the root, so it needs the window's origin in root coordinates.
  XTranslateCoordinates(d.get(), window, DefaultRootWindow(d.get()), 0, 0, &x, &y, &child);
  XSetWindowAttributes set;
  // Keeps a window manager from intercepting the map request and moving or framing the cover.
  set.override_redirect = True;
  set.background_pixel = pixel_of(visual, {255, 0, 255});
  const Window cover = XCreateWindow(d.get(), DefaultRootWindow(d.get()), x, y, static_cast<unsigned>(a.width),
                                     static_cast<unsigned>(a.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &set);
  XMapRaised(d.get(), cover);
  // The server has mapped the cover by the time this returns. It fills the background itself, so
  // nothing has to be drawn here.
  XSync(d.get(), False);
  XDestroyWindow(d.get(), cover);
  XSync(d.get(), False);
  return true;
}

}  // namespace zvr_test
