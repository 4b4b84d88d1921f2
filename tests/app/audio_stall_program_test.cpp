// The program on a JACK stream whose server is held (SIGSTOP) for a few
// seconds: the sound library's stream time runs on meanwhile, steps back
// by the time held once the server goes on, and then runs slow and fast
// while it catches up. The frames go on at their rate through all of it,
// on the stopwatch while the stream's time is off, with one log line when
// the clock leaves the stream and one when it follows it again.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "app_session.h"
#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "jack_device_settings.h"
#include "jack_dummy_server.h"
#include "log_capture.h"
#include "media/audio_manager.h"
#include "test_environment.h"

namespace {

using steady = std::chrono::steady_clock;
using zvr_test::pump_until;

// Lines the log shows with that code. The clock logs on whichever thread
// read it; the toolkit hands such records on at its idle time, which the
// test's own pumping has not.
int count_lines(const zvr_test::log_capture& log, const std::string& code) {
  wxLog::FlushActive();
  int n = 0;
  for (const std::string& t : log.texts(wxLOG_Status)) n += t.find(code) != std::string::npos ? 1 : 0;
  return n;
}

class AudioStallProgram : public zvr_test::app_session_test {
 protected:
  void SetUp() override {
    zvr_test::app_session_test::SetUp();
    if (IsSkipped()) return;
    if (!zvr_test::shared_jack_server().running())
      GTEST_SKIP() << "no paced audio device: " << zvr_test::shared_jack_server().why_not();
  }
};

TEST_F(AudioStallProgram, FramesGoOnWhileTheJackServerIsHeldWithOneLogLineEachWay) {
  const zvr_test::jack_dummy_server& jack = zvr_test::shared_jack_server();
  ASSERT_TRUE(zvr_test::configure_jack_device()) << "PortAudio opens no JACK stream";
  zvr_test::log_capture log;
  zvr_test::app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }, 20000));
  {
    SingletonAccessor<zvr_audiomanager> audio;
    ASSERT_TRUE(audio->is_stream_open()) << "PortAudio opens no JACK stream";
  }
  const int32_t started = frame_counter;
  ASSERT_TRUE(pump_until([&] { return frame_counter >= started + 25; }, 20000));

  // Frames counted through the hold and until the clock follows the stream again.
  struct t_sample {
    steady::time_point at;
    int32_t frames;
  };
  std::vector<t_sample> samples;
  const auto sample = [&] {
    samples.push_back({steady::now(), frame_counter.load()});
    return false;
  };
  ASSERT_EQ(::kill(jack.pid(), SIGSTOP), 0);
  pump_until(sample, 3000);
  ASSERT_EQ(::kill(jack.pid(), SIGCONT), 0);
  const bool followed_again = pump_until(
      [&] {
        sample();
        return count_lines(log, "A004:") > 0;
      },
      30000);
  pump_until(sample, 2000);  // and on the stream's time again

  EXPECT_TRUE(followed_again) << "the clock never followed the stream again";
  EXPECT_EQ(count_lines(log, "A003:"), 1);
  EXPECT_EQ(count_lines(log, "A004:"), 1);
  // No second without frames, and the frame rate kept over the whole time.
  ASSERT_GE(samples.size(), 2u);
  double longest_s = 0.0;
  std::size_t since = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i].frames == samples[since].frames) {
      longest_s = std::max(longest_s, std::chrono::duration<double>(samples[i].at - samples[since].at).count());
    } else {
      since = i;
    }
  }
  EXPECT_LT(longest_s, 1.0) << "the frames stood still";
  const double seconds = std::chrono::duration<double>(samples.back().at - samples.front().at).count();
  const double rate = (samples.back().frames - samples.front().frames) / seconds;
  EXPECT_GT(rate, 25.0 * 0.75) << "frames per second over " << seconds << " s";
  EXPECT_LT(rate, 25.0 * 1.1) << "frames per second over " << seconds << " s";
  s.close();
}

}  // namespace
