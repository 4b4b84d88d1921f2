// The program on a JACK stream whose server is held (SIGSTOP) for a few
// seconds: the sound library's stream time runs on meanwhile, steps back
// by the time held once the server goes on, and then runs slow and fast
// while it catches up. The frames go on at their rate through all of it,
// on the stopwatch while the stream's time is off, with one log line when
// the clock leaves the stream and one when it follows it again.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_session.h"
#include "child_program.h"
#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "jack_device_settings.h"
#include "jack_dummy_server.h"
#include "log_capture.h"
#include "media/audio_manager.h"
#include "test_environment.h"
#include "widgets/status_line.h"
#include "x11_windows.h"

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

// config.xml holding the settings, for a child program's folder.
std::string settings_file(const std::vector<zvr_test::setting>& settings) {
  struct t_node {
    std::map<std::string, t_node> children;
    std::vector<std::pair<std::string, std::string>> attributes;
  };
  t_node root;
  for (const zvr_test::setting& one : settings) {
    t_node* node = &root;
    std::istringstream parts(one.section);
    for (std::string part; std::getline(parts, part, '/');)
      if (!part.empty()) node = &node->children[part];
    node->attributes.emplace_back(one.key, one.value);
  }
  std::function<std::string(const std::string&, const t_node&)> text = [&](const std::string& name,
                                                                          const t_node& node) {
    std::string out = "<" + name;
    for (const auto& [key, value] : node.attributes) out += " " + key + "=\"" + value + "\"";
    out += ">";
    for (const auto& [child_name, child] : node.children) out += text(child_name, child);
    return out + "</" + name + ">";
  };
  return "<?xml version=\"1.0\" ?>\n<ZorvanderConfiguration20>" + text("Configuration0", root) +
         "</ZorvanderConfiguration20>\n";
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

// The server killed under a running stream: the log and the status line say
// so, the frames go on on the stopwatch, and the close neither waits for the
// server nor ends in the sound library's assertion.
TEST_F(AudioStallProgram, AKilledServerIsToldOnTheLogAndTheStatusLine) {
  const zvr_test::jack_dummy_server& jack = zvr_test::shared_jack_server();
  ASSERT_TRUE(zvr_test::configure_jack_device()) << "PortAudio opens no JACK stream";
  zvr_test::log_capture log;
  std::vector<wxString> status_lines;  // outlives the session, whose panel may still write
  zvr_test::app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }, 20000));
  {
    SingletonAccessor<zvr_audiomanager> audio;
    ASSERT_TRUE(audio->is_stream_open()) << "PortAudio opens no JACK stream";
  }
  // What reaches the status line, kept: a label under the pointer takes the
  // line over as soon as the next frame shows it.
  ASSERT_TRUE(zvr_status_line_available());
  zvr_set_status_line_sink([&](const wxString& text) { status_lines.push_back(text); });
  ASSERT_EQ(::kill(jack.pid(), SIGKILL), 0);
  EXPECT_TRUE(pump_until([&] { return count_lines(log, "A005:") > 0; }, 20000)) << "the lost server is not told";
  const auto told = [&] {
    for (const wxString& text : status_lines)
      if (text.find("A005:") != wxString::npos) return true;
    return false;
  };
  EXPECT_TRUE(pump_until(told, 5000)) << "the status line does not tell the lost server";
  const int32_t before = frame_counter;
  EXPECT_TRUE(pump_until([&] { return frame_counter >= before + 25; }, 20000)) << "the frames stopped";
  const auto closing = steady::now();
  s.close();
  EXPECT_LT(std::chrono::duration<double>(steady::now() - closing).count(), 10.0);
}

// The program as a child on the JACK device, its server held by a signal:
// Ctrl+Q's Yes ends the process (nothing waits for the server), and the
// run's settings, the JACK device among them, are saved.
TEST_F(AudioStallProgram, TheQuitWithTheServerHeldEndsTheProcessAndSavesTheSettings) {
  ZVR_REQUIRE_DISPLAY();
  const zvr_test::jack_dummy_server& jack = zvr_test::shared_jack_server();
  const std::vector<zvr_test::setting> device = zvr_test::jack_device_settings();
  ASSERT_FALSE(device.empty()) << "PortAudio lists no JACK device";
  const std::string folder = zvr_test::make_program_folder("audio_held_quit");
  std::ofstream(folder + "resources/config/config.xml", std::ios::binary) << settings_file(device);
  zvr_test::child_program program(folder, "zorvander", {"JACK_DEFAULT_SERVER", "JACK_NO_START_SERVER=1"});
  ASSERT_TRUE(program.wait_for_windows(45000)) << zvr_test::read_file(folder + "output.txt");
  ASSERT_EQ(::kill(jack.pid(), SIGSTOP), 0);
  const bool asked = program.close_confirmed();
  int status = -2;
  const bool ended = asked && program.wait_exit(30000, status);
  ::kill(jack.pid(), SIGCONT);
  ASSERT_TRUE(asked) << "no close request";
  EXPECT_TRUE(ended) << "the process waits for the held server";
  if (!ended) program.kill_now();
  EXPECT_EQ(status, 0);
  const std::string saved = zvr_test::read_file(folder + "resources/config/config.xml");
  EXPECT_NE(saved.find("runcount=\"1\""), std::string::npos) << "the run's settings were not saved:\n" << saved;
  for (const zvr_test::setting& one : device) {
    if (std::string(one.key) == "devicename_indexed") {
      EXPECT_NE(saved.find(one.value), std::string::npos) << "the JACK device was forgotten:\n" << saved;
    }
  }
}

}  // namespace
