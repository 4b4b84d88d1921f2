/*
 * Checks how a value ramp moves from a start value to its end in each mode. A ramp is armed by
 * set(), which is given its start time, and then read by evaluate(), which takes the present time
 * from the global frame clock. Each test therefore moves that clock before it evaluates, and a
 * guard puts it back to 0 at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/process_state.h"
#include "widgets/value_ramp.h"

namespace {

// Works through its destructor, so the clock is also reset when a failed ASSERT leaves the test
// early.
struct frame_clock_reset {
  ~frame_clock_reset() { set_frame_time(0.0); }
};

// Sets at `now` with the start value, then evaluates at each of `times`.
std::vector<double> run(t_value_ramp& ramp, int32_t mode, double now, double start, double input, double duration,
                        double delta, const std::vector<double>& times) {
  set_frame_time(now);
  ramp.set(mode, now, start, input, duration, delta);
  std::vector<double> out;
  for (double t : times) {
    set_frame_time(t);
    out.push_back(ramp.evaluate());
  }
  return out;
}

TEST(ValueRamp, ModesAgainstTheirValuesWhileRunningAndAtTheEnd) {
  frame_clock_reset reset;
  struct {
    int32_t mode;
    // Times are in milliseconds and ramps start at 1000. In mode 6, 0.9 with a step of 0.5 is 0.95
    // after a tenth of the duration and would be 1.15 at half, so it stops at 1. In mode 7, 0.8
    // reaches 1.05 at half and wraps to 0.05.
    double start, input, duration, delta;
    std::vector<double> times, expected;
    const char* why;
  } cases[] = {
      {3, 0.2, 0.6, 0.0, 0.8, {1000}, {0.8}, "no duration: the target on the first evaluation"},
      {2, 0.9, 0.25, 0.0, 0.0, {1000}, {0.75}, "opposite value"},
      {1, 0.9, 0.25, 1000, 0.0, {1500, 2000}, {0.9, 0.25}, "held until the end, then the input"},
      {6, 0.9, 0.0, 1000, 0.5, {1100, 1500, 2000}, {0.95, 1.0, 1.0}, "go for and stop holds at 1"},
      {6, 0.3, 0.0, 1000, -0.5, {1500, 2000}, {0.05, 0.0}, "a negative step stops at 0"},
      {7, 0.8, 0.0, 1000, 0.5, {1200, 1500, 2000}, {0.9, 0.05, 0.3}, "loop wraps through 1"},
      {7, 0.2, 0.0, 1000, -0.5, {2000}, {0.7}, "and through 0 downward"},
      {4, 0.5, 0.0, 1000, 0.7, {1500, 2000}, {0.0, 0.7}, "reserved 4"},
      {5, 0.5, 0.0, 1000, 0.7, {1500, 2000}, {0.0, 0.7}, "reserved 5"},
      {11, 0.5, 0.6, 1000, 0.0, {1500, 2000}, {0.0, 0.6}, "11 yields 0 before its end"},
      {12, 0.5, 0.6, 1000, 0.3, {1500, 2000}, {0.0, 0.3}, "so does 12"},
      {13, 0.5, 0.6, 1000, 0.3, {1500}, {0.0}, "and 13"},
      {0, 0.4, 0.6, 1000, 0.3, {2000}, {0.4}, "do nothing ends on the start value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    t_value_ramp ramp;
    const std::vector<double> got = run(ramp, c.mode, 1000, c.start, c.input, c.duration, c.delta, c.times);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-9) << "at " << c.times[i];
    // A row whose last time lies before the end, such as mode 13 at 1500 of 2000, must still have
    // its mode.
    EXPECT_EQ(ramp.mode, c.times.back() >= 1000 + c.duration ? 0 : c.mode) << "inactive once evaluated at its end";
  }
}

TEST(ValueRamp, BounceContinuesItsSeriesWhileStepAndTimeStayTheSame) {
  frame_clock_reset reset;
  t_value_ramp ramp;
  // Three sets with delta 0.6: one zig-zag from the series base 0.1.
  const double ends[] = {0.7, 0.7, 0.1};  // 0.7, 1.3 reflected, 1.9 reflected
  double value = 0.1;
  for (int i = 0; i < 3; ++i) {
    const double now = 1000.0 * (i + 1);
    // The second and third sets start from 0.7, yet the target is still counted from the base: 0.1
    // + 2 * 0.6 is 1.3, reflected at 1 to 0.7, and 1.9 becomes 0.1.
    ramp.set(8, now, value, 1.0, 500, 0.6);
    EXPECT_EQ(ramp.repeat_count, i + 1);
    EXPECT_DOUBLE_EQ(ramp.series_base, 0.1);
    set_frame_time(now + 500);
    value = ramp.evaluate();
    EXPECT_NEAR(value, ends[i], 1e-9) << "set " << i + 1;
  }
  // Another step starts a new series at the current value.
  ramp.set(8, 5000, 0.35, 1.0, 500, 0.2);
  // The duration is unchanged, so the new step alone restarts the series: 0.35 + 0.2 is 0.55.
  EXPECT_EQ(ramp.repeat_count, 1);
  EXPECT_DOUBLE_EQ(ramp.series_base, 0.35);
  EXPECT_NEAR(ramp.target, 0.55, 1e-9);
}

TEST(ValueRamp, RandomAndJitterStayInTheirRanges) {
  frame_clock_reset reset;
  t_value_ramp random;
  t_value_ramp jitter;
  set_frame_time(0);
  random.set(10, 0, 0.5, 0.4, 1000, 0.0);
  jitter.set(9, 0, 0.0, 0.0, 1000, 1.0);
  // The last sample is at 995, so every reading falls before the end, where the exact end values
  // take over.
  for (int t = 1; t < 1000; t += 7) {
    set_frame_time(t);
    const double r = random.evaluate();
    EXPECT_GE(r, 0.0);
    EXPECT_LE(r, 1.0);
    // Takes off the straight line from 0 to 1, which leaves the jitter alone.
    const double j = jitter.evaluate() - t / 1000.0;
    EXPECT_GE(j, 0.0);
    EXPECT_LE(j, 0.1 + 1e-12);
  }
  set_frame_time(1000);
  EXPECT_DOUBLE_EQ(random.evaluate(), 0.4) << "then the input value";
  EXPECT_DOUBLE_EQ(jitter.evaluate(), 1.0);
}

TEST(ValueRamp, AClockThatWentBackNeverYieldsANumberOutOfNothing) {
  frame_clock_reset reset;
  t_value_ramp ramp;
  ramp.set(3, 1000, 0.2, 0.0, 0.0, 0.8);
  set_frame_time(900);  // before the ramp's own start, with no duration
  // Elapsed time is -100 over a duration of 0, so a plain quotient would be infinite; the target
  // is expected instead.
  EXPECT_DOUBLE_EQ(ramp.evaluate(), 0.8);
}

}  // namespace
