/*
 * Steps a clip through playback with a hand-driven clock and a fake medium, and checks where the
 * position, the sliders and the seek flag for the decoder end up. A test sets the sliders and the
 * position, ticks the clock, calls render_frame and then reads the results from the clip. The tick
 * must come first, because a clip advances once per frame counter value and by the time that has
 * passed since its last update. Frame time and counter are process-wide, so only the clip built
 * with the newest clock may be driven.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/log.h>

#include "clip_test_support.h"
#include "core/process_state.h"
#include "log_capture.h"
#include "media/media_kinds.h"
#include "widgets/route.h"

namespace zvr_ctest {
namespace {

// A frame clock the test steps by hand: the frame time and a new frame
// counter value before every update.
class frame_clock {
 public:
  // The time is set as soon as the clock exists, so a clip built after it counts its first tick
  // from 10000 and not from what an earlier test left behind.
  frame_clock() { set_frame_time(now_); }
  void tick(double ms) {
    now_ += ms;
    set_frame_time(now_);
    frame_counter.store(++counter_);
  }

 private:
  double now_ = 10000.0;
  int32_t counter_ = 5000;
};

// Speed slider values of speeds: value x 10 - 5.
constexpr float k_speed1 = 0.6f, k_speed2 = 0.7f, k_back1 = 0.4f, k_still = 0.5f;
// 100 frames of 40 ms make a medium of 4 s, so one frame is 0.01 of the position.
constexpr uint32_t k_frames = 100;
constexpr float k_ms = 40.0f;
// Clock milliseconds for a step of one hundredth of the medium at speed 1.
constexpr double k_step_ms = 40.0;

using ClipPlaybackTest = clip_test;

// The order of the members matters: the clock sets the time before the clip is built, and the clip
// is destroyed before the medium it points to.
struct t_clip_rig {
  frame_clock clock;
  fake_medium medium;
  zvr_clip clip;
  explicit t_clip_rig(int32_t kind = 3) : medium(k_frames, k_ms, kind) { clip.set_media(&medium, true); }
  // The first update only learns the mode; one at no time passed.
  void settle() {
    clock.tick(0.0);
    clip.render_frame();
  }
};

TEST_F(ClipPlaybackTest, AdvanceByModeAndKeyRange) {
  const struct {
    const char* what;
    float mode, speed, ki, ko;
    double start, clock_ms;
    double expected;
    int jump;            // 1 set, 0 not set, -1 either
    float speed_after;   // -1: as before
  } cases[] = {
      {"loop wraps past ko", 1 / 6.0f, k_speed1, 0.2f, 0.8f, 0.79, 2 * k_step_ms, 0.21, 1, -1},
      {"loop lands on ko", 1 / 6.0f, k_speed1, 0.25f, 0.75f, 0.5, 25 * k_step_ms, 0.75, 0, -1},
      {"loop inside the range", 1 / 6.0f, k_speed1, 0.2f, 0.8f, 0.5, 2 * k_step_ms, 0.52, 0, -1},
      {"backwards loop wraps", 1 / 6.0f, k_back1, 0.2f, 0.8f, 0.21, 2 * k_step_ms, 0.79, 1, -1},
      {"ki == ko loops on the point", 1 / 6.0f, k_speed1, 0.5f, 0.5f, 0.5, 2 * k_step_ms, 0.5, -1, -1},
      {"start above ko starts at ko", 1 / 6.0f, k_speed1, 0.2f, 0.6f, 0.9, 2 * k_step_ms, 0.22, 1, -1},
      {"oneshot stops on the last frame", 2 / 6.0f, k_speed1, 0.0f, 1.0f, 0.995, 2 * k_step_ms, 1.0 - 0.00001,
       -1, k_still},
      {"oneshot runs", 2 / 6.0f, k_speed1, 0.0f, 1.0f, 0.5, 2 * k_step_ms, 0.52, 0, -1},
      {"oneshot backwards stops at ki", 2 / 6.0f, k_back1, 0.2f, 1.0f, 0.21, 2 * k_step_ms, 0.2, -1, k_still},
      {"oneshot at standstill holds", 2 / 6.0f, k_still, 0.0f, 1.0f, 0.4, 2 * k_step_ms, 0.4, 0, -1},
      {"bounce crosses ko", 3 / 6.0f, k_speed2, 0.0f, 0.8f, 0.79, 2 * k_step_ms, 0.8, -1, 1.0f - k_speed2},
      {"bounce crosses ki", 3 / 6.0f, k_back1, 0.2f, 0.8f, 0.21, 2 * k_step_ms, 0.2, -1, 1.0f - k_back1},
      {"bounce inside", 3 / 6.0f, k_speed1, 0.2f, 0.8f, 0.5, 2 * k_step_ms, 0.52, 0, -1},
      {"bounce on a single point", 3 / 6.0f, k_speed1, 0.5f, 0.5f, 0.5, 2 * k_step_ms, 0.5, -1, 1.0f - k_speed1},
      {"seventh stop pins 0", 1.0f, k_speed1, 0.3f, 0.8f, 0.5, 2 * k_step_ms, 0.0, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t_clip_rig rig;
    zvr_clip& clip = rig.clip;
    clip.mode_slider.setValue(c.mode);
    clip.speed_slider.setValue(c.speed);
    clip.keyin_slider.setValue(c.ki);
    clip.keyout_slider.setValue(c.ko);
    clip.position = c.start;
    // Cleared after the set-up, so a raised flag can only come from the update below.
    clip.loop_jump_pending.store(false);
    rig.clock.tick(c.clock_ms);
    clip.render_frame();
    EXPECT_NEAR(clip.position, c.expected, 1e-6);
    EXPECT_NEAR(clip.play_state.result_position, c.expected, 1e-6);
    EXPECT_FLOAT_EQ(clip.position_indicator.getValue(), static_cast<float>(c.expected));
    EXPECT_FLOAT_EQ(clip.currentFrame, static_cast<float>(k_frames * c.expected));
    if (c.jump >= 0) {
      EXPECT_EQ(clip.loop_jump_pending.load(), c.jump == 1);
    }
    if (c.speed_after >= 0.0f) {
      EXPECT_FLOAT_EQ(clip.speed_slider.getValue(), c.speed_after);
    }
    // Decoders read the position from this atomic copy, which must agree with the clip's own after
    // each update.
    EXPECT_DOUBLE_EQ(clip.sync_values.position.load(), clip.position) << "published for the decoders";
  }
}

TEST_F(ClipPlaybackTest, OneshotKeepsTheSpeedItStoppedAtAndShowsTheLastFrame) {
  t_clip_rig rig;
  zvr_clip& clip = rig.clip;
  clip.mode_slider.setValue(2 / 6.0f);
  clip.position = 0.995;
  rig.clock.tick(2 * k_step_ms);
  clip.render_frame();
  // The end is held at 1 - 0.00001 because 100 x 0.99999 = 99.999 truncates to frame 99. A
  // position of 1.0 would give frame 100, one past the last.
  EXPECT_EQ(static_cast<int>(clip.currentFrame), 99);
  EXPECT_FLOAT_EQ(clip.speed_slider.getValue(), 0.5f);
  // The slider falls to standstill, while the speed it ran at is kept apart.
  EXPECT_NEAR(clip.last_speed, 1.0, 1e-6);
  // Stopped: further frames stay on the end.
  rig.clock.tick(10 * k_step_ms);
  clip.render_frame();
  EXPECT_NEAR(clip.position, 1.0 - 0.00001, 1e-9);
}

// The slider goes to the nearest sixth: 0.2 x 6 = 1.2 gives 1, 0.4 x 6 = 2.4 gives 2 and 0.95 x 6
// = 5.7 gives 6.
TEST_F(ClipPlaybackTest, ModeSliderSnapsToSevenPositions) {
  const struct {
    float value, snapped;
    bool pinned_to_0;
  } cases[] = {{0.2f, static_cast<float>(1 / 6.0), false},
               {0.95f, 1.0f, true},
               {1.0f, 1.0f, true},
               {0.4f, static_cast<float>(2 / 6.0), false},
               {0.05f, 0.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    t_clip_rig rig;
    // With the key-in at 0.3 a position of 0 lies outside the key range, so the last mode cannot
    // be mistaken for a jump to the key-in.
    rig.clip.keyin_slider.setValue(0.3f);
    rig.clip.mode_slider.setValue(c.value);
    rig.clip.position = 0.5;
    rig.clock.tick(k_step_ms);
    rig.clip.render_frame();
    EXPECT_EQ(rig.clip.mode_slider.getValue(), c.snapped) << "exactly m / 6";
    if (c.pinned_to_0) {
      EXPECT_DOUBLE_EQ(rig.clip.position, 0.0);
    } else {
      // Stop holds 0.5 and the running modes move on from it; neither goes back.
      EXPECT_GT(rig.clip.position, 0.49);
    }
  }
}

// The extra 1000 ms would be a quarter of the medium at speed 1, so an advance that looked at the
// time alone would show clearly in the position.
TEST_F(ClipPlaybackTest, SecondCallInAFrameChangesNothing) {
  t_clip_rig rig;
  rig.clock.tick(5 * k_step_ms);
  rig.clip.render_frame();
  const double p = rig.clip.position;
  const unsigned int texture = rig.clip.output_texture;
  const std::size_t speeds = rig.medium.speeds.size();
  set_frame_time(frame_time.load() + 1000.0);  // time moves, the frame does not
  rig.clip.render_frame();
  EXPECT_DOUBLE_EQ(rig.clip.position, p);
  EXPECT_EQ(rig.clip.output_texture, texture);
  EXPECT_EQ(rig.medium.speeds.size(), speeds) << "no advance ran";
  EXPECT_EQ(rig.clip.last_render_frame, frame_counter.load());
}

TEST_F(ClipPlaybackTest, StopRemembersTheSpeedAndRunningModesRestoreIt) {
  t_clip_rig rig;
  zvr_clip& clip = rig.clip;
  // The old mode must be known before the change to stop, or there would be no running speed to
  // remember.
  rig.settle();  // loop learnt with speed value 0.6
  clip.mode_slider.setValue(0.0f);
  rig.clock.tick(k_step_ms);
  clip.render_frame();
  EXPECT_FLOAT_EQ(clip.speed_slider.getValue(), 0.5f) << "stop forces speed 0";
  EXPECT_FLOAT_EQ(clip.play_state.remembered_speed_value, k_speed1);
  const double held = clip.position;
  rig.clock.tick(5 * k_step_ms);
  clip.render_frame();
  EXPECT_DOUBLE_EQ(clip.position, held) << "stopped";

  clip.mode_slider.setValue(1 / 6.0f);
  rig.clock.tick(k_step_ms);
  clip.render_frame();
  EXPECT_FLOAT_EQ(clip.speed_slider.getValue(), k_speed1) << "loop restores the speed";

  // The remembered value is still 0.6 from the stop. The change of mode writes it back to the
  // slider, so the 0.7 set here is lost.
  clip.speed_slider.setValue(k_speed2);  // the operator changes speed while looping
  clip.mode_slider.setValue(3 / 6.0f);
  rig.clock.tick(k_step_ms);
  clip.render_frame();
  EXPECT_FLOAT_EQ(clip.speed_slider.getValue(), k_speed1) << "loop to bounce also sets the remembered value";
  EXPECT_EQ(clip.play_state.last_mode, 3);
}

TEST_F(ClipPlaybackTest, JitterAndRandomStayWhereTheyMay) {
  // A fixed seed makes the draws repeat from run to run.
  std::srand(7);
  t_clip_rig jitter;
  jitter.clip.mode_slider.setValue(4 / 6.0f);
  jitter.clip.speed_slider.setValue(k_still);
  bool below_zero = false;
  for (int i = 0; i < 200; ++i) {
    // Put back before each update, so every draw is measured from 0 and the offsets cannot add up.
    // The bound of five frames is 5 / 100 = 0.05 either way.
    jitter.clip.position = 0.0;
    jitter.clock.tick(k_step_ms);
    jitter.clip.render_frame();
    EXPECT_GE(jitter.clip.position, -5.0 / k_frames);
    EXPECT_LT(jitter.clip.position, 5.0 / k_frames);
    below_zero = below_zero || jitter.clip.currentFrame < 0.0f;
  }
  EXPECT_TRUE(below_zero) << "not clamped: up to five frames below the key-in at 0";

  t_clip_rig random;
  random.clip.mode_slider.setValue(5 / 6.0f);
  // At standstill playback adds nothing, so each change of position comes from the mode itself.
  random.clip.speed_slider.setValue(k_still);
  random.clip.keyin_slider.setValue(0.25f);
  random.clip.keyout_slider.setValue(0.5f);
  std::vector<double> seen;
  for (int i = 0; i < 50; ++i) {
    random.clock.tick(k_step_ms);
    random.clip.render_frame();
    // The range is half open: the key-in can be drawn, the key-out cannot.
    EXPECT_GE(random.clip.position, 0.25);
    EXPECT_LT(random.clip.position, 0.5);
    seen.push_back(random.clip.position);
  }
  // std::unique drops only neighbouring duplicates, so the positions are sorted first. More than
  // 40 of 50 must differ, which leaves room for a few repeats.
  std::sort(seen.begin(), seen.end());
  EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 40) << "a new position every frame at speed 0";
}

// An update may set the flag but does not clear it; get_time does that when it reports the jump. A
// seek_ms of zero or more carries a jump, a negative one means there is none.
TEST_F(ClipPlaybackTest, WrapOnlyRaisesTheJumpFlag) {
  t_clip_rig rig;
  zvr_clip& clip = rig.clip;
  clip.keyin_slider.setValue(0.2f);
  clip.keyout_slider.setValue(0.8f);
  clip.position = 0.79;
  rig.clock.tick(2 * k_step_ms);
  clip.render_frame();
  ASSERT_TRUE(clip.loop_jump_pending.load());
  double media_ms = 0, seek_ms = 0, frame = 0;
  clip.get_time(media_ms, seek_ms, frame);  // the decoder takes the jump
  EXPECT_GE(seek_ms, 0.0);
  // This step goes from 0.21 to 0.23 inside the keys, so it must not raise the flag again.
  rig.clock.tick(2 * k_step_ms);
  clip.render_frame();
  EXPECT_FALSE(clip.loop_jump_pending.load()) << "one jump per wrap, not a second one";
  clip.get_time(media_ms, seek_ms, frame);
  EXPECT_LT(seek_ms, 0.0);

  // Not taken yet: an update that does not wrap leaves it set for the decoder.
  clip.position = 0.79;
  // This update wraps and sets the flag; the next one moves on inside the range without touching
  // it.
  rig.clock.tick(2 * k_step_ms);
  clip.render_frame();
  rig.clock.tick(2 * k_step_ms);
  clip.render_frame();
  EXPECT_TRUE(clip.loop_jump_pending.load());
}

// At speed -1 two steps would take 0.5 to 0.48. The still picture goes there, while the movie and
// the live capture stay at 0.5 and log a debug line instead.
TEST_F(ClipPlaybackTest, MovieNeverStepsBackwardsAndLogsIt) {
  const long level = wxLog::GetLogLevel();
  // The level is global to the process: it is opened so that debug lines get through, and the old
  // one is set again at the end.
  wxLog::SetLogLevel(wxLOG_Max);
  for (int32_t kind : {media_kind::movie, media_kind::live_capture, media_kind::still_picture}) {
    SCOPED_TRACE(kind);
    // A capture of its own for each kind, so a line logged for one cannot count for the next.
    zvr_test::log_capture log;
    t_clip_rig rig(kind);
    rig.clip.speed_slider.setValue(k_back1);
    rig.clip.position = 0.5;
    rig.clock.tick(2 * k_step_ms);
    rig.clip.render_frame();
    const bool streamed = kind != media_kind::still_picture;
    EXPECT_NEAR(rig.clip.position, streamed ? 0.5 : 0.48, 1e-9);
    bool logged = false;
    // rfind with position 0 tests for a prefix only, so whatever follows the colon is left out of
    // the comparison.
    for (const zvr_test::log_record& r : log.records())
      if (r.level == wxLOG_Debug && r.text.rfind("+++++++ ----------------------------- framediff below zero: ", 0) == 0)
        logged = true;
    EXPECT_EQ(logged, streamed);
  }
  wxLog::SetLogLevel(level);
}

TEST_F(ClipPlaybackTest, MovieSpeedIsLimitedByTheMedium) {
  t_clip_rig rig(media_kind::movie);
  rig.medium.limit_speed = true;
  rig.clip.speed_slider.setValue(k_back1);
  rig.clock.tick(k_step_ms);
  rig.clip.render_frame();
  // The recorded speeds show that the clip asked the medium. The slider then shows the accepted
  // speed 0, not the requested -1.
  ASSERT_FALSE(rig.medium.speeds.empty());
  EXPECT_FLOAT_EQ(rig.clip.speed_slider.getValue(), 0.5f) << "the medium accepted 0";
}

// The three waiting ticks last 1200 ms, or 0.3 of the medium. If that time were saved up, the last
// update would jump to 0.81 instead of 0.51.
TEST_F(ClipPlaybackTest, NoFrameReadyHoldsThePosition) {
  t_clip_rig rig(media_kind::movie);
  rig.clip.position = 0.5;
  rig.medium.frame_ready = false;
  for (int i = 0; i < 3; ++i) {
    rig.clock.tick(10 * k_step_ms);
    rig.clip.render_frame();
    EXPECT_NEAR(rig.clip.position, 0.5, 1e-12);
  }
  rig.medium.frame_ready = true;
  rig.clock.tick(k_step_ms);
  rig.clip.render_frame();
  EXPECT_NEAR(rig.clip.position, 0.51, 1e-9) << "only the time since frames arrived counts";
}

TEST_F(ClipPlaybackTest, RoutedPositionHoldsTheRoutesValueAndRunsNoMode) {
  // Declared before the rig so that the route outlives the clip that refers to it. It has no
  // source or target, as a non-empty list of incoming routes is enough to make the slider count as
  // routed.
  zvr_route route{zvr_wptr<zvr_widget>(), zvr_wptr<zvr_widget>()};
  t_clip_rig rig;
  zvr_clip& clip = rig.clip;
  clip.position_slider.incoming_routes = std::make_unique<std::vector<zvr_wptr<zvr_route>>>();
  clip.position_slider.incoming_routes->push_back(zvr_wptr<zvr_route>(&route));
  clip.mode_slider.setValue(0.45f);  // not snapped while routed
  clip.keyin_slider.setValue(0.2f);
  clip.keyout_slider.setValue(0.8f);
  clip.position = 0.79;
  clip.loop_jump_pending.store(false);
  // Both values lie outside the keys 0.2 and 0.8, so a clamp or a loop wrap would show in the
  // position.
  for (float routed : {0.1f, 0.9f}) {
    // The qualified call runs the base version even where the slider overrides setValue, so the
    // value is stored without the slider's own handling.
    clip.position_slider.zvr_widget::setValue(routed);  // what the route wrote
    rig.clock.tick(2 * k_step_ms);
    clip.render_frame();
    EXPECT_DOUBLE_EQ(clip.position, static_cast<double>(routed));
    EXPECT_FLOAT_EQ(clip.currentFrame, k_frames * routed);
  }
  EXPECT_FALSE(clip.loop_jump_pending.load());
  EXPECT_FLOAT_EQ(clip.mode_slider.getValue(), 0.45f);
  EXPECT_EQ(clip.play_state.last_mode, 6) << "no mode seen";
  clip.position_slider.incoming_routes.reset();
}

TEST_F(ClipPlaybackTest, KeysAreMadeConsistentEveryUpdate) {
  t_clip_rig rig;
  rig.clip.keyin_slider.setValue(0.7f);
  rig.clip.keyout_slider.setValue(0.4f);
  rig.clock.tick(k_step_ms);
  rig.clip.render_frame();
  // Crossed keys are mended by pulling the key-in down to the key-out; the key-out itself does not
  // move.
  EXPECT_FLOAT_EQ(rig.clip.keyin_slider.getValue(), 0.4f);
  EXPECT_FLOAT_EQ(rig.clip.keyout_slider.getValue(), 0.4f);
}

TEST_F(ClipPlaybackTest, NoMediumGivesTheDefaultTextureAndMovesNothing) {
  frame_clock clock;
  zvr_clip clip;
  // The keys are crossed on purpose: with a medium an update would mend them, so finding them
  // untouched shows that this step is not reached.
  clip.keyin_slider.setValue(0.7f);
  clip.keyout_slider.setValue(0.4f);
  clock.tick(k_step_ms);
  clip.render_frame();
  EXPECT_EQ(clip.output_texture, zvr_globalmediacache::default_texture);
  EXPECT_DOUBLE_EQ(clip.position, 0.0);
  EXPECT_FLOAT_EQ(clip.keyin_slider.getValue(), 0.7f) << "keys not clamped without a medium";
}

// The cue lies 5 s of playing time before the key-out, but no more than half way back. For 150
// frames (6 s) a full 5 s would land near 0.17, so 0.5 is used. At speed 2, 5 s of playing time
// cover 10 s of the medium, which is 0.5 of 20 s.
TEST_F(ClipPlaybackTest, CueBeforeKeyOut) {
  const struct {
    uint32_t frames;
    float speed_value;
    double expected;
  } cases[] = {{500, k_speed1, 0.75},  // 20 s: 5 s before the end
               {150, k_speed1, 0.5},   // 6 s: half way
               {500, k_still, 0.75},   // standstill counts as speed 1
               {500, k_speed2, 0.5}};  // 10 s of playing time at speed 2
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    frame_clock clock;
    fake_medium medium(c.frames, k_ms);
    zvr_clip clip;
    clip.set_media(&medium, true);
    clip.speed_slider.setValue(c.speed_value);
    clip.cue_before_key_out();
    EXPECT_NEAR(clip.position, c.expected, 1e-6);
    ASSERT_FALSE(medium.seeks.empty());
    // Seeks are recorded in frames: 500 x 0.75 = 375, give or take one.
    EXPECT_NEAR(medium.seeks.back(), c.frames * c.expected, 1.0);
  }
  zvr_clip bare;
  bare.keyout_slider.setValue(0.6f);
  bare.cue_before_key_out();
  EXPECT_NEAR(bare.position, 0.6, 1e-6) << "no medium: the key-out";
}

}  // namespace
}  // namespace zvr_ctest
