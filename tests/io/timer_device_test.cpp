/*
 * Drives the timer device frame by frame over a clock the tests set, and checks which events come
 * out. A test maps the events it wants, crosses a boundary with cross() or goes on from the last
 * frame with step() and step_to(), then compares the set of events that fired. Time warps take
 * speed, length and start from the stored dialog settings, so these are written before
 * start_warp(). The clock, the day state, the once-a-day mark and the warp state are static
 * members of zvr_iotimer, so they carry over from one case to the next inside a test.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "log_capture.h"
#include "io/time_warp_commands.h"
#include "timer_test_support.h"

using namespace zvr_iotest;

namespace {

using events = std::set<int32_t>;

// Calendar events only: the day state is left out of these comparisons.
events calendar(const events& fired) {
  // The century is event 7, the highest calendar number, so the cut drops sunrise, sunset, warp
  // start and system start. Daily is 3, inside that range, and has to be taken out by itself
  // because it depends on the trigger time: {0, 3, 7, 10} becomes {0, 7}.
  events out;
  for (int32_t e : fired)
    if (e <= timer_century && e != timer_daily) out.insert(e);
  return out;
}

class TimerDevice : public timer_fixture {
 protected:
  // Speed and count are stored as text, which lets a test store something that is no number and
  // see start_warp() refuse it.
  void warp_settings(const char* speed, const char* count, int steptype) {
    cfg->set_string("/io/dialog_timewarp", "warpspeed", speed);
    cfg->set_string("/io/dialog_timewarp", "stepcount", count);
    cfg->set_int("/io/dialog_timewarp", "steptype", steptype);
  }
  // A "Date" start: the day of day_ms at the clock time text.
  void start_at(int64_t day_ms, const char* time) {
    cfg->set_int("/io/dialog_timewarp", "starttimetype", 1);
    // The setting holds seconds since 1970 as text, not milliseconds. A date past 2038 needs the
    // 64-bit format, as its seconds no longer fit in 32 bits.
    const wxString seconds = wxString::Format("%lld", static_cast<long long>(day_ms / 1000));
    cfg->set_string("/io/dialog_timewarp", "startdate", seconds);
    cfg->set_string("/io/dialog_timewarp", "starttime", time);
  }
};

TEST_F(TimerDevice, NamesKeyTextsAndParsing) {
  const wxArrayString names = timer->named_keys();
  const std::vector<wxString> expected = {"century", "daily",        "hourly",     "minutely", "monthly", "secondly",
                                          "sunrise", "sunset",       "system start", "warp start", "weekly", "yearly"};
  // Ends the test on a wrong size, so the loop below cannot index past the end of names.
  ASSERT_EQ(names.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(names[i], expected[i]);
  EXPECT_EQ(timer->get_name(), "Timer");
  EXPECT_EQ(timer->device_tag(), 6);

  // The text depends on keyB alone: 7/3 and 0/3 are both "daily", and -33/10 still has a name.
  // Valid numbers run from 0 to 11; anything outside gives "---".
  struct {
    int32_t keyA, keyB;
    const char* text;
  } texts[] = {{0, 3, "daily"}, {7, 3, "daily"}, {0, 12, "---"}, {0, -1, "---"}, {-33, -33, "---"},
               {-33, 10, "warp start"}, {0, 11, "system start"}};
  for (const auto& c : texts) EXPECT_EQ(timer->key_text(c.keyA, c.keyB), c.text) << c.keyA << "/" << c.keyB;

  // Names must match exactly, so another letter case, a trailing space or an empty text is no
  // event and sets both keys to -33.
  struct {
    const char* text;
    int32_t keyA, keyB;
  } parsed[] = {{"daily", 0, 3}, {"warp start", 0, 10}, {"Daily", -33, -33}, {"", -33, -33}, {"daily ", -33, -33}};
  for (const auto& c : parsed) {
    // Starting from 1, a value that is no expected result, shows that the parser writes both keys
    // even when it finds no name.
    int32_t a = 1, b = 1;
    timer->parse_key_text(c.text, a, b);
    EXPECT_EQ(a, c.keyA) << c.text;
    EXPECT_EQ(b, c.keyB) << c.text;
  }
}

TEST_F(TimerDevice, PostsEachCalendarBoundaryItsFieldCrosses) {
  // An event fires when its own field of the date differs between two frames, not when that much
  // time has passed. From 12:00:00 to 13:00:00 the second and minute fields are equal, so only the
  // hourly event fires. Weeks are ISO weeks, which begin on Monday and can run across New Year.
  map_all();
  cfg->set_string("/windows/misc/", "timer_daily_triggertime", "25:00");
  struct {
    int64_t from, to;
    events expected;
    const char* why;
  } cases[] = {
      {local_ms(2026, 6, 21, 12, 0, 0), local_ms(2026, 6, 21, 12, 0, 0) + 900, {}, "same second"},
      {local_ms(2026, 6, 21, 12, 0, 0), local_ms(2026, 6, 21, 12, 0, 1), {0}, "a second"},
      {local_ms(2026, 6, 21, 12, 0, 59), local_ms(2026, 6, 21, 12, 1, 0), {0, 1}, "a minute"},
      {local_ms(2026, 6, 21, 12, 59, 59), local_ms(2026, 6, 21, 13, 0, 0), {0, 1, 2}, "an hour"},
      {local_ms(2026, 6, 21, 12, 0, 0), local_ms(2026, 6, 21, 13, 0, 0), {2}, "a jump of exactly one hour"},
      {local_ms(2026, 12, 27, 23, 59, 59), local_ms(2026, 12, 28), {0, 1, 2, 4}, "Sunday to Monday: week 52 to 53"},
      {local_ms(2026, 1, 31, 23, 59, 59), local_ms(2026, 2, 1), {0, 1, 2, 5}, "Saturday to Sunday: same week"},
      {local_ms(2030, 12, 31, 23, 59, 59), local_ms(2031, 1, 1), {0, 1, 2, 5, 6}, "same ISO week and century"},
      {local_ms(2099, 12, 31, 23, 59, 59), local_ms(2100, 1, 1), {0, 1, 2, 5, 6, 7}, "after 2038: a new century"},
  };
  for (const auto& c : cases) EXPECT_EQ(calendar(cross(c.from, c.to)), c.expected) << c.why;
}

TEST_F(TimerDevice, EventsReachOnlyMappedPairsWithValueZeroModeFix) {
  map_events({timer_minutely});
  // This step changes the second, the minute and the hour, yet only the minutely event may come
  // out, as it is the only one mapped.
  EXPECT_EQ(cross(local_ms(2026, 6, 21, 12, 59, 59), local_ms(2026, 6, 21, 13, 0, 0)), events{timer_minutely});
  ASSERT_EQ(timer->events.size(), 1u);
  EXPECT_EQ(timer->events[0].value, 0.0f);
  EXPECT_EQ(timer->events[0].mode, io_mode_fix);
  EXPECT_EQ(timer->events[0].device_tag, io_tag_timer);
  // Unmapped pairs never reach a queue.
  for (int32_t e = 0; e < 12; ++e) {
    if (e == timer_minutely) continue;
    EXPECT_EQ(timer->find_entry(0, e), nullptr) << e;
  }
}

TEST_F(TimerDevice, DailyTriggerComparesTheTimeOfDayAsOneValue) {
  // Hour and minute count together as one time of day. At 13:10 a 12:30 trigger is due although
  // minute 10 is below 30; comparing the two fields separately would miss it. A trigger text
  // without a colon, or with an hour or minute that does not exist, never fires in these cases.
  map_all();
  struct {
    const char* trigger;
    int64_t from, to;
    bool fires;
    const char* why;
  } cases[] = {
      {"12:30", local_ms(2026, 6, 21, 12, 29, 58), local_ms(2026, 6, 21, 12, 29, 59), false, "before"},
      {"12:30", local_ms(2026, 6, 21, 12, 29, 59), local_ms(2026, 6, 21, 12, 30, 0), true, "reached"},
      {"12:30", local_ms(2026, 6, 21, 13, 9, 59), local_ms(2026, 6, 21, 13, 10, 0), true, "first met at 13:10"},
      {"12:30", local_ms(2026, 6, 21, 23, 44, 59), local_ms(2026, 6, 21, 23, 45, 0), true, "first met at 23:45"},
      {"25:00", local_ms(2026, 6, 21, 23, 58, 59), local_ms(2026, 6, 21, 23, 59, 0), false, "no such hour"},
      {"1230", local_ms(2026, 6, 21, 13, 9, 59), local_ms(2026, 6, 21, 13, 10, 0), false, "no colon"},
      {"12:xx", local_ms(2026, 6, 21, 13, 9, 59), local_ms(2026, 6, 21, 13, 10, 0), false, "no minute"},
      {"12:75", local_ms(2026, 6, 21, 13, 9, 59), local_ms(2026, 6, 21, 13, 20, 0), false, "no such minute"},
      {"00:00", local_ms(2026, 6, 21, 23, 59, 59), local_ms(2026, 6, 22), true, "midnight re-arms and fires"},
  };
  for (const auto& c : cases) {
    cfg->set_string("/windows/misc/", "timer_daily_triggertime", c.trigger);
    // The mark is static, so a case that fired would keep the following ones quiet if it were not
    // cleared here.
    zvr_iotimer::daily_done = false;
    EXPECT_EQ(cross(c.from, c.to).count(timer_daily), c.fires ? 1u : 0u) << c.trigger << ": " << c.why;
  }

  // Once a day: later frames of the day stay quiet until midnight re-arms it.
  cfg->set_string("/windows/misc/", "timer_daily_triggertime", "12:30");
  zvr_iotimer::daily_done = false;
  EXPECT_EQ(cross(local_ms(2026, 6, 21, 12, 29, 59), local_ms(2026, 6, 21, 12, 30, 0)).count(timer_daily), 1u);
  // Four frames in a row on one clock: 12:30 fires, 12:31 is quiet because the day is done,
  // midnight clears the mark but is still before 12:30, and 12:30 of the next day fires again.
  EXPECT_EQ(step_to(local_ms(2026, 6, 21, 12, 31, 0)).count(timer_daily), 0u);
  EXPECT_EQ(step_to(local_ms(2026, 6, 22, 0, 0, 0)).count(timer_daily), 0u);
  EXPECT_EQ(step_to(local_ms(2026, 6, 22, 12, 30, 0)).count(timer_daily), 1u);
}

TEST_F(TimerDevice, AnUnmappedDailyStillMarksTheDayDone) {
  map_events({timer_minutely});
  cfg->set_string("/windows/misc/", "timer_daily_triggertime", "12:30");
  // Nothing is posted here, as daily is not mapped, but the trigger time has passed and the day is
  // marked done. Mapping daily at 12:32 therefore does not bring a late event; the next one comes
  // at 12:30 the day after.
  cross(local_ms(2026, 6, 21, 12, 30, 59), local_ms(2026, 6, 21, 12, 31, 0));
  EXPECT_TRUE(zvr_iotimer::daily_done);
  map_events({timer_minutely, timer_daily});
  EXPECT_EQ(step_to(local_ms(2026, 6, 21, 12, 32, 0)).count(timer_daily), 0u);
  step_to(local_ms(2026, 6, 22, 0, 0, 0));
  EXPECT_EQ(step_to(local_ms(2026, 6, 22, 12, 30, 0)).count(timer_daily), 1u);
}

TEST_F(TimerDevice, SunriseAndSunsetFollowTheDayState) {
  map_all();
  EXPECT_EQ(cross(local_ms(2026, 6, 21, 4, 42, 59), local_ms(2026, 6, 21, 4, 43, 0)).count(timer_sunrise), 0u);
  // cross() set the day state for its target; start from the night before instead.
  zvr_iotimer::clock = datetime_of(local_ms(2026, 6, 21, 4, 42, 59));
  // The two events come from a change of day_state between frames. Both the clock and the state
  // have to be put back to night, or the step to 04:43 finds day already set and posts nothing.
  zvr_iotimer::day_state = false;
  events fired = step_to(local_ms(2026, 6, 21, 4, 43, 0));
  EXPECT_EQ(fired.count(timer_sunrise), 1u);
  EXPECT_EQ(fired.count(timer_sunset), 0u);
  fired = step_to(local_ms(2026, 6, 21, 21, 33, 0));
  EXPECT_EQ(fired.count(timer_sunset), 1u);
  EXPECT_FALSE(zvr_iotimer::day_state);
  // Where the Sun does not set, a whole day posts neither.
  cfg->set_string("/windows/misc/", "latitude", "80");
  // At 80 degrees north the Sun stays up all day on 21 June. Starting from day, the state has no
  // reason to change at any of the 24 hours.
  zvr_iotimer::day_state = true;
  for (int h = 0; h < 24; ++h) {
    fired = step_to(local_ms(2026, 6, 21, h, 30, 0));
    EXPECT_EQ(fired.count(timer_sunrise) + fired.count(timer_sunset), 0u) << h;
  }
}

TEST_F(TimerDevice, WarpAtSpeed1500PostsMinutelyEveryFrameAndNeverSecondly) {
  map_all();
  // A frame lasts 40 ms, so speed 1500 moves the clock by 40 * 1500 = 60000 ms, exactly one
  // minute. The second field stays at 0 and secondly never fires, while the minute changes in
  // every frame.
  warp_settings("1500", "100000", warp_steps_events);
  ASSERT_TRUE(zvr_iotimer::start_warp());
  const int64_t start = local_ms(2026, 6, 21, 10, 0, 0);
  for (int n = 1; n <= 150; ++n) {
    const events fired = step();
    ASSERT_EQ(fired.count(timer_minutely), 1u) << "frame " << n;
    ASSERT_EQ(fired.count(timer_secondly), 0u) << "frame " << n;
    EXPECT_EQ(millis_of(zvr_iotimer::clock), start + n * 60000) << "frame " << n;
    // The warp begins at 10:00:00, so the hour changes at frames 60 and 120.
    EXPECT_EQ(fired.count(timer_hourly), n % 60 == 0 ? 1u : 0u) << "frame " << n;
  }
  EXPECT_EQ(zvr_iotimer::warp_date_text, "2026-06-21");
  EXPECT_EQ(zvr_iotimer::warp_time_text, "12:30:00");
  // With this step type a frame that posts an event uses up one count, and all 150 frames did.
  EXPECT_EQ(zvr_iotimer::warp_count, 100000 - 150);
}

TEST_F(TimerDevice, WarpEndsByItsStepType) {
  struct {
    int steptype;
    const char* speed;
    const char* count;
    int last_frame;  // the frame after which no warp runs
    const char* why;
  } cases[] = {
      {warp_steps_events, "1500", "10", 10, "ten frames with a posted event"},
      {warp_steps_events, "25", "2", 61, "frames without an event do not count"},
      {warp_steps_real, "1500", "2", 51, "more than 2000 ms of frame time"},
      {warp_steps_simulated, "1500", "120", 3, "more than 120 s of warped time"},
  };
  // Only minutely is mapped. With secondly mapped as well, each frame at speed 25 would post an
  // event and the second case would end after two frames.
  map_events({timer_minutely});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    warp_settings(c.speed, c.count, c.steptype);
    // 11:59:59 at start: the first frame at speed 25 reaches 12:00:00.
    start_at(local_ms(2026, 6, 21), "12:00:00");
    ASSERT_TRUE(zvr_iotimer::start_warp());
    int frames = 0;
    // The limit of 1000 frames turns a warp that never ends into a failed comparison instead of a
    // hanging test.
    while (zvr_iotimer::warp_running() && frames < 1000) {
      step();
      ++frames;
    }
    EXPECT_EQ(frames, c.last_frame);
    // The way a warp ends decides what the next frame compares. An end by count puts the clock
    // back on the wall clock at once, whereas an end by time leaves the warped clock in place for
    // one more comparison.
    if (c.steptype == warp_steps_events) {
      // Back on the wall clock in that frame: the jump back posts nothing.
      EXPECT_TRUE(zvr_iotimer::warp_time_text.empty());
      EXPECT_EQ(millis_of(zvr_iotimer::clock), wall);
      EXPECT_TRUE(step().empty());
    } else {
      // Ended by time: the last warped clock stays, so the next frame posts the difference.
      EXPECT_FALSE(zvr_iotimer::warp_time_text.empty());
      EXPECT_NE(millis_of(zvr_iotimer::clock), wall);
      EXPECT_EQ(step(), events{timer_minutely});
    }
    zvr_iotimer::stop_warp();
  }
}

TEST_F(TimerDevice, DateWarpStartsASecondEarlyAndCountsYears) {
  map_all();
  warp_settings("10.0", "1000", warp_steps_simulated);
  start_at(local_ms(2030, 12, 31), "23:59:59");
  // Set on purpose, to show that starting a warp arms the daily event again.
  zvr_iotimer::daily_done = true;
  ASSERT_TRUE(zvr_iotimer::start_warp());
  EXPECT_FALSE(zvr_iotimer::daily_done);
  EXPECT_EQ(millis_of(zvr_iotimer::warp_start), local_ms(2030, 12, 31, 23, 59, 58));
  // "warp start" went out with the start and is dispatched in the next frame.
  EXPECT_EQ(timer->queued_count(0, timer_warp_start), 1u);
  // At speed 10 a frame is 400 ms. From 23:59:58 the fifth frame reaches midnight exactly and the
  // sixth stands at 00:00:00.4, which the time text shows as 00:00:00. The set collects what fired
  // over all six frames, so it tells whether an event came, not how often.
  events seen;
  for (int n = 0; n < 6; ++n)
    for (int32_t e : step()) seen.insert(e);
  EXPECT_EQ(seen.count(timer_warp_start), 1u);
  EXPECT_EQ(seen.count(timer_yearly), 1u);
  EXPECT_EQ(seen.count(timer_century), 0u);  // 2030 and 2031 are both of century 20
  EXPECT_EQ(zvr_iotimer::warp_date_text, "2031-01-01");
  EXPECT_EQ(zvr_iotimer::warp_time_text, "00:00:00");
}

TEST_F(TimerDevice, DateWarpAfter2038KeepsItsDate) {
  map_all();
  warp_settings("60.0 (1sec ~ 1min)", "1000", warp_steps_events);
  start_at(local_ms(2040, 2, 29), "12:00:00");
  ASSERT_TRUE(zvr_iotimer::start_warp());
  // Only the number at the front of the text counts; the explanation in brackets is ignored.
  EXPECT_EQ(zvr_iotimer::warp_speed, 60.0);
  step();
  EXPECT_EQ(zvr_iotimer::warp_date_text, "2040-02-29");
  EXPECT_EQ(zvr_iotimer::warp_time_text, "12:00:01");  // 11:59:59 + 2.4 s
}

TEST_F(TimerDevice, DateWarpWithoutADateStartsToday) {
  warp_settings("10", "10", warp_steps_events);
  cfg->set_int("/io/dialog_timewarp", "starttimetype", 1);
  // -1 is what the dialog stores for a date before 1970. The warp then takes the current day of
  // the test's clock, again one second before the start time.
  cfg->set_string("/io/dialog_timewarp", "startdate", "-1");
  cfg->set_string("/io/dialog_timewarp", "starttime", "08:00:00");
  ASSERT_TRUE(zvr_iotimer::start_warp());
  EXPECT_EQ(millis_of(zvr_iotimer::warp_start), local_ms(2026, 6, 21, 7, 59, 59));
}

TEST_F(TimerDevice, UnreadableWarpSettingsStartNothing) {
  map_all();
  struct {
    const char* speed;
    const char* count;
    const char* message;
  } cases[] = {
      {"fast", "10", "Error: Cannot read warp speed, try eg. 10.0"},
      {" 10", "10", "Error: Cannot read warp speed, try eg. 10.0"},
      {"inf", "10", "Error: Cannot read warp speed, try eg. 10.0"},
      {"10", "ten", "Error: Cannot read  step count, try eg. 10"},
      {"10", "99999999999", "Error: Cannot read  step count, try eg. 10"},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so a message logged by an earlier case cannot satisfy this one.
    zvr_test::log_capture log;
    warp_settings(c.speed, c.count, warp_steps_events);
    EXPECT_FALSE(zvr_iotimer::start_warp()) << c.speed << " " << c.count;
    EXPECT_TRUE(log.contains(c.message)) << c.speed << " " << c.count;
    EXPECT_FALSE(zvr_iotimer::warp_running());
    // All events are mapped, so an empty queue means the refused start posted nothing, not that
    // the event had nowhere to go.
    EXPECT_EQ(timer->queued_count(0, timer_warp_start), 0u);
  }
}

TEST_F(TimerDevice, RunLengthZeroPostsWarpStartAndComparesTheStartWithTheWallClock) {
  map_all();
  cfg->set_string("/windows/misc/", "timer_daily_triggertime", "25:00");
  warp_settings("10", "0", warp_steps_events);
  start_at(local_ms(2030, 12, 31), "23:59:59");
  // A length of 0 still counts as a successful start: it sets the clock to the start date and
  // queues "warp start", but no warp runs. The next frame compares that date with the wall clock,
  // and every calendar field except the century differs.
  ASSERT_TRUE(zvr_iotimer::start_warp());
  EXPECT_FALSE(zvr_iotimer::warp_running());
  const events fired = step();
  EXPECT_EQ(fired.count(timer_warp_start), 1u);
  // 2030-12-31 23:59:58 against 2026-06-21 10:00:00.
  EXPECT_EQ(calendar(fired), (events{0, 1, 2, 4, 5, 6}));
}

TEST_F(TimerDevice, StopAndRunCommandsAndTheOnlyWarpsGate) {
  map_all();
  warp_settings("3600", "100", warp_steps_events);
  zvr_run_time_warp();
  EXPECT_TRUE(zvr_iotimer::warp_running());
  step();
  EXPECT_FALSE(zvr_iotimer::warp_time_text.empty());
  zvr_run_time_warp();  // stops the running warp
  EXPECT_FALSE(zvr_iotimer::warp_running());
  EXPECT_TRUE(zvr_iotimer::warp_time_text.empty());
  EXPECT_EQ(millis_of(zvr_iotimer::clock), wall);
  EXPECT_TRUE(step().empty());  // the jump back posts nothing

  // "Do only warps": silent without a warp, queued events wait.
  bool only_warps = true;
  // The query holds a reference to only_warps, so changing the variable below takes effect in the
  // next frame without setting the query again.
  zvr_iotimer::set_only_warps_query([&only_warps] { return only_warps; });
  timer->post_event(0, timer_hourly, 0.0f, io_mode_fix, io_tag_timer);
  // The clock moves on by an hour, yet nothing is dispatched and no second hourly event joins the
  // one already waiting.
  EXPECT_TRUE(step_to(wall + 3600 * 1000).empty());
  EXPECT_EQ(timer->queued_count(0, timer_hourly), 1u);
  // During a warp it posts as ever.
  ASSERT_TRUE(zvr_iotimer::start_warp());
  // Speed 3600 moves the clock by 144 s a frame, so the minute changes wherever the warp starts.
  EXPECT_EQ(step().count(timer_minutely), 1u);
  zvr_stop_time_warp();
  only_warps = false;
  // Exactly one event also shows that the hourly event queued above is no longer waiting.
  EXPECT_EQ(step_to(wall + 1000), events{timer_secondly});
}

TEST_F(TimerDevice, SystemStartIsPostedOnlyWhenMapped) {
  zvr_post_timer_system_start();
  EXPECT_EQ(timer->queued_count(0, timer_system_start), 0u);
  map_events({timer_system_start});
  zvr_post_timer_system_start();
  EXPECT_EQ(step(), events{timer_system_start});
  // Without a device the call has to return quietly; the test passes by getting past it.
  g_iotimer = nullptr;
  zvr_post_timer_system_start();  // no device: nothing happens
}

}  // namespace
