// The start-up's renderer: built by InitGL between the tracks and the
// lower-left panel, laid out above the tracks, reached by the canvas's
// update-live event, with its loopback texture and screenshots; and the
// main window as the X server shows it.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/canvas_events.h"
#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "clips/clip.h"
#include "controls/lower_left_panel.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "log_capture.h"
#include "output_pictures.h"
#include "real_main_window.h"
#include "show/layer_manager.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_test::app_session;
using zvr_test::pump_until;

const std::vector<zvr_test::setting> k_render_640x360 = {{"/windows/out/", "use_different_rendersize", "1"},
                                                         {"/windows/out/", "rendersizeX", "640"},
                                                         {"/windows/out/", "rendersizeY", "360"}};

// A session on the frozen clock, frames drawn one by one.
class StartupRender : public zvr_test::app_session_test {
 protected:
  void SetUp() override {
    app_session_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    zvr_clock::set_ms(30000.0);
  }
  void TearDown() override {
    clip_.reset();
    session_.reset();  // gives the log back to the capture, which goes next
    seen_.reset();
    zvr_clock::release();
    app_session_test::TearDown();
  }
  void start() {
    session_ = std::make_unique<app_session>();
    ASSERT_TRUE(session_->start());
    canvas_ = session_->app().main_frame()->canvas;
    ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
    zvr_test::pump_events(50);
  }
  bool frame() {
    const int32_t before = frame_counter;
    zvr_clock::step_ms(40.0);
    return pump_until([&] { return frame_counter == before + 1; });
  }
  void make_current() { canvas_->SetCurrent(*session_->app().get_glcontext()); }
  // Frames until the centre of the output (640 x 360) shows `expected`: the
  // cache's threads read a picture first.
  bool frames_until_output_centre(const zvr_test::t_rgb& expected);

  std::unique_ptr<app_session> session_;
  zvrGLCanvas* canvas_ = nullptr;
  std::unique_ptr<zvr_clip> clip_;
  std::unique_ptr<zvr_test::log_capture> seen_;  // made before the session
};

TEST_F(StartupRender, BuildsTheRendererBetweenTheTracksAndThePanelAboveTheTracksAndTheCloseDeletesIt) {
  seen_ = std::make_unique<zvr_test::log_capture>();
  // The program runs at status level; the start-up's own records can be asked for.
  wxLog::SetComponentLevel("zvr/startup", wxLOG_Debug);
  start();
  wxLog::SetComponentLevel("zvr/startup", wxLOG_Status);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(seen_->contains("zvrGLCanvas::InitGL startup time"));

  ASSERT_NE(g_render, nullptr);
  EXPECT_EQ(g_widgetregistry->find_by_name("/zvr/render").get(), g_render);
  // Bottom to top.
  std::vector<const zvr_widget*> roots;
  for (const zvr_wptr<zvr_widget>& r : g_widgetregistry->root_list()) roots.push_back(r.get());
  const std::vector<const zvr_widget*> expected = {g_layermanager, zvr_trackmanager::instance, g_render,
                                                   zvr_get_linksunten()};
  ASSERT_GE(roots.size(), expected.size());
  EXPECT_EQ(std::vector<const zvr_widget*>(roots.begin(), roots.begin() + 4), expected);

  // The right half above the tracks' strip, up to the top.
  const float height_units = 17.0f * static_cast<float>(canvas_height) / static_cast<float>(canvas_width);
  EXPECT_FLOAT_EQ(g_render->box.x1, 8.75f);
  EXPECT_FLOAT_EQ(g_render->box.x2, 17.0f);
  EXPECT_FLOAT_EQ(g_render->box.y1, zvr_trackmanager::instance->box.y2);
  EXPECT_FLOAT_EQ(g_render->box.y1, 0.5f * height_units + 2.5f);
  EXPECT_FLOAT_EQ(g_render->box.y2, height_units);
  // And again after a resize.
  session_->app().main_frame()->SetClientSize(1200, 700);
  ASSERT_TRUE(pump_until([] { return canvas_width == 1200; }));
  EXPECT_FLOAT_EQ(g_render->box.y2, 17.0f * static_cast<float>(canvas_height) / 1200.0f);

  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  session_->close();
  EXPECT_EQ(g_render, nullptr);
  EXPECT_EQ(g_layermanager, nullptr);
}

TEST_F(StartupRender, APostedUpdateLiveEventDrawsAFrameWithoutATick) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(frame());
  const int32_t before = frame_counter;
  zvr_test::pump_events(50);
  ASSERT_EQ(frame_counter, before) << "the frozen clock sends no tick of its own";
  canvas_->GetEventHandler()->QueueEvent(new wxCommandEvent(zvr_evt_update_live));
  EXPECT_TRUE(pump_until([&] { return frame_counter == before + 1; }));
}

// The centre texel of a 640 x 360 texture.
bool texture_centre(uint32_t texture, unsigned char rgba[4]) {
  std::vector<unsigned char> texels(640 * 360 * 4);
  GLint w = 0, h = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  if (w != 640 || h != 360) {
    glBindTexture(GL_TEXTURE_2D, 0);
    return false;
  }
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  std::copy_n(&texels[(180 * 640 + 320) * 4], 4, rgba);
  return true;
}

bool StartupRender::frames_until_output_centre(const zvr_test::t_rgb& expected) {
  for (int i = 0; i < 40; ++i) {
    if (!frame()) return false;
    make_current();
    unsigned char rgba[4] = {0, 0, 0, 0};
    const uint32_t picture = g_render ? g_render->tap_picture() : 0;
    if (picture && texture_centre(picture, rgba) && zvr_test::near({rgba[0], rgba[1], rgba[2]}, expected, 3)) return true;
  }
  return false;
}

