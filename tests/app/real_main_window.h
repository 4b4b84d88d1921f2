#pragma once
#include <gtest/gtest.h>

#include <wx/gdicmn.h>
#include <wx/image.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app_session.h"
#include "real_input_lock.h"
#include "x11_keyboard.h"

class zvrGLCanvas;
class zvr_widget;

class zvr_preloadbank;

namespace zvr_test {

// Runs xdotool with these arguments, its output dropped; true on success.
bool xdotool(const std::vector<std::string>& args);

// Tests that drive the running program with the real pointer (xdotool) and
// real keys (the X test extension). The main window opens at a place of its
// own, so that input reaches it and not another test's window; the frame
// clock is frozen and stepped by frame(). Skipped without a display, xdotool
// or the test extension.
class real_main_window_test : public ::testing::Test {
 protected:
  struct t_placement {
    int x, y, client_w, client_h;
  };
  // Skips when the desktop lacks what real input needs; else takes the input
  // lock, writes the window's place and `extra` and starts the program.
  void open_main_window(const t_placement& place, const std::vector<setting>& extra);
  void TearDown() override;

  // One frame period of the frozen clock, drawn.
  bool frame(double ms = 40.0);
  // Canvas pixel (origin bottom left) on the screen.
  wxPoint screen_point(int x, int y_up) const;
  // A widget's box at fraction fx of its width and fy of its height, on the screen.
  wxPoint screen_point_of(const zvr_widget& w, float fx, float fy = 0.5f) const;
  // The first point of the widget's box, at each fraction of fxs of its width
  // along each of fys of its height in turn, where the widget itself is the
  // first hit (none of its children lies there), on the screen.
  bool bare_point_of(const zvr_widget& w, const std::vector<float>& fxs, const std::vector<float>& fys,
                     wxPoint& at) const;
  // Real input, then the toolkit's delivery of what it made. The pointer is
  // read at most once per frame counter value, hence a new value first.
  bool real(const std::vector<std::string>& args, const std::function<bool()>& delivered);
  // Real input as a fast operator gives it, right after a frame: the frame
  // counter stays, so the pointer the frame saw is where it was read last.
  bool at_once(const std::vector<std::string>& args, const std::function<bool()>& delivered);
  // xdotool's --sync waits for the pointer to move: never ask for where it is.
  bool move_to(const wxPoint& p);
  // The main window at 60,100, 1800 x 900, on the show editor's preload
  // page; its preload bank, null (with the failure reported) when it has none.
  zvr_preloadbank* open_on_preload_page();
  // The main canvas as the X server shows it; a failure is reported.
  bool capture_canvas(wxImage& picture);
  // A move to p and, with no frame between, the input of `then` (a press, a
  // click), as a fast operator or a touchscreen gives them.
  bool move_then(const wxPoint& p, const std::vector<std::string>& then, const std::function<bool()>& delivered);
  // The main window as the X server knows it.
  unsigned long main_window() const;
  // Real keys, then the toolkit's delivery of what they made.
  bool keys(const std::vector<std::pair<std::string, bool>>& steps, const std::function<bool()>& delivered);
  // A chord, then the toolkit's delivery of what it made.
  bool chord(const std::vector<std::string>& chord, const std::function<bool()>& delivered);

  x_keyboard keyboard_;
  std::unique_ptr<real_input_lock> input_lock_;  // held while the window exists
  std::unique_ptr<app_session> session_;
  zvrGLCanvas* canvas_ = nullptr;
};

}  // namespace zvr_test
