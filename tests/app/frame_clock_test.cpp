// The frame clock's tick gate against a frozen clock, and its thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <wx/event.h>

#include "app/canvas_events.h"
#include "app/frame_clock.h"
#include "core/config.h"
#include "core/singleton.h"
#include "core/zvr_clock.h"
#include "test_environment.h"

namespace {

class FrameClock : public ::testing::Test {
 protected:
  void SetUp() override {
    zvr_test::remove_config_files();
    cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
    zvr_frame_busy = false;
    zvr_pending_ticks = 0;
    zvr_tick_stamp = 0.0;
    zvr_clock::set_ms(1000.0);
  }
  void TearDown() override {
    zvr_clock::release();
    zvr_frame_busy = false;
    zvr_pending_ticks = 0;
    cfg_.reset();
    zvr_test::remove_config_files();
  }
  void set_framerate(int fps) { (*cfg_)->set_int("/performance/", "framerate", fps); }
  // One poll as the thread makes it: a due tick is counted as pending.
  bool poll(int32_t polls = 1) {
    const bool due = schedule_.poll(polls);
    if (due) ++zvr_pending_ticks;
    return due;
  }
  // Polls once per clock millisecond until a tick is due; the ms it took, -1 after `limit`.
  int ms_until_tick(int limit = 1000) {
    for (int ms = 0; ms <= limit; ++ms) {
      if (poll()) return ms;
      zvr_clock::step_ms(1.0);
    }
    return -1;
  }
  void handle_tick() { --zvr_pending_ticks; }

  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  zvr_frame_schedule schedule_;
};

TEST_F(FrameClock, TicksOnePeriodApartUpTo2msEarly) {
  EXPECT_FALSE(poll());  // the first reading starts the schedule
  zvr_clock::step_ms(1.0);
  // 25 frames a second: due once more than 38 ms have passed.
  EXPECT_EQ(ms_until_tick(), 38);
  EXPECT_DOUBLE_EQ(zvr_tick_stamp, 1040.0);  // its scheduled time
  handle_tick();
  zvr_clock::step_ms(1.0);
  EXPECT_EQ(ms_until_tick(), 39);  // no drift: next one due 2 ms before 1080
  EXPECT_DOUBLE_EQ(zvr_tick_stamp, 1080.0);
}

TEST_F(FrameClock, RateZeroNeverTicksAndAChangeActsWithinARefresh) {
  constexpr int refresh = static_cast<int>(zvr_frame_schedule::rate_refresh_ms);
  set_framerate(0);
  EXPECT_EQ(ms_until_tick(300), -1);
  set_framerate(50);
  // 300 ms have passed: due as soon as the clock has read the new rate.
  const int waited = ms_until_tick(2 * refresh);
  EXPECT_GE(waited, 0);
  EXPECT_LT(waited, refresh);
  handle_tick();
  EXPECT_TRUE(poll());  // late, so one more at once
  handle_tick();
  // And it paces by the new rate from then on: 20 ms less the 2 ms lead.
  zvr_clock::step_ms(1.0);
  EXPECT_EQ(ms_until_tick(), 18);
}

TEST_F(FrameClock, ALowerRateActsAtTheNextTick) {
  set_framerate(100);  // 10 ms
  poll();
  zvr_clock::step_ms(1.0);
  EXPECT_EQ(ms_until_tick(), 8);
  handle_tick();
  set_framerate(2);  // 500 ms: the next one past 1508, not at 1019
  zvr_clock::step_ms(1.0);
  EXPECT_EQ(ms_until_tick(), 499);
}

// Between ticks the thread may sleep, but only while nothing is in flight,
// and it wakes one poll before the next tick can be posted.
TEST_F(FrameClock, SleepsOnlyUntilOnePollBeforeTheNextTickCanBeDue) {
  poll();
  EXPECT_DOUBLE_EQ(schedule_.idle_ms(), 37.0);  // due past 1038: wake at 1037
  zvr_clock::step_ms(36.0);
  poll();
  EXPECT_DOUBLE_EQ(schedule_.idle_ms(), 1.0);
  zvr_clock::step_ms(1.0);
  EXPECT_EQ(ms_until_tick(), 2);  // at 1039, as without the sleep
  EXPECT_DOUBLE_EQ(schedule_.idle_ms(), 1.0);  // pending: the 101-poll countdown runs in ms
  poll();
  EXPECT_DOUBLE_EQ(schedule_.idle_ms(), 1.0);
  handle_tick();
  zvr_frame_busy = true;
  poll();
  EXPECT_DOUBLE_EQ(schedule_.idle_ms(), 1.0);  // a frame runs: its end is seen within a poll
  zvr_frame_busy = false;
  zvr_clock::step_ms(10.0);
  poll();
  EXPECT_DOUBLE_EQ(schedule_.idle_ms(), 28.0);  // at 1049, the next due past 1078
  set_framerate(0);
  zvr_clock::step_ms(50.0);
  EXPECT_FALSE(poll());  // due by the old rate, so read: nothing to wait for but the next read
  EXPECT_DOUBLE_EQ(schedule_.idle_ms(), zvr_frame_schedule::rate_refresh_ms);
  zvr_clock::step_ms(30.0);
  poll();
  EXPECT_DOUBLE_EQ(schedule_.idle_ms(), 70.0);
}

// The thread's own sleeps: to the next due tick while nothing needs it
// sooner, to a frame's end while one runs or a tick waits, and never past the
// poll that would forget a pending tick.
TEST_F(FrameClock, SleepPlanWaitsForTheNextTickOrTheEndOfAFrame) {
  poll();
  EXPECT_NEAR(schedule_.sleep_plan().ms, 38.0, 0.1);  // due past 1038, not one poll early
  EXPECT_FALSE(schedule_.sleep_plan().until_frame_end);
  zvr_clock::step_ms(38.06);
  ASSERT_TRUE(poll());  // the sleep's end finds it due
  // Posted: the next one is due a period on, which a handled tick needs no wake for.
  EXPECT_NEAR(schedule_.sleep_plan().ms, 40.0 - 0.06, 0.1);
  EXPECT_FALSE(schedule_.sleep_plan().until_frame_end);
  zvr_frame_busy = true;
  zvr_clock::step_ms(140.0);
  EXPECT_FALSE(poll(40));  // a long frame: not counted, woken at its end
  EXPECT_TRUE(schedule_.sleep_plan().until_frame_end);
  EXPECT_DOUBLE_EQ(schedule_.sleep_plan().ms, zvr_frame_schedule::max_idle_ms);
  zvr_frame_busy = false;
  // Still pending after the frame (a handler that never ran): 40 polls slept
  // count down from 100, and the plan ends at the one that forgets it.
  EXPECT_FALSE(poll(40));
  EXPECT_TRUE(schedule_.sleep_plan().until_frame_end);
  EXPECT_DOUBLE_EQ(schedule_.sleep_plan().ms, 61.0);
  EXPECT_FALSE(poll(60));  // the 100th
  EXPECT_TRUE(poll(1));    // the 101st: forgotten, and the overdue one goes out
  EXPECT_EQ(zvr_pending_ticks, 1);
  // Late, so the next is due at once: only the handler taking this one lets it out.
  EXPECT_TRUE(schedule_.sleep_plan().until_frame_end);
  EXPECT_DOUBLE_EQ(schedule_.sleep_plan().ms, 101.0);
}

TEST_F(FrameClock, UnhandledTickIsForgottenAtThe101stPoll) {
  poll();
  zvr_clock::step_ms(50.0);
  ASSERT_TRUE(poll());
  zvr_clock::step_ms(1000.0);  // long overdue, but one is pending
  for (int i = 1; i <= 100; ++i) ASSERT_FALSE(poll()) << i;
  EXPECT_EQ(zvr_pending_ticks, 1);
  EXPECT_TRUE(poll());  // the 101st: forgotten, and a new one is due
  EXPECT_EQ(zvr_pending_ticks, 1);
}

TEST_F(FrameClock, BusyFrameStopsTheCountdown) {
  poll();
  zvr_clock::step_ms(50.0);
  ASSERT_TRUE(poll());
  zvr_clock::step_ms(1000.0);
  zvr_frame_busy = true;
  for (int i = 0; i < 500; ++i) ASSERT_FALSE(poll());
  zvr_frame_busy = false;
  for (int i = 1; i <= 100; ++i) ASSERT_FALSE(poll()) << i;  // the countdown starts only now
  EXPECT_TRUE(poll());
}

TEST_F(FrameClock, LateTickMovesTheScheduleWithoutABurst) {
  poll();
  zvr_clock::step_ms(140.0);  // a handler that took 100 ms too long
  ASSERT_TRUE(poll());
  EXPECT_DOUBLE_EQ(zvr_tick_stamp, 1140.0);
  handle_tick();
  EXPECT_TRUE(poll());  // one more at once, scheduled at now - period
  handle_tick();
  zvr_clock::step_ms(1.0);
  EXPECT_EQ(ms_until_tick(), 38);  // then the regular period again
}

TEST_F(FrameClock, ClockSteppingBackRestartsTheSchedule) {
  zvr_clock::set_ms(10000.0);
  poll();
  zvr_clock::set_ms(5000.0);
  EXPECT_FALSE(poll());  // only resets
  zvr_clock::step_ms(1.0);
  EXPECT_EQ(ms_until_tick(), 38);
}

TEST_F(FrameClock, ThreadPostsOneTickPerPeriodOfTheClock) {
  ZVR_REQUIRE_DISPLAY();
  std::atomic<int> ticks{0};
  wxEvtHandler target;
  target.Bind(zvr_evt_frame_tick, [&](wxCommandEvent& e) {
    EXPECT_EQ(e.GetId(), wxID_ANY);
    ++ticks;
    handle_tick();
  });
  {
    zvr_timer timer(&target);
    zvr_test::pump_events(50);
    EXPECT_EQ(ticks, 0);
    for (int i = 1; i <= 4; ++i) {
      zvr_clock::step_ms(40.0);
      ASSERT_TRUE(zvr_test::pump_until([&] { return ticks == i; })) << i;
    }
    zvr_test::pump_events(100);
    EXPECT_EQ(ticks, 4);
  }
  // Joined: nothing more arrives.
  zvr_clock::step_ms(400.0);
  zvr_test::pump_events(50);
  EXPECT_EQ(ticks, 4);
}

}  // namespace
