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

}  // namespace zvr_test
