// The cell's per-frame pass: a timeline drives its receiver along its curve
// (looping, warped, going fast to its end, holding through a pause), and
// the times the playlist shows for a cell.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "clips/clip.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "controls/spline_control.h"
#include "core/process_state.h"
#include "io/io_timer.h"
#include "media/media_kinds.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "playlist_item_test_support.h"
#include "show/layer.h"

namespace zvr_pitest {
namespace {

// A widget the timeline can drive, found by its name.
class receiver_widget : public zvr_widget {
 public:
  // The name has to match the TimelineReceiver set in running_timeline(), because the cell finds
  // its receiver by name.
  receiver_widget() { set_name("/zvr/cell_test_receiver"); }
  int32_t get_type_id() const override { return 0; }
};

class PlaylistItemUpdateTest : public cell_test {
 protected:
  void SetUp() override {
    cell_test::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before a widget is made without its surroundings.
    if (IsSkipped() || HasFatalFailure()) return;
    receiver_ = std::make_unique<receiver_widget>();
  }
  void TearDown() override {
    // The receiver has to go first: the base TearDown destroys the widget registry, and no widget
    // of this fixture should outlive it.
    receiver_.reset();
    cell_test::TearDown();
  }

  // A timeline of `duration` ms over the diagonal, started at `start` ms.
  std::unique_ptr<zvr_playlistitem> running_timeline(int32_t duration, int32_t start,
                                                     zvr_playlistcontainer* owner = nullptr) {
    auto cell = std::make_unique<zvr_playlistitem>(owner, 0, 0);
    cell->set_type(playlistitem_timeline);
    // On the diagonal the value equals the progress, so a test can work out the expected value as
    // elapsed time over duration.
    cell->timeline_spline_control->set_points({{0.0, 0.0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1.0, 1.0}},
                                              repeat_none);
    cell->TimelineDuration = duration;
    cell->TimelineReceiver = "/zvr/cell_test_receiver";
    // -1 means that no fast run to the end is under way; a frame time put here starts one.
    cell->stop_start = -1;
    cell->timer_start = cell->timer_base = start;
    cell->timeline_running = true;
    return cell;
  }
  // One frame of the cell at frame time `ms`.
  void frame(zvr_playlistitem& cell, int32_t ms) {
    // The cell takes its time from the global frame time, so this has to be set before
    // run_routes().
    set_frame_time(ms);
    cell.run_routes();
  }
  float received() const { return receiver_->getValue(); }

