/*
 * Drives the program in this process with real pointer and key input that travels through the X
 * server. A helper sends the input, then handles events until the caller's condition shows that it
 * arrived, and a short further pump lets what follows from it settle. Program time stands still
 * except where frame() steps it. Opening the window comes first: it takes the lock on real input,
 * writes the settings and starts the session, and TearDown gives the lock back last.
 */
#include "real_main_window.h"

#include <unistd.h>

#include <cstdlib>

#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/zvr_app.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "output_pictures.h"
#include "preload/preload_bank.h"
#include "ui/editor.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "x11_windows.h"

namespace zvr_test {

// The arguments are joined with blanks and pass through a shell, so one entry may hold several
// words, such as a whole "mousemove 10 20 click 1". The call blocks until xdotool ends; the
// program handles the events only when the caller pumps them.
bool xdotool(const std::vector<std::string>& args) {
  std::string line = "xdotool";
  for (const std::string& a : args) line += " " + a;
  return std::system((line + " >/dev/null 2>&1").c_str()) == 0;
}

// The skips stand before the lock and the session, so a skipped test has touched neither. Callers
// must check for a skip or failure before they use canvas_.
void real_main_window_test::open_main_window(const t_placement& place, const std::vector<setting>& extra) {
  if (!have_display()) GTEST_SKIP() << "no X display";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  if (!keyboard_.ok()) GTEST_SKIP() << "no X test extension";
  input_lock_ = std::make_unique<real_input_lock>();
  // Settings left by an earlier test would otherwise mix with those written below.
  remove_config_files();
  zvr_clock::set_ms(50000.0);
  std::vector<setting> settings = {{"/windows/main/", "posX", std::to_string(place.x)},
                                   {"/windows/main/", "posY", std::to_string(place.y)},
                                   {"/windows/main/", "sizeX", std::to_string(place.client_w)},
                                   {"/windows/main/", "sizeY", std::to_string(place.client_h)}};
  settings.insert(settings.end(), extra.begin(), extra.end());
  write_settings(settings);
  session_ = std::make_unique<app_session>();
  ASSERT_TRUE(session_->start());
  canvas_ = session_->app().main_frame()->canvas;
  // The canvas lies at or to the right of the window's left edge, depending on the frame, hence
  // "at least" place.x and not equality.
  ASSERT_TRUE(pump_until([this, &place] {
    return canvas_width > 0 && canvas_->GetScreenPosition().x >= place.x;
  }));
}

void real_main_window_test::TearDown() {
  // These flags belong to the process and outlive the session, so they are put back here for the
  // tests that follow.
  zvr_shutting_down = false;
  zvr_startup_complete = true;
  session_.reset();
  zvr_clock::release();
  remove_config_files();
  input_lock_.reset();
}

bool real_main_window_test::frame(double ms) {
  const int32_t before = frame_counter;
  zvr_clock::step_ms(ms);
  return pump_until([&] { return frame_counter > before; });
}

// Widgets count y upwards from the canvas's lower edge, the window system downwards: with a height
// of 600, y_up 100 becomes 500.
wxPoint real_main_window_test::screen_point(int x, int y_up) const {
  return canvas_->ClientToScreen(wxPoint(x, canvas_height - y_up));
}

// The fractions run from the left and lower edges: x1 = 100, x2 = 140 and fx = 0.5 give x = 120.
wxPoint real_main_window_test::screen_point_of(const zvr_widget& w, float fx, float fy) const {
  const float x = w.screen_rect.x1 + fx * (w.screen_rect.x2 - w.screen_rect.x1);
  const float y = w.screen_rect.y1 + fy * (w.screen_rect.y2 - w.screen_rect.y1);
  return screen_point(static_cast<int>(x), static_cast<int>(y));
}

// Tries each fx in the first fy row, then the next row, and takes the first point where w itself
// is the front hit, not a widget lying over it. When none is found, `at` keeps its old value.
bool real_main_window_test::bare_point_of(const zvr_widget& w, const std::vector<float>& fxs,
                                          const std::vector<float>& fys, wxPoint& at) const {
  const t_rect4f& r = w.screen_rect;
  for (float fy : fys)
    for (float fx : fxs) {
      const int x = static_cast<int>(r.x1 + fx * (r.x2 - r.x1));
      const int y = static_cast<int>(r.y1 + fy * (r.y2 - r.y1));
      const auto hits = zvr_widget::pick_at(x, y);
      if (!hits.empty() && hits.front() == w.id) {
        at = screen_point(x, y);
        return true;
      }
    }
  return false;
}

// Raises frame_counter before the input, which is its one difference from at_once: the input
// arrives under a new frame number though no frame was drawn. `delivered` should not hold
// beforehand, or it says nothing about this input.
bool real_main_window_test::real(const std::vector<std::string>& args, const std::function<bool()>& delivered) {
  ++frame_counter;
  if (!xdotool(args)) return false;
  const bool ok = pump_until(delivered, 3000);
  pump_events(30);
  return ok;
}

bool real_main_window_test::at_once(const std::vector<std::string>& args, const std::function<bool()>& delivered) {
  if (!xdotool(args)) return false;
  const bool ok = pump_until(delivered, 3000);
  pump_events(30);
  return ok;
}

zvr_preloadbank* real_main_window_test::open_on_preload_page() {
  open_main_window({60, 100, 1800, 900}, {{"/windows/misc/editor", "last_active_tab", "0"}});
  if (IsSkipped() || HasFatalFailure()) return nullptr;
  if (!editor_instance) {
    // ADD_FAILURE, because the ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    ADD_FAILURE() << "no show editor";
    return nullptr;
  }
  editor_instance->switch_tab(zvr_editor::preload_page);
  if (!zvr_preloadbank::instance) ADD_FAILURE() << "no preload bank";
  return zvr_preloadbank::instance;
}

bool real_main_window_test::capture_canvas(wxImage& picture) {
  std::string why;
  const bool ok = capture_window(canvas_->GetXWindow(), picture, why);
  EXPECT_TRUE(ok) << why;
  return ok;
}

bool real_main_window_test::move_to(const wxPoint& p) {
  // A pointer already at p would cause no motion event, so it first steps one pixel away: from
  // (500, 300) to (501, 301) and back. The inner call goes no deeper, as its target differs from
  // where the pointer is.
  if (wxGetMousePosition() == p && !move_to(p + wxPoint(1, 1))) return false;
  return real({"mousemove", "--sync", std::to_string(p.x), std::to_string(p.y)},
              [p] { return wxGetMousePosition() == p; });
}

// The move and what follows go out in one xdotool run, so the program handles no event and draws
// no frame between them.
bool real_main_window_test::move_then(const wxPoint& p, const std::vector<std::string>& then,
                                      const std::function<bool()>& delivered) {
  if (wxGetMousePosition() == p && !move_to(p + wxPoint(1, 1))) return false;
  std::vector<std::string> args{"mousemove", "--sync", std::to_string(p.x), std::to_string(p.y)};
  args.insert(args.end(), then.begin(), then.end());
  return at_once(args, delivered);
}

// Finds the X window by comparing the frame's title with those of this process's windows; 0, which
// is no window's id, when none matches.
unsigned long real_main_window_test::main_window() const {
  const std::string title = session_->app().main_frame()->GetTitle().utf8_string();
  for (const x_window& w : windows_of_process(::getpid()))
    if (w.title == title) return w.id;
  return 0;
}

// The steps are addressed to the main window, and a failed send returns at once without the wait
// of up to 3 s.
bool real_main_window_test::keys(const std::vector<std::pair<std::string, bool>>& steps,
                                 const std::function<bool()>& delivered) {
  if (!keyboard_.send(main_window(), steps)) return false;
  const bool ok = pump_until(delivered, 3000);
  pump_events(30);
  return ok;
}

bool real_main_window_test::chord(const std::vector<std::string>& keys, const std::function<bool()>& delivered) {
  if (!keyboard_.chord(main_window(), keys)) return false;
  const bool ok = pump_until(delivered, 3000);
  pump_events(30);
  return ok;
}

}  // namespace zvr_test
