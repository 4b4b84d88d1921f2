/*
 * Checks the sun part of the timer device at two levels. The first two tests call the plain
 * functions: sun_times_ut gives rise and set in UT hours, within_day handles the wrap at midnight.
 * The fixture tests then ask is_daytime about local minutes, so the configured latitude, the
 * trigger offset and the present time zone all take part.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "io/io_timer_sun.h"
#include "timer_test_support.h"

using namespace zvr_iotest;

namespace {

// The hours are decimal: 2.7135 is 02:42.8 UT and 19.5472 is 19:32.8, the figures the local-time
// tests below build on.
TEST(TimerSun, RiseAndSetOfTheWorkedExamples) {
  const t_sun_times june = sun_times_ut(2026, 6, 21, 52.5, 13.5);
  ASSERT_EQ(june.kind, t_sun_times::rises_and_sets);
  EXPECT_NEAR(june.rise_ut, 2.7135, 5e-5);
  EXPECT_NEAR(june.set_ut, 19.5472, 5e-5);
  EXPECT_EQ(sun_times_ut(2026, 6, 21, 80.0, 13.5).kind, t_sun_times::stays_above);
  EXPECT_EQ(sun_times_ut(2026, 12, 21, 80.0, 13.5).kind, t_sun_times::stays_below);
}

TEST(TimerSun, DaySpanWrapsAtMidnight) {
  struct {
    // All four are hours. A set of 33.5 is 09:30 the next day, so 0.5 counts as 24.5 and lies
    // inside. Widening by 0.5 moves a rise at 6 to 5.5; 50 minutes would move it to about 5.17 and
    // wrongly let 5.4 in.
    double now, rise, set, widen;
    bool day;
    const char* why;
  } cases[] = {
      {12.0, 6.0, 18.0, 0.0, true, "noon"},
      {6.0, 6.0, 18.0, 0.0, true, "rise itself"},
      {18.01, 6.0, 18.0, 0.0, false, "after set"},
      {5.6, 6.0, 18.0, 0.5, true, "widened by half an hour, not by 50 minutes"},
      {5.4, 6.0, 18.0, 0.5, false, "before the widened rise"},
      {0.5, 16.7, 33.5, 0.0, true, "set after midnight"},
      {9.6, 16.7, 33.5, 0.0, false, "after a set past midnight"},
      {23.0, -1.0, 10.0, 0.0, true, "rise before midnight"},
      {3.0, 6.0, 18.0, 7.0, true, "widened past a whole day"},
      {12.0, 6.0, 18.0, -7.0, false, "narrowed to nothing"},
  };
  for (const auto& c : cases) EXPECT_EQ(within_day(c.now, c.rise, c.set, c.widen), c.day) << c.why;
}

class TimerDaytime : public timer_fixture {
 protected:
  bool day(int y, int mo, int d, int h, int mi) {
    return zvr_iotimer::is_daytime(datetime_of(local_ms(y, mo, d, h, mi)));
  }
  // The first minute of the day in [from, to) (minutes of the day) whose state is `state`; -1 when none.
  int first_minute(int y, int mo, int d, int from, int to, bool state) {
    for (int m = from; m < to; ++m)
      if (day(y, mo, d, m / 60, m % 60) == state) return m;
    return -1;
  }
};

int hm(int h, int m) { return h * 60 + m; }

TEST_F(TimerDaytime, TurnsAtTheWorkedExamplesInBerlin) {
  struct {
    const char* latitude;
    int offset;
    int month, day;
    int true_at, false_at;
    const char* why;
  } cases[] = {
      {"52.5", 0, 6, 21, hm(4, 43), hm(21, 33), "summer, UTC+2"},
      {"52.5", 0, 12, 21, hm(8, 15), hm(15, 54), "winter, UTC+1"},
      // 30 minutes each side of 08:14.3 and 15:53.8.
      {"52.5", 30, 12, 21, hm(7, 45), hm(16, 24), "trigger offset 30 minutes"},
      {"x", 0, 6, 21, hm(4, 43), hm(21, 33), "a latitude that is no number counts as 52.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Each row writes both settings, so the 30 minutes of one row cannot leak into the next.
    cfg->set_string("/windows/misc/", "latitude", c.latitude);
    cfg->set_int("/windows/misc/", "suntimes_trigger_offset", c.offset);
    // The summer rise at 02:42.8 UT is 04:42.8 in Berlin, so 04:43 is the first whole minute of
    // day.
    EXPECT_EQ(first_minute(2026, c.month, c.day, 0, 24 * 60, true), c.true_at);
    // Starts at true_at because the minutes before the rise are night too.
    EXPECT_EQ(first_minute(2026, c.month, c.day, c.true_at, 24 * 60, false), c.false_at);
  }
}

TEST_F(TimerDaytime, PolarDayAndNightAreConstant) {
  cfg->set_string("/windows/misc/", "latitude", "80");
  EXPECT_EQ(first_minute(2026, 6, 21, 0, 24 * 60, false), -1);
  EXPECT_EQ(first_minute(2026, 12, 21, 0, 24 * 60, true), -1);
}

TEST_F(TimerDaytime, ZoneOffsetsKeepTheirMinutesAndTheDayWrapsAtMidnight) {
  {
    // UTC+5:30: rise 02:42.8 UT is 08:12.8 local; the set at 19:32.8 UT is 01:02.8 after midnight.
    zone_scope india("Asia/Kolkata");
    // Midnight falls in the tail of the day, so this scan meets the night first and the rise after
    // it.
    EXPECT_EQ(first_minute(2026, 6, 21, 0, 24 * 60, false), hm(1, 3));
    EXPECT_EQ(first_minute(2026, 6, 21, hm(1, 3), 24 * 60, true), hm(8, 13));
  }
  {
    // UTC+14: the Berlin day runs 16:42.8 to 09:32.8 the next morning.
    zone_scope line_islands("Pacific/Kiritimati");
    EXPECT_TRUE(day(2026, 6, 21, 0, 30));
    EXPECT_TRUE(day(2026, 6, 21, 9, 32));
    EXPECT_FALSE(day(2026, 6, 21, 9, 33));
    EXPECT_FALSE(day(2026, 6, 21, 16, 42));
    EXPECT_TRUE(day(2026, 6, 21, 16, 43));
  }
}

}  // namespace
