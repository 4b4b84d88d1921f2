#include <GL/glew.h>

// The start-up's audio manager and lower-left panel: created by InitGL, the
// panel laid out by the canvas and drawn, the frame clock on the audio clock
// of an open JACK stream, and both gone after the close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/main_frame.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "controls/lower_left_panel.h"
#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/zvr_clock.h"
#include "jack_device_settings.h"
#include "jack_dummy_server.h"
#include "media/audio_manager.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_test::app_session;
using zvr_test::pump_until;

// Reads the window pixels (0, 0)-(width, height) of the frame being drawn,
// after the roots before it; draws nothing itself.
class area_probe : public zvr_widget {
 public:
  area_probe(int width, int height) : width_(width), height_(height) {}
  int32_t get_type_id() const override { return 904; }
  void draw() override {
    rgba.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    ++frames_read;
  }
  // Pixels whose colour is not the cleared black.
  int lit_pixels() const {
    int lit = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
    return lit;
  }
  int area() const { return width_ * height_; }
  std::vector<unsigned char> rgba;
  int frames_read = 0;

 private:
  const int width_, height_;
};

// The strip of 30 pixels in canvas units for a canvas w pixels wide.
float strip_units(int w) { return 17.0f / static_cast<float>(w) * 30.0f; }

class StartupAudio : public zvr_test::app_session_test {};

TEST_F(StartupAudio, BuildsTheAudioManagerAndThePanelAndTheCloseRemovesBoth) {
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));

  // Without a device the stopwatch clock paces the frames.
  ASSERT_TRUE(Singleton<zvr_audiomanager>::exists());
  EXPECT_EQ(Singleton<zvr_audiomanager>::reference_count(), 1);  // the start-up's own
  zvr_audiomanager* audio = Singleton<zvr_audiomanager>::request_existing();
  ASSERT_NE(audio, nullptr);
  EXPECT_FALSE(audio->is_stream_open());
  EXPECT_TRUE(zvr_clock::has_time_source());
  EXPECT_NEAR(zvr_clock::now_ms(), audio->get_time_ms(), 20.0);
  Singleton<zvr_audiomanager>::release();

  // The root after the layer and track managers and the renderer, in the bottom-left strip.
  zvr_linksunten* panel = zvr_get_linksunten();
  ASSERT_NE(panel, nullptr);
  ASSERT_GE(g_widgetregistry->root_list().size(), 4u);
  EXPECT_EQ(g_widgetregistry->root_list()[3].get(), panel);
  EXPECT_FLOAT_EQ(panel->box.x1, 0.0f);
  EXPECT_FLOAT_EQ(panel->box.y1, 0.0f);
  EXPECT_FLOAT_EQ(panel->box.x2, 8.5f);
  EXPECT_NEAR(panel->box.y2, strip_units(canvas_width), 1e-5);
  ASSERT_TRUE(panel->recent_frame_times);

  // Drawn: the strip's pixels are not the background. The probe reads a bit
  // less than the strip, so the rows above it do not count.
  const int strip_w = static_cast<int>(8.5f * static_cast<float>(canvas_width) / 17.0f) - 1;
  auto* probe = new area_probe(strip_w, 28);  // owned by the registry
  probe->register_root();
  ASSERT_TRUE(pump_until([&] { return probe->frames_read >= 2; }, 3000));
  EXPECT_GT(probe->lit_pixels(), probe->area() * 9 / 10);

  // Every resize lays the panel out anew for the new width.
  const int before = canvas_width;
  s.app().main_frame()->SetClientSize(1300, 800);
  ASSERT_TRUE(pump_until([&] { return canvas_width != before; }, 3000));
  EXPECT_FLOAT_EQ(panel->box.x2, 8.5f);
  EXPECT_NEAR(panel->box.y2, strip_units(canvas_width), 1e-5);

  s.close();
  EXPECT_EQ(zvr_get_linksunten(), nullptr);
  EXPECT_FALSE(Singleton<zvr_audiomanager>::exists());
  EXPECT_FALSE(zvr_clock::has_time_source());
}

// The JACK dummy server of this test process as the configured device.
class StartupAudioJack : public zvr_test::app_session_test {
 protected:
  void SetUp() override {
    zvr_test::app_session_test::SetUp();
    if (IsSkipped()) return;
    const zvr_test::jack_dummy_server& jack = zvr_test::shared_jack_server();
    if (!jack.running()) GTEST_SKIP() << "no paced audio device: " << jack.why_not();
  }
};

TEST_F(StartupAudioJack, FrameClockRunsOnTheAudioClockOfTheOpenStream) {
  ASSERT_TRUE(zvr_test::configure_jack_device()) << "PortAudio opens no JACK stream";

  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  zvr_audiomanager* audio = Singleton<zvr_audiomanager>::request_existing();
  ASSERT_NE(audio, nullptr);
  EXPECT_TRUE(audio->is_stream_open());
  EXPECT_DOUBLE_EQ(audio->stream_sample_rate(), 48000.0);
  EXPECT_EQ(audio->output_channel_count(), 2);
  const uint64_t blocks = audio->blocks_run();

  EXPECT_TRUE(zvr_clock::has_time_source());
  EXPECT_NEAR(zvr_clock::now_ms(), audio->get_time_ms(), 20.0);
  // Frames come at the audio clock's pace, stamped with its time.
  // The last frame's stamp lies between the audio times before and after
  // (a loaded machine may take long over one frame: no fixed distance).
  const int32_t first = frame_counter;
  const double before = audio->get_time_ms();
  ASSERT_TRUE(pump_until([&] { return frame_counter >= first + 10; }, 20000));
  const double after = audio->get_time_ms();
  EXPECT_GE(frame_time.load(), before - 50.0);
  EXPECT_LE(frame_time.load(), after + 50.0);
  EXPECT_GT(audio->blocks_run(), blocks);  // the stream runs meanwhile
  Singleton<zvr_audiomanager>::release();

  s.close();
  EXPECT_FALSE(Singleton<zvr_audiomanager>::exists());
  EXPECT_FALSE(zvr_clock::has_time_source());
  EXPECT_EQ(zvr_get_linksunten(), nullptr);
}

}  // namespace
