#include <cstdint>

#include "app/gl_canvas.h"
#include "app/main_objects.h"
#include "app/render_output.h"
#include "app/zvr_app.h"
#include "core/logwindow.h"
#include "net/osc_links.h"

void install_osc_links(zvrGLCanvas& canvas) {
  t_osc_links& links = osc_links();
  links.impose_frame_time = [&canvas](int32_t frame_ms, int32_t hold_frames) {
    canvas.clock_stamp = static_cast<double>(frame_ms);
    canvas.hold_counter = hold_frames;
  };
  links.time_hold = [&canvas] { return canvas.hold_counter.load(); };
  links.stopwatch_ms = [&canvas] { return static_cast<int32_t>(canvas.stopwatch_ms()); };
  links.log_window_exists = [] {
    const zvrApp* app = zvr_app();
    return app && app->log_window();
  };
  links.show_log_window = [] {
    const zvrApp* app = zvr_app();
    if (zvr_logwindow* log = app ? app->log_window() : nullptr) log->Show(true);
  };
  links.render_size = [](int& width, int& height) { zvr_get_render_size(width, height); };
}

void remove_osc_links() {
  t_osc_links& links = osc_links();
  links.impose_frame_time = nullptr;
  links.time_hold = nullptr;
  links.stopwatch_ms = nullptr;
  links.log_window_exists = nullptr;
  links.show_log_window = nullptr;
  links.render_size = nullptr;
}
