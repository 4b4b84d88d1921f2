/*
 * Starts the program with its output window at a fixed place and size and reads that window's
 * picture back from the X server. Opening runs first and fills output_, which capture() then
 * dereferences; frames_until_pixel() alternates a frame of the frozen clock with a capture. The
 * keystone fixture builds on this: its SetUp opens the windows, show_still() puts owned clips on a
 * track, and its TearDown drops what holds GL names before the base ends the run.
 */
#include "real_output_window.h"

#include <string>

#include "app/gl_canvas.h"
#include "app/output_window.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "output_pictures.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace zvr_test {

void real_output_window_test::open_main_and_output_windows(const std::vector<setting>& extra) {
  std::vector<setting> settings = {{"/windows/out/", "use_different_rendersize", "1"},
                                   {"/windows/out/", "rendersizeX", "640"},
                                   {"/windows/out/", "rendersizeY", "360"},
                                   {"/windows/out/", "posX", "50"},
                                   {"/windows/out/", "posY", "50"},
                                   {"/windows/out/", "sizeX", "640"},
                                   {"/windows/out/", "sizeY", "360"}};
  settings.insert(settings.end(), extra.begin(), extra.end());
  open_main_window({1000, 400, 900, 600}, settings);
  // A skip or fatal failure in the called function returns only from that function, so it is asked
  // for here before session_ is used.
  if (IsSkipped() || HasFatalFailure()) return;
  output_ = session_->app().output_frame();
  ASSERT_NE(output_, nullptr);
  ASSERT_TRUE(pump_until([this] { return output_->canvas && output_->canvas->GetClientSize() == wxSize(640, 360); }));
}

bool real_output_window_test::capture(wxImage& picture) {
  std::string why;
  const bool ok = capture_window(output_->canvas->GetXWindow(), picture, why);
  EXPECT_TRUE(ok) << why;
  return ok && picture.GetWidth() == 640 && picture.GetHeight() == 360;
}

bool real_output_window_test::frames_until_pixel(int x, int y, const t_rgb& expected, wxImage& picture) {
  // Gives up after 40 frames; a failed frame or capture ends the wait at once.
  for (int i = 0; i < 40; ++i) {
    if (!frame() || !capture(picture)) return false;
    if (near(pixel(picture, x, y), expected, 3)) return true;
    pump_events(20);
  }
  return false;
}

real_keystone_output_test::real_keystone_output_test() = default;
real_keystone_output_test::~real_keystone_output_test() = default;

void real_keystone_output_test::SetUp() {
  open_main_and_output_windows(extra_settings_);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(g_render, nullptr);
  ASSERT_NE(zvr_trackmanager::instance, nullptr);
}

void real_keystone_output_test::TearDown() {
  // TearDown also runs after a skipped start, when there may be no renderer or canvas to clean up.
  if (g_render && canvas_) {
    canvas_->SetCurrent(*session_->app().get_glcontext());
    g_render->keystone_elements.clear();
  }
  clips_.clear();
  real_output_window_test::TearDown();
}

void real_keystone_output_test::show_still(const char* name, const t_rgb& colour, int track) {
  canvas_->SetCurrent(*session_->app().get_glcontext());
  // clips_ keeps the owning pointer, while the track manager is handed a zvr_wptr to the same
  // clip.
  clips_.push_back(still_clip(write_still(name, colour, 640, 360)));
  ASSERT_NE(clips_.back(), nullptr);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clips_.back().get()), track, 0));
}

}  // namespace zvr_test
