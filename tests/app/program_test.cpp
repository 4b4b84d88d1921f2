/*
 * Runs the whole program inside the test process on a clock that the test moves by hand, feeds it
 * frames or OSC messages and reads its picture back from the graphics card. A start writes the
 * settings and sets the clock before it creates the session, because the program comes up with
 * both. After that, time advances in frame(), which steps the clock and handles events until the
 * program's own frame counter rises; waiting for a condition is built on it. The helpers that
 * reach the canvas need a started session, and TearDown copes with a start that failed halfway.
 */
#include "program_test.h"

#include <unistd.h>

#include <GL/glew.h>

#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#include "../net/udp_listener.h"
#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/render.h"
#include "gl/render_output.h"
#include "app/zvr_app.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace zvr_test {

// The assertions leave only this function, so a SetUp that goes on after the call has to look at
// HasFatalFailure itself.
void program_test::start_program(int render_width, int render_height, const std::vector<setting>& extra) {
  std::vector<setting> settings = {{"/windows/out/", "use_different_rendersize", "1"},
                                   {"/windows/out/", "rendersizeX", std::to_string(render_width)},
                                   {"/windows/out/", "rendersizeY", std::to_string(render_height)},
                                   {"/windows/misc/", "layer_default_fadein", "0"}};
  settings.insert(settings.end(), extra.begin(), extra.end());
  write_settings(settings);
  zvr_clock::set_ms(30000.0);
  session_ = std::make_unique<app_session>();
  ASSERT_TRUE(session_->start());
  // A canvas width above 0 shows that the canvas has its size, which the tests need before they
  // ask for frames.
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  ASSERT_NE(zvr_trackmanager::instance, nullptr);
}

std::vector<setting> osc_on_loopback(int port) {
  return {{"/osc/sending/", "address", "127.0.0.1"},     {"/osc/sending/", "port", "9"},
          {"/osc/sendingreply/", "address", "127.0.0.1"}, {"/osc/sendingreply/", "port", "9"},
          {"/osc/broadcast/", "address", "127.0.0.1"},    {"/osc/", "receive", "1"},
          {"/osc/receiving/", "port", std::to_string(port)}};
}

void program_test::start_program_with_osc(int render_width, int render_height, const std::vector<setting>& extra) {
  // A port the system has free just now: test processes run side by side,
  // and ports derived from their process numbers can meet.
  {
    // Holds the port only inside this block: the socket must be closed again before the program
    // binds the same number.
    const udp_listener free_port;
    osc_port = free_port.port();
  }
  ASSERT_GT(osc_port, 0) << "no free UDP port on loopback";
  std::vector<setting> settings = osc_on_loopback(osc_port);
  settings.insert(settings.end(), extra.begin(), extra.end());
  start_program(render_width, render_height, settings);
}

void program_test::TearDown() {
  // Either can be null when the start was skipped or failed; then there are no layers to remove.
  if (session_ && zvr_trackmanager::instance) {
    for (const zvr_wptr<zvr_track>& t : zvr_trackmanager::instance->tracks) {
      t->remove_all_layers();
      t->delete_removed_layers(true);
    }
  }
  drop_test_objects();
  session_.reset();
  zvr_clock::release();
  zvr_modal_answers::clear();
  app_session_test::TearDown();
}

void program_test::make_current() { session_->app().main_frame()->canvas->SetCurrent(*session_->app().get_glcontext()); }

// The counter is read before the clock moves, so a frame drawn at once still counts. False means
// none came before pump_until gave up.
bool program_test::frame(double ms) {
  const int32_t before = frame_counter;
  zvr_clock::step_ms(ms);
  return pump_until([&] { return frame_counter > before; });
}

// The condition is tested before each frame, so one that already holds costs none. At 40 ms a
// frame, 100 frames are 4 s of program time, and the last test comes after the hundredth.
bool program_test::frames_until(const std::function<bool()>& pred) {
  for (int i = 0; i < 100; ++i) {
    if (pred()) return true;
    if (!frame()) return false;
    pump_events(5);
  }
  return pred();
}

// The arguments reach a shell unquoted, so the caller quotes whatever the shell would split or
// expand. True says that oscsend ended well, not that the program has handled the message;
// frames_until waits for that.
bool program_test::send_osc(const std::string& arguments) const {
  return std::system(("oscsend 127.0.0.1 " + std::to_string(osc_port) + " " + arguments).c_str()) == 0;
}

std::array<int, 3> program_test::output_centre() {
  make_current();
  int w = 1, h = 1;
  zvr_get_render_size(w, h);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  // glReadPixels reads from a framebuffer and not from a texture, hence the temporary one around
  // the output texture. At 320 x 180 the pixel read is (160, 90).
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g_render->output_texture, 0);
  uint8_t p[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  return {p[0], p[1], p[2]};
}

// Each channel is compared alone and the limit is included: with a tolerance of 8, 200 matches 208
// but not 209.
bool program_test::near_rgb(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

bool program_test::have_tool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace zvr_test
