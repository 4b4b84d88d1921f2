// The renderer's volume faders with a stream open: drawn inside the
// renderer's own corner of the canvas, moved by the real pointer, and found
// at "/zvr/render/Audio Channel N" by an OSC message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/render.h"
#include "controls/audio_slider.h"
#include "core/singleton.h"
#include "jack_device_settings.h"
#include "jack_dummy_server.h"
#include "media/audio_manager.h"
#include "program_test.h"
#include "real_main_window.h"
#include "test_environment.h"
#include "../net/udp_listener.h"

namespace {

class RealRenderAudio : public zvr_test::real_main_window_test {};

// Shared edges count as inside, but an inner box without width or height does not. A fader that
// was never laid out, with x1 equal to x2, therefore fails instead of passing as a point within
// the renderer.
bool inside(const t_rect4f& inner, const t_rect4f& outer) {
  return inner.x1 >= outer.x1 && inner.x2 <= outer.x2 && inner.y1 >= outer.y1 && inner.y2 <= outer.y2 &&
         inner.x2 > inner.x1 && inner.y2 > inner.y1;
}

TEST_F(RealRenderAudio, TheFadersLieInTheRenderersCornerAndAnswerThePointerAndOsc) {
  if (!zvr_test::shared_jack_server().running())
    GTEST_SKIP() << "no paced audio device: " << zvr_test::shared_jack_server().why_not();
  if (std::system("command -v oscsend >/dev/null") != 0) GTEST_SKIP() << "liblo-tools missing";
  std::vector<zvr_test::setting> settings = zvr_test::jack_device_settings();
  ASSERT_FALSE(settings.empty()) << "PortAudio lists no JACK device";
  int port = 0;
  {
    // The listener takes a port that is free at this moment and gives it up at the end of the
    // block, so that the program can bind the same number for OSC.
    const zvr_test::udp_listener free_port;
    port = free_port.port();
  }
  ASSERT_GT(port, 0);
  const std::vector<zvr_test::setting> osc = zvr_test::osc_on_loopback(port);
  settings.insert(settings.end(), osc.begin(), osc.end());
  open_main_window({240, 150, 1000, 620}, settings);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  SingletonAccessor<zvr_audiomanager> audio;
  ASSERT_TRUE(audio->is_stream_open());
  ASSERT_NE(g_render, nullptr);
  const zvr_render& render = *g_render;
  ASSERT_EQ(render.audio_sliders.size(), static_cast<std::size_t>(audio->output_channel_count()));
  // The drag below needs a second fader to show the link.
  ASSERT_GE(render.audio_sliders.size(), 2u);
  for (const auto& slider : render.audio_sliders)
    EXPECT_TRUE(inside(slider->screen_rect, render.screen_rect))
        << slider->label << " at " << slider->screen_rect.x1 << "," << slider->screen_rect.y1 << " outside the renderer "
        << render.screen_rect.x1 << "," << render.screen_rect.y1 << " " << render.screen_rect.x2 << ","
        << render.screen_rect.y2;

  // A real drag down the first fader lowers both (they are linked).
  zvr_audioslider& first = *render.audio_sliders[0];
  const zvr_audioslider& second = *render.audio_sliders[1];
  const float before = first.getValue();
  // Fractions of the height count from the bottom, so 0.8 is near the top of the fader and 0.2
  // near its foot.
  ASSERT_TRUE(move_to(screen_point_of(first, 0.5f, 0.8f)) && frame());
  // A press leaves nothing here to wait for, hence the condition that is true at once; the frame
  // after it lets the fader see the button down before the pointer moves.
  ASSERT_TRUE(real({"mousedown", "1"}, [] { return true; }) && frame());
  const wxPoint low = screen_point_of(first, 0.5f, 0.2f);
  ASSERT_TRUE(move_to(low) && frame());
  ASSERT_TRUE(real({"mouseup", "1"}, [] { return true; }) && frame());
  EXPECT_LT(first.getValue(), before - 0.1f) << "the pointer moved the fader";
  // The link passes on the change and not the value, so the two agree here because they start at
  // the same volume.
  EXPECT_NEAR(second.getValue(), first.getValue(), 0.02f) << "the linked fader moved with it";

  // Found by its address, with the space of its label.
  ASSERT_EQ(std::system(("oscsend 127.0.0.1 " + std::to_string(port) + " '/zvr/render/Audio Channel 1' f 0.25").c_str()), 0);
  bool reached = false;
  // The message comes over the network at a time of its own, so up to 100 frames are drawn until
  // the fader is within 0.01 of 0.25.
  for (int i = 0; i < 100 && !reached; ++i) {
    ASSERT_TRUE(frame());
    reached = std::abs(first.getValue() - 0.25f) < 0.01f;
  }
  EXPECT_TRUE(reached) << "/zvr/render/Audio Channel 1 did not reach the fader: " << first.getValue();
}

}  // namespace