// Bytes of the file; empty when it cannot be read.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(StartupRender, TheLoopbackTextureIs640x480AndAScreenshotIsTheOutputAtTheRenderSize) {
  zvr_test::write_settings(k_render_640x360);
  ASSERT_NO_FATAL_FAILURE(start());
  make_current();
  // A picture smaller than the output (a layer shows it at its own size), so
  // the screenshot has edges to get wrong.
  clip_ = zvr_test::still_clip(zvr_test::write_still("shot_still", {30, 160, 90}, 320, 180));
  ASSERT_TRUE(clip_);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0));
  EXPECT_TRUE(frames_until_output_centre({30, 160, 90})) << "the output never showed the still";

  make_current();
  ASSERT_NE(g_render->loopback_texture, 0u);
  GLint w = 0, h = 0;
  glBindTexture(GL_TEXTURE_2D, g_render->loopback_texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);

  const std::string folder = zvr_test::scratch_directory();
  const std::string path = folder + "/render_shot.png";
  std::remove(path.c_str());
  g_render->request_screenshot("render_shot", wxString::FromUTF8(folder));
  ASSERT_TRUE(frame());
  EXPECT_FALSE(g_render->screenshot_pending);
  const std::string png = file_bytes(path);
  ASSERT_GT(png.size(), 26u) << "no screenshot at " << path;
  EXPECT_EQ(png[24], 8) << "bits per channel";
  EXPECT_EQ(png[25], 2) << "RGB without alpha: 24 bits a pixel";
  if (std::system("command -v identify >/dev/null 2>&1") == 0) {
    const std::string size_file = folder + "/render_shot.size";
    ASSERT_EQ(std::system(("identify -format '%w %h' " + path + " > " + size_file).c_str()), 0);
    EXPECT_EQ(file_bytes(size_file), "640 360");
  }

  // The same picture as the output's read-back: the tap picture of that frame.
  make_current();
  const uint32_t picture = g_render->tap_picture();
  ASSERT_NE(picture, 0u);
  std::vector<unsigned char> texels(640 * 360 * 4);
  glBindTexture(GL_TEXTURE_2D, picture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 360);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  wxImage shot;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  ASSERT_TRUE(shot.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
  int differing = 0;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) {
      const unsigned char* t = &texels[((359 - y) * 640 + x) * 4];  // GL rows from the bottom
      const zvr_test::t_rgb s = zvr_test::pixel(shot, x, y);
      if (!zvr_test::near(s, {t[0], t[1], t[2]}, 1)) ++differing;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(zvr_test::near(zvr_test::pixel(shot, 320, 180), {30, 160, 90}, 3)) << "the still, not black";
}

// The context goes with each session; the programs built in it must not
// outlive it for the next one in the same process.
TEST_F(StartupRender, ASecondSessionInTheSameProcessCompositesAgain) {
  zvr_test::write_settings(k_render_640x360);
  const wxString file = zvr_test::write_still("twice", {200, 120, 40}, 640, 360);
  for (int run = 0; run < 2; ++run) {
    ASSERT_NO_FATAL_FAILURE(start());
    make_current();
    clip_ = zvr_test::still_clip(file);
    ASSERT_TRUE(clip_);
    ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0));
    EXPECT_TRUE(frames_until_output_centre({200, 120, 40})) << "session " << run + 1;
    clip_.reset();
    session_.reset();
  }
}

// The main window on the X server: every main widget drawn, not a black
// canvas; the renderer's preview shows a still on a layer.
class RealStartupRender : public zvr_test::real_main_window_test {
 protected:
  void TearDown() override {
    clip_.reset();
    real_main_window_test::TearDown();
  }
  std::unique_ptr<zvr_clip> clip_;
};

TEST_F(RealStartupRender, TheMainWindowShowsTheTracksTheLayerPanelTheRendererAndTheLowerLeftPanel) {
  open_main_window({1000, 400, 900, 600}, k_render_640x360);
  if (IsSkipped() || HasFatalFailure()) return;
  canvas_->SetCurrent(*session_->app().get_glcontext());
  clip_ = zvr_test::still_clip(zvr_test::write_still("main_still", {220, 220, 230}, 640, 360));
  ASSERT_TRUE(clip_);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0));
  wxImage shown;
  std::string why;
  // Until the cache's threads have read the picture and the preview shows it.
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(frame());
    ASSERT_TRUE(zvr_test::capture_window(canvas_->GetXWindow(), shown, why)) << why;
    if (g_render && zvr_test::lit_share(shown, g_render->screen_rect) > 0.2) break;
  }
  ASSERT_EQ(shown.GetWidth(), canvas_width);
  ASSERT_EQ(shown.GetHeight(), canvas_height);
  ASSERT_NE(g_render, nullptr);
  const struct {
    const char* name;
    const zvr_widget* widget;
  } drawn[] = {{"tracks", zvr_trackmanager::instance},
               {"layer manager", g_layermanager},
               {"lower-left panel", zvr_get_linksunten()},
               {"renderer", g_render}};
  for (const auto& d : drawn) {
    ASSERT_NE(d.widget, nullptr) << d.name;
    EXPECT_GT(zvr_test::lit_share(shown, d.widget->screen_rect), 0.2) << d.name;
  }
}

}  // namespace
