#pragma once
// What the benchmarks that start the real program in-process share: the
// sample statistics, a log that only lets errors through, and a main that
// starts the toolkit on the display, runs one mode (or all) and tears down.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <GL/glew.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "gl/framebuffer_object.h"
#include "gl/render_output.h"
#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "platform/resources_dir.h"
#include "test_environment.h"

namespace zvr_bench {

inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

inline double mean(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return v.empty() ? 0.0 : s / static_cast<double>(v.size());
}

// The red of the output picture's middle pixel, read through `fbo` (the
// caller's, kept between reads); -1 while there is no output picture.
inline int output_centre_red(FramebufferObject& fbo) {
  const uint32_t texture = g_render ? g_render->output_texture : 0;
  if (!texture) return -1;
  int w = 1, h = 1;
  zvr_get_render_size(w, h);
  unsigned char pixel[4] = {0, 0, 0, 0};
  fbo.bind();
  fbo.attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0, 0);
  glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  fbo.unbind();
  return pixel[0];
}

// Starts the program in `session` at a 320 x 180 render size, the frame
// rate given, OSC off and `extra` after those (the configuration files
// removed first); its canvas with the GL context current, or null when it
// did not come up.
inline zvrGLCanvas* start_bench_program(std::unique_ptr<zvr_test::app_session>& session, int framerate,
                                        const std::vector<zvr_test::setting>& extra = {}) {
  zvr_test::remove_config_files();
  std::vector<zvr_test::setting> settings = {{"/windows/out/", "use_different_rendersize", "1"},
                                             {"/windows/out/", "rendersizeX", "320"},
                                             {"/windows/out/", "rendersizeY", "180"},
                                             {"/performance/", "framerate", std::to_string(framerate)},
                                             {"/osc/", "receive", "0"},
                                             {"/osc/", "send", "0"}};
  settings.insert(settings.end(), extra.begin(), extra.end());
  zvr_test::write_settings(settings);
  session = std::make_unique<zvr_test::app_session>();
  if (!session->start()) return nullptr;
  zvrGLCanvas* canvas = session->app().main_frame()->canvas;
  if (!zvr_test::pump_until([] { return canvas_width > 0; }, 5000)) return nullptr;
  canvas->SetCurrent(*session->app().get_glcontext());
  return canvas;
}

// Only errors reach the console.
class quiet_log : public wxLog {
 protected:
  void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override {
    if (level <= wxLOG_Error) std::fprintf(stderr, "%s\n", msg.utf8_str().data());
  }
};

// argv[1] names the mode ("" runs every one); `run` gets it and returns the
// exit status. 3 without a display.
inline int run_program_bench(int argc, char** argv, const char* name, const std::function<int(const std::string&)>& run) {
  const std::string mode = argc > 1 ? argv[1] : "";
  zvr_test::make_scratch("zvr-bench", zvr_platform::resources_directory());
  const char* display = std::getenv("DISPLAY");
  zvr_test::t_gui_loop gui;
  int gui_argc = 1;  // the mode is ours, not the toolkit's
  if (!display || !*display || zvr_test::start_gui(display, 5000, gui_argc, argv, std::make_unique<quiet_log>(), gui)) {
    std::fprintf(stderr, "%s needs an X display (xvfb-run)\n", name);
    return 3;
  }
  const int status = run(mode);
  gui.stop();
  wxTheApp->OnExit();
  wxEntryCleanup();
  std::error_code ec;
  std::filesystem::remove_all(zvr_test::scratch_directory(), ec);
  return status;
}

}  // namespace zvr_bench
