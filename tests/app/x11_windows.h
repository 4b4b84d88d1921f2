#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zvr_test {

// A top-level window of the X display as another client sees it.
struct x_window {
  unsigned long id = 0;
  std::string title;  // _NET_WM_NAME, else WM_NAME
  long pid = -1;      // _NET_WM_PID, -1 when unknown
  int width = 0, height = 0;
  bool viewable = false;
};

// The children of the root window (no window manager: the top-levels).
std::vector<x_window> top_level_windows();
std::vector<x_window> windows_of_process(long pid);

// Asks a window to close as a window manager would (WM_DELETE_WINDOW).
bool request_close(unsigned long window);

// RGB of one pixel of a window as the server shows it (origin top left).
std::array<uint8_t, 3> window_pixel(unsigned long window, int x, int y);

// Paints a rectangle of one colour straight into a window, as another
// client could: nothing tells the window's owner.
bool fill_window_rect(unsigned long window, int x, int y, int width, int height, const std::array<uint8_t, 3>& rgb);

// Maps a window of another client over the given one (its whole size), lets
// the server draw it, and takes it away again: the covered window is sent an
// Expose and shows whatever its owner paints next.
bool cover_window_briefly(unsigned long window);

}  // namespace zvr_test
