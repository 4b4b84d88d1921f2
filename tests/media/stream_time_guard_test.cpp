// The guard on an audio stream's time, driven by readings every 5 ms of a
// stopwatch against stream times that stall, jump and step back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "media/stream_time_guard.h"

namespace {

using change = zvr_stream_time_guard::change;

struct t_guard_case {
  std::string name;
  std::function<double(double wall_ms)> stream_ms;
  // Stopwatch times at which the clock leaves the stream and goes back to it.
  std::vector<double> left_at, back_at;
};

constexpr double k_step_ms = 5.0;
constexpr double k_end_ms = 8000.0;
constexpr double k_wrap_ms = 4294967296.0 / 48.0;  // 2^32 samples at 48 kHz

const std::vector<t_guard_case>& guard_cases() {
  static const std::vector<t_guard_case> cases = {
      {"steady", [](double w) { return 7000.0 + w; }, {}, {}},
      {"jitter of a few ms and a drift of 100 ppm",
       [](double w) { return w * 1.0001 + 3.0 * std::sin(w * 0.37); }, {}, {}},
      {"a small step back is held, not left", [](double w) { return w < 1000.0 ? w : w - 40.0; }, {}, {}},
      {"stall for 3 s, then on at pace", [](double w) { return w < 1000.0 ? w : w < 4000.0 ? 1000.0 : w - 3000.0; },
       {1080.0}, {5000.0}},
      {"jump of 2^32 samples ahead", [](double w) { return w < 1000.0 ? w : w + k_wrap_ms; }, {1000.0}, {2000.0}},
      {"step back by 2.3 s, half pace for 2 s, then at pace",
       [](double w) { return w < 1000.0 ? w : w < 3000.0 ? w - 2300.0 - 0.5 * (w - 1000.0) : w - 3300.0; },
       {1000.0}, {4000.0}},
      {"runs a third fast", [](double w) { return w < 1000.0 ? w : 1000.0 + (w - 1000.0) * 4.0 / 3.0; }, {1480.0}, {}},
      {"stalls twice, each left and taken back once",
       [](double w) {
         if (w < 1000.0) return w;
         if (w < 2000.0) return 1000.0;
         if (w < 4000.0) return w - 1000.0;
         if (w < 5000.0) return 3000.0;
         return w - 2000.0;
       },
       {1080.0, 4080.0}, {3000.0, 6000.0}},
  };
  return cases;
}

TEST(StreamTimeGuard, LeavesAStalledOrJumpingStreamForTheStopwatchAndTakesItBackOnceItKeepsPace) {
  const zvr_stream_time_guard::limits limits = zvr_stream_time_guard::limits_for_period(40.0);
  EXPECT_DOUBLE_EQ(limits.stall_ms, 80.0);
  EXPECT_DOUBLE_EQ(limits.jump_ms, 160.0);
  for (const t_guard_case& c : guard_cases()) {
    SCOPED_TRACE(c.name);
    zvr_stream_time_guard guard;
    guard.begin(100.0, c.stream_ms(0.0), 0.0);
    std::vector<double> left, back;
    double previous = 100.0;
    double back_clock = 0.0, back_stream = 0.0, left_clock = 0.0;
    double w = 0.0;
    for (w = k_step_ms; w <= k_end_ms; w += k_step_ms) {
      change changed = change::none;
      const double s = c.stream_ms(w);
      const double clock = guard.read(s, w, limits, changed);
      if (changed == change::left_stream) {
        left.push_back(w);
        left_clock = clock;
      }
      if (changed == change::back_on_stream) {
        back.push_back(w);
        back_clock = clock;
        back_stream = s;
      }
      // Monotone, and never faster than the stopwatch by more than the
      // stream's own wander: no jump either way.
      ASSERT_GE(clock, previous) << "at " << w;
      ASSERT_LE(clock - previous, k_step_ms * 1.5 + 3.0) << "at " << w;
      previous = clock;
    }
    w -= k_step_ms;
    ASSERT_EQ(left.size(), c.left_at.size());
    ASSERT_EQ(back.size(), c.back_at.size());
    for (std::size_t i = 0; i < left.size(); ++i) EXPECT_NEAR(left[i], c.left_at[i], 2 * k_step_ms);
    for (std::size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], c.back_at[i], 60.0);
    if (!c.back_at.empty()) {
      // Back on the stream: its time again, counted from the reading of the return.
      EXPECT_TRUE(guard.following_stream());
      EXPECT_NEAR(previous - back_clock, c.stream_ms(w) - back_stream, 1e-6);
    } else if (!c.left_at.empty()) {
      // Off the stream for good: the stopwatch's time since it left.
      EXPECT_FALSE(guard.following_stream());
      EXPECT_NEAR(previous - left_clock, w - left.back(), 1e-6);
    } else {
      EXPECT_TRUE(guard.following_stream());
      EXPECT_NEAR(previous - 100.0, c.stream_ms(w) - c.stream_ms(0.0), 40.0 + 1e-6);
    }
  }
}

TEST(StreamTimeGuard, LimitsFollowTheFramePeriodAboveTheirFloors) {
  const auto at60 = zvr_stream_time_guard::limits_for_period(1000.0 / 60.0);
  EXPECT_DOUBLE_EQ(at60.stall_ms, 50.0);
  EXPECT_DOUBLE_EQ(at60.jump_ms, 100.0);
  const auto at10 = zvr_stream_time_guard::limits_for_period(100.0);
  EXPECT_DOUBLE_EQ(at10.stall_ms, 200.0);
  EXPECT_DOUBLE_EQ(at10.jump_ms, 400.0);
}

}  // namespace
