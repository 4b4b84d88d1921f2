// The running program while every frame takes longer than its period (a
// frame rate of 250 a second that this machine's GL cannot draw, all of the
// program's threads on one processor as on a machine busy with other work):
// the frames run one after another, and a real click and a real key still
// act within a frame or two, not when the frames let up.
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "app/frame_clock.h"
#include "controls/transform_set.h"
#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/zvr_clock.h"
#include "real_main_window.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Every thread of this process on the processor the test runs on now; the
// processors it had come back at the end.
class one_processor {
 public:
  one_processor() {
    CPU_ZERO(&before_);
    if (sched_getaffinity(0, sizeof(before_), &before_) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    const int cpu = sched_getcpu();
    CPU_SET(cpu < 0 ? 0 : cpu, &one);
    apply(one);
    pinned_ = true;
  }
  ~one_processor() {
    if (pinned_) apply(before_);
  }
  one_processor(const one_processor&) = delete;
  one_processor& operator=(const one_processor&) = delete;

 private:
  static void apply(const cpu_set_t& set) {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
      const pid_t tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
      sched_setaffinity(tid, sizeof(set), &set);
    }
  }
  cpu_set_t before_;
  bool pinned_ = false;
};

class RealInputUnderLoad : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    open_main_window({1000, 400, 900, 600}, {{"/performance/", "framerate", "250"}});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    ASSERT_NE(zvr_trackmanager::instance, nullptr);
  }
  void TearDown() override {
    stop_frames();
    real_main_window_test::TearDown();
  }
  // The frames stop (frame rate 0): what the loop had queued drains.
  static void stop_frames() {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int("/performance/", "framerate", 0);
  }
  // The program's main loop, until pred holds or the time is up: the
  // toolkit's events one dispatch at a time, and when none waits, the idle
  // time, in which the queued events (the frame ticks) are handled and then
  // the idle event is sent. A loop that never returns from them (the
  // frames hold it) is ended by stopping the frames.
  static bool run_loop_until(const std::function<bool()>& pred, int timeout_ms) {
    std::atomic<bool> done{false};
    std::thread watchdog([&done, timeout_ms] {
      const auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
      while (!done && clock_type::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (!done) stop_frames();
    });
    const auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    bool ok = false;
    while (true) {
      if (pred()) {
        ok = true;
        break;
      }
      if (clock_type::now() >= end) break;
      wxEventLoopBase* loop = wxEventLoopBase::GetActive();
      if (loop && loop->Pending()) {
        loop->Dispatch();
      } else if (wxTheApp) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    done = true;
    watchdog.join();
    return ok;
  }
  // The real input of `args` from another thread while the loop runs; the
  // frame counter when it was on the display and when pred first held.
  struct timing {
    bool acted = false;
    int32_t sent_at = 0, acted_at = 0;
  };
  timing while_running(const std::vector<std::string>& args, const std::function<bool()>& pred) {
    std::atomic<bool> sent{false};
    std::atomic<int32_t> sent_at{0};
    std::thread sender([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the frames are going by then
      zvr_test::xdotool(args);
      sent_at = frame_counter.load();
      sent = true;
    });
    timing t;
    t.acted = run_loop_until([&] { return sent && pred(); }, 10000);
    t.acted_at = frame_counter.load();
    sender.join();
    t.sent_at = sent_at;
    return t;
  }
};

TEST_F(RealInputUnderLoad, AClickAndAKeyActWithinTwoFramesWhileEveryFrameOverrunsItsPeriod) {
  zvr_track& first = *zvr_trackmanager::instance->tracks.at(0);
  ASSERT_TRUE(first.crossfade_on());
  const wxPoint button = screen_point_of(first.crossfade_button, 0.5f);
  ASSERT_TRUE(move_to(button));
  const one_processor pinned;
  zvr_clock::release();  // the frames follow the real clock from here

  // The frames overrun: far fewer than 250 go by in a second.
  const int32_t start = frame_counter;
  const auto began = clock_type::now();
  run_loop_until([&] { return clock_type::now() - began > std::chrono::seconds(1); }, 3000);
  const int32_t drawn = frame_counter - start;
  ASSERT_GT(drawn, 5) << "the frames do not run";
  ASSERT_LT(drawn, 200) << "the frames keep their period: no load to test under";

  const timing click = while_running({"click", "1"}, [&] { return !first.crossfade_on(); });
  EXPECT_TRUE(click.acted) << "the click never acted while the frames ran";
  EXPECT_LE(click.acted_at - click.sent_at, 2) << "frames drawn before the click acted";

  transformset_linking_enabled = false;  // every key down sets it
  const timing key = while_running({"windowfocus", std::to_string(main_window()), "key", "a"},
                                   [] { return transformset_linking_enabled; });
  EXPECT_TRUE(key.acted) << "the key never acted while the frames ran";
  EXPECT_LE(key.acted_at - key.sent_at, 2) << "frames drawn before the key acted";
}

}  // namespace