  std::unique_ptr<receiver_widget> receiver_;
};

TEST_F(PlaylistItemUpdateTest, ATimelineMovesItsReceiverAlongItsCurve) {
  const auto cell = running_timeline(10000, 1000);
  // (6000 - 1000) / 10000 = 0.5, and the diagonal gives the same number as the value.
  frame(*cell, 6000);
  EXPECT_NEAR(received(), 0.5f, 1e-3);
  EXPECT_NEAR(cell->timeline_spline_control->marker_x, 0.5f, 1e-6);
  EXPECT_TRUE(cell->timeline_running);
  // The last frame gives the end value and ends the run ...
  frame(*cell, 11000);
  EXPECT_NEAR(received(), 1.0f, 1e-3);
  EXPECT_FLOAT_EQ(cell->timeline_spline_control->marker_x, 1.0f);
  EXPECT_FALSE(cell->timeline_running);
  // ... after which the marker hides and the receiver keeps its value.
  receiver_->setValue(0.3f);
  frame(*cell, 12000);
  EXPECT_FLOAT_EQ(cell->timeline_spline_control->marker_x, -33.0f);
  EXPECT_FLOAT_EQ(received(), 0.3f);
}

TEST_F(PlaylistItemUpdateTest, ALoopingTimelineStartsOverAndAWarpSpeedsItUp) {
  const auto looping = running_timeline(10000, 1000);
  looping->TimelineLoop = true;
  // 12500 ms after the start are 1.25 curves; the loop drops the whole one and leaves 0.25.
  frame(*looping, 13500);
  EXPECT_NEAR(received(), 0.25f, 1e-3);
  EXPECT_TRUE(looping->timeline_running);

  // Factor 2: a 10000 ms curve every 5000 ms.
  zvr_iotimer::warp_speed = 2.0;
  zvr_iotimer::warp_count = 1;
  // Without the factor these 7500 ms would give 0.75, so 0.5 shows that the warp took effect.
  frame(*looping, 1000 + 7500);  // 1.5 curves
  EXPECT_NEAR(received(), 0.5f, 1e-3);
}

TEST_F(PlaylistItemUpdateTest, GoingFastToTheEndPlaysTheRestInOneSecondPerCurve) {
  const auto cell = running_timeline(10000, 1000);
  frame(*cell, 3000);  // p = 0.2
  // The fast run starts from the progress reached so far, 0.2, and adds 1.0 per 1000 ms. After 500
  // ms that is 0.7, and the remaining 0.8 takes 800 ms, so the end falls at 3800 and not a
  // millisecond earlier.
  cell->stop_start = 3000;
  frame(*cell, 3500);
  EXPECT_NEAR(cell->timeline_spline_control->marker_x, 0.7f, 1e-6);
  EXPECT_NEAR(received(), 0.7f, 1e-3);
  frame(*cell, 3799);
  EXPECT_TRUE(cell->timeline_running);
  frame(*cell, 3800);
  EXPECT_FALSE(cell->timeline_running);
  EXPECT_NEAR(received(), 1.0f, 1e-3);
}

TEST_F(PlaylistItemUpdateTest, AZeroDurationEndsTheTimelineInsteadOfDrivingNoNumber) {
  const auto cell = running_timeline(0, 1000);
  // The frame falls on the start time itself, so progress would be 0 / 0. The cell has to count
  // this as the end and still deliver the end value.
  frame(*cell, 1000);
  EXPECT_FALSE(cell->timeline_running);
  EXPECT_NEAR(received(), 1.0f, 1e-3);
}

TEST_F(PlaylistItemUpdateTest, AnUnresolvableReceiverIsLookedUpAgainEachFrame) {
  const auto cell = running_timeline(10000, 1000);
  cell->TimelineReceiver = "/zvr/cell_test_later";
  frame(*cell, 2000);
  // A failed lookup leaves the cache empty, which is what makes the next frame try again.
  EXPECT_FALSE(cell->receiver_cache);
  // Renaming the existing widget makes the name resolvable while the timeline is already running.
  receiver_->set_name("/zvr/cell_test_later");
  frame(*cell, 6000);
  EXPECT_EQ(cell->receiver_cache.get(), receiver_.get());
  EXPECT_NEAR(received(), 0.5f, 1e-3);
}

TEST_F(PlaylistItemUpdateTest, APauseHoldsTheTimelineAndPutsItsEndOffByThePause) {
  zvr_playlist playlist;
  // The cell learns of the pause through its container, so unlike in the other tests it needs an
  // owner.
  zvr_playlistcontainer* owner = playlist.active();
  ASSERT_NE(owner, nullptr);
  const auto cell = running_timeline(10000, 1000, owner);
  frame(*cell, 3000);  // p = 0.2
  EXPECT_NEAR(received(), 0.2f, 1e-3);
  // The test plays the playlist's part by hand: pause_time holds the moment of pausing while
  // paused, and below the moment of resuming.
  playlist.paused = true;
  playlist.pause_time = 3000;
  // Frames keep coming during the pause, the last one at 6000, which makes the pause 3000 ms long.
  for (int32_t t = 3040; t <= 6000; t += 40) frame(*cell, t);
  EXPECT_NEAR(received(), 0.2f, 1e-3);
  EXPECT_NEAR(cell->timeline_spline_control->marker_x, 0.2f, 1e-6);
  playlist.paused = false;
  playlist.pause_time = 6000;
  // 6040 - 1000 - 3000 paused = 2040 ms of running time, hence 0.204. The value goes on from 0.2
  // without a jump.
  frame(*cell, 6040);
  EXPECT_NEAR(received(), 0.204f, 1e-3);
  // 3000 ms later than the unpaused 11000.
  frame(*cell, 13999);
  EXPECT_TRUE(cell->timeline_running);
  frame(*cell, 14000);
  EXPECT_FALSE(cell->timeline_running);
}

TEST_F(PlaylistItemUpdateTest, TheTimeShownForACellFollowsItsType) {
  fixed_medium movie(250, 40.0f, media_kind::movie);  // 10000 ms
  // Clip 0 of the bank is the place a cell calls PreloadIndex 1: cells count places from 1. Index
  // 2 below is therefore an existing but empty place, and 99 lies beyond all six.
  bank_->get_clip(0)->set_media(&movie, true);
  // An auto step 1200 ms into its 5000 ms wait.
  {
    const auto cell = make_cell();
    cell->set_type(playlistitem_auto_step);
    cell->FadeTargetTime = 5000;
    // With no start time set, the whole wait is shown.
    EXPECT_EQ(cell->clip_time_ms(), 5000);
    cell->timer_start = 2000;
    set_frame_time(3200);
    // 5000 - (3200 - 2000) = 3800 ms are left.
    EXPECT_EQ(cell->clip_time_ms(), 3800);
  }
  struct {
    int32_t type;
    int32_t preload_index;
    int32_t expected;
    const char* why;
  } const cases[] = {
      {playlistitem_trigger, 1, 10250, "start delay and the clip's length"},
      {playlistitem_trigger, 2, 250, "a place without a medium: the start delay alone"},
      {playlistitem_trigger, 99, 0, "outside the bank"},
      {playlistitem_fade, 1, 1500, "the longer fade"},
      {playlistitem_timeline, 1, 7000, "the duration"},
      {playlistitem_send_dmx, 1, 0, "no time"},
  };
  // Each cell gets the same full set of times, so the result shows which of them its type picks. A
  // filled trigger gives 250 + 10000 = 10250, and a fade takes 1500 over 900.
  for (const auto& c : cases) {
    const auto cell = make_cell(0, 5);
    cell->set_type(c.type);
    cell->PreloadIndex = c.preload_index;
    cell->StartDelay = 250;
    cell->FadeInTime = 1500;
    cell->FadeOutTime = 900;
    cell->TimelineDuration = 7000;
    EXPECT_EQ(cell->clip_time_ms(), c.expected) << c.why;
  }
  // The medium is a local of this test while the bank lives until TearDown, so the bank must let
  // go of it here.
  bank_->get_clip(0)->set_media(nullptr, true);
}

TEST_F(PlaylistItemUpdateTest, ARunningTriggerShowsTheTimeLeftToItsKeyOut) {
  fixed_medium movie(250, 40.0f, media_kind::movie);  // 10000 ms at speed 1
  zvr_clip clip;
  clip.set_media(&movie, true);
  clip.speed_slider.setValue(0.6f);  // speed 1
  zvr_layer layer;
  layer.clip = zvr_wptr<zvr_clip>(&clip);
  const auto cell = make_cell();
  cell->set_type(playlistitem_trigger);
  cell->running_layer = zvr_wptr<zvr_layer>(&layer);
  EXPECT_EQ(cell->running_clip().get(), &clip);
  clip.position = 0.25;
  // Time left is (key out - position) * length: (1.0 - 0.25) * 10000 = 7500 and (0.5 - 0.25) *
  // 10000 = 2500.
  for (const auto& [key_out, left] : std::vector<std::pair<float, int32_t>>{{1.0f, 7500}, {0.5f, 2500}}) {
    clip.keyout_slider.setValue(key_out);
    EXPECT_NEAR(cell->clip_time_ms(), left, 1) << key_out;
  }
  // The cell still points to its layer here; it is the layer that no longer has a clip, and
  // running_clip() has to come back empty for that too.
  layer.clip = zvr_wptr<zvr_clip>();
  EXPECT_FALSE(cell->running_clip());
  cell->running_layer.release();
  clip.set_media(nullptr, true);
}

}  // namespace
}  // namespace zvr_pitest
