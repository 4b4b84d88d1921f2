#pragma once
#include <wx/image.h>

#include <memory>
#include <vector>

#include "output_pictures.h"
#include "real_main_window.h"

class zvr_clip;
class zvrSlaveframe;

namespace zvr_test {

// The running program with its output window at 50,50, clear of the main
// window, rendering at 640 x 360, and that window's picture as the X
// server shows it.
class real_output_window_test : public real_main_window_test {
 protected:
  // Opens both windows (with `extra` settings after the window places) and
  // waits for the output canvas to take the render size; the caller checks
  // IsSkipped() and HasFatalFailure() after.
  void open_main_and_output_windows(const std::vector<setting>& extra = {});
  // The output window's picture; false unless it is 640 x 360.
  bool capture(wxImage& picture);
  // Frames until the output window shows `expected` at (x, y) from the top
  // left; the last capture in `picture`.
  bool frames_until_pixel(int x, int y, const t_rgb& expected, wxImage& picture);

  zvrSlaveframe* output_ = nullptr;
};

// The same for tests of the keystone pass: the program's render and track
// manager there, and the keystone elements and the test's stills gone (with
// the context current, for their GL names) before the program.
class real_keystone_output_test : public real_output_window_test {
 protected:
  real_keystone_output_test();
  ~real_keystone_output_test() override;

  void SetUp() override;
  void TearDown() override;
  // Settings of the test's own, written before the program starts.
  std::vector<setting> extra_settings_;
  // A 640 x 360 still of one colour on the first layer of the track.
  void show_still(const char* name, const t_rgb& colour, int track);

  std::vector<std::unique_ptr<zvr_clip>> clips_;
};

}  // namespace zvr_test
