#pragma once
#include <wx/image.h>

#include "output_pictures.h"
#include "real_main_window.h"

class zvrSlaveframe;

namespace zvr_test {

// The running program with its output window at 50,50, clear of the main
// window, rendering at 640 x 360, and that window's picture as the X
// server shows it.
class real_output_window_test : public real_main_window_test {
 protected:
  // Opens both windows and waits for the output canvas to take the render
  // size; the caller checks IsSkipped() and HasFatalFailure() after.
  void open_main_and_output_windows();
  // The output window's picture; false unless it is 640 x 360.
  bool capture(wxImage& picture);
  // Frames until the output window shows `expected` at (x, y) from the top
  // left; the last capture in `picture`.
  bool frames_until_pixel(int x, int y, const t_rgb& expected, wxImage& picture);

  zvrSlaveframe* output_ = nullptr;
};

}  // namespace zvr_test
