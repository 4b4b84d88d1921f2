// The running program's live devices: the start-up opens the virtual device,
// which hands out the renderer's latest composite.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>

#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "test_environment.h"
#include "widgets/widget.h"

namespace {

using zvr_test::app_session;
using zvr_test::pump_until;

class LiveCaptureProgram : public zvr_test::app_session_test {
 protected:
  void SetUp() override {
    app_session_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    // Set before the test starts the session, so the program's first frames already read this held
    // time and not the running one.
    zvr_clock::set_ms(30000.0);
  }
  void TearDown() override {
    // The session goes first, while the clock is still held. TearDown also runs after a skip, when
    // session_ is null and reset does nothing.
    session_.reset();
    zvr_clock::release();
    app_session_test::TearDown();
  }
  // Steps the held clock by 40 ms and pumps events until frame_counter is exactly one higher; if
  // it went up by two between checks, the condition would not match.
  bool frame() {
    const int32_t before = frame_counter;
    zvr_clock::step_ms(40.0);
    return pump_until([&] { return frame_counter == before + 1; });
  }

  std::unique_ptr<app_session> session_;
};

}  // namespace

TEST_F(LiveCaptureProgram, VirtualDeviceShowsTheLatestComposite) {
  session_ = std::make_unique<app_session>();
  ASSERT_TRUE(session_->start());
  zvrGLCanvas* canvas = session_->app().main_frame()->canvas;
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());

  ASSERT_NE(g_globalmediacache, nullptr);
  EXPECT_NE(g_globalmediacache->live_devices.Index("Zorvander_01"), wxNOT_FOUND);
  const auto found = zvr_globalmediacache::media_map().find("Zorvander_01");
  ASSERT_NE(found, zvr_globalmediacache::media_map().end());
  zvr_cached_media* device = found->second;
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->get_type(), 5);

  ASSERT_NE(g_render, nullptr);
  // The context has to be current before get_texture, for any GL call made on the way.
  canvas->SetCurrent(*session_->app().get_glcontext());
  uint32_t texture = 0;
  device->get_texture(texture, zvr_wptr<zvr_widget>(), 1);
  // Texture began as 0, so without this check two zeros would pass as equal.
  ASSERT_NE(g_render->output_texture, 0u);
  EXPECT_EQ(texture, g_render->output_texture);
  session_->close();
}
