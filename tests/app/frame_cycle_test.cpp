// The per-frame cycle of the running program, paced through the frozen clock.
#include <gtest/gtest.h>

#include <thread>
#include <wx/app.h>
#include <wx/menu.h>

#include "app/frame_clock.h"
#include "app/frame_time_history.h"
#include "app/gl_canvas.h"
#include "app/lasting_references.h"
#include "app/main_frame.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "log_capture.h"
#include "test_environment.h"
#include "widgets/widget.h"

namespace {

using zvr_test::app_session;
using zvr_test::pump_until;

// A widget that counts its collapses; drawn nowhere near the mouse.
class collapsible : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 902; }
  void collapse() override { ++collapses; }
  int collapses = 0;
};

class FrameCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    zvr_test::remove_config_files();
    zvr_clock::set_ms(20000.0);
    session_ = std::make_unique<app_session>();
    ASSERT_TRUE(session_->start());
    canvas_ = session_->app().main_frame()->canvas;
    ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
    zvr_test::pump_events(50);
  }
  void TearDown() override {
    session_.reset();
    zvr_clock::release();
    zvr_test::remove_config_files();
  }
  // One clock period; true once its tick was handled (the canvas took its stamp).
  bool tick_handled() {
    const double before = canvas_->clock_stamp;
    zvr_clock::step_ms(40.0);
    return pump_until([&] { return canvas_->clock_stamp != before; });
  }
  bool frame() {
    const int32_t before = frame_counter;
    zvr_clock::step_ms(40.0);
    return pump_until([&] { return frame_counter == before + 1; });
  }

  std::unique_ptr<app_session> session_;
  zvrGLCanvas* canvas_ = nullptr;
};

TEST_F(FrameCycle, UpdateLiveDrawsAtOnceAndHoldsBackOneTick) {
  ASSERT_TRUE(frame());
  const int32_t before = frame_counter;
  wxCommandEvent live;
  canvas_->OnUpdateLive(live);
  EXPECT_EQ(frame_counter, before + 1);
  EXPECT_TRUE(tick_handled());  // its new frame time is still below the limit: not drawn
  EXPECT_EQ(frame_counter, before + 1);
  EXPECT_TRUE(frame());
}

TEST_F(FrameCycle, FixedFrameTimesAdvanceByOnePeriodPerFrame) {
  session_->app().capture_menu()->Check(6041, true);
  ASSERT_TRUE(frame());
  const double t0 = frame_time;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(frame());
    EXPECT_DOUBLE_EQ(frame_time, t0 + 40.0 * i);
  }
  session_->app().capture_menu()->Check(6041, false);
  ASSERT_TRUE(frame());
  EXPECT_DOUBLE_EQ(frame_time, zvr_tick_stamp - 40.0);  // real time again: the tick before
}

TEST_F(FrameCycle, ExternalTimeHoldsTheFrameTimeWhileItsCounterRuns) {
  ASSERT_TRUE(frame());
  canvas_->clock_stamp = 500000.0;
  canvas_->hold_counter = 3;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(frame());
    EXPECT_DOUBLE_EQ(frame_time, 500000.0) << i;
  }
  ASSERT_TRUE(frame());
  EXPECT_LT(frame_time, 500000.0);  // the local clock again
  EXPECT_EQ(canvas_->hold_counter, 0);
}

TEST_F(FrameCycle, TouchedWidgetCollapsesAfterFourSecondsOfFrameTime) {
  auto* w = new collapsible;  // owned by the registry
  w->set_box(0.1f, 0.1f, 0.2f, 0.2f);
  w->register_root();
  ASSERT_TRUE(frame());
  w->expand();
  const double touched = frame_time;
  auto jump_to = [&](double t) {
    canvas_->clock_stamp = t;
    canvas_->hold_counter = 1;
    return frame();
  };
  ASSERT_TRUE(jump_to(touched + 3999.0));
  EXPECT_EQ(w->collapses, 0);
  ASSERT_TRUE(jump_to(touched + 4001.0));
  EXPECT_EQ(w->collapses, 1);
  EXPECT_EQ(zvr_widget::touched_widgets().count(w), 0u);
}

TEST_F(FrameCycle, FrameTimeHistoryKeepsTwiceTheFrameRate) {
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(frame()) << i;
  EXPECT_EQ(zvr_frame_times().size(), 50u);
  EXPECT_DOUBLE_EQ(zvr_frame_times().snapshot().back(), frame_time);
}

TEST_F(FrameCycle, RecordsOfOtherThreadsKeepReachingTheLogPastAThousand) {
  zvr_test::log_capture seen;  // behind the log window, which passes records on
  std::thread([] {
    for (int i = 0; i < 1500; ++i) log_info("worker record %d", i);
  }).join();
  ASSERT_TRUE(pump_until(
      [&] {
        wxTheApp->ProcessIdle();  // hands the thread's records to the log window
        zvr_clock::step_ms(40.0);
        return seen.contains("worker record 1499");
      },
      5000));
  EXPECT_TRUE(seen.contains("worker record 0"));
  EXPECT_TRUE(seen.contains("worker record 1000"));
}

}  // namespace
