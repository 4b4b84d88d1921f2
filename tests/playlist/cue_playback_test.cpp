// The container's go command, the wind-down of earlier cues and the
// operations around them, on containers without a playlist.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include <wx/log.h>

#include "controls/slider.h"
#include "controls/spline_control.h"
#include "controls/text_buttons.h"
#include "cue_playback_fixture.h"
#include "log_capture.h"
#include "widgets/value_ramp.h"

namespace zvr_pbtest {
namespace {

// Records the notifications a container sends its parent.
class recording_parent : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 1; }
  // The unnamed third argument is dropped. The count tells a repeated notification from none,
  // since two identical ones leave the same last values.
  void child_changed(float child, float value, float, float kind) override {
    last_child = child;
    last_value = value;
    last_kind = kind;
    ++count;
  }
  // The start values of -1 differ from the 3, 0 and 1013 that the parent test expects, so a
  // notification that never arrives cannot pass for one.
  float last_child = -1, last_value = -1, last_kind = -1;
  int count = 0;
};

// Cells are set up by writing their fields directly, then driven through the container (play_func,
// stop, hold_running_clips) or by calling a cell's post_action alone. The second way tests the
// wind-down of one cell without a go around it.
class CuePlayback : public cue_playback_fixture {
 protected:
  // A timeline cell in column 0 marks whether the go ran its cue.
  // (It continues to its end when a later cue winds it down.)
  void mark_cue(int cue) {
    cell(0, cue).Type = playlistitem_timeline;
    cell(0, cue).TimelineStopBehavior = 2;
  }
  // The flag stays set after the run, so a test that wants to see a second run of the same cue
  // must clear it in between.
  bool ran(int cue) { return cell(0, cue).timeline_running; }

  // A curve through (0, a), (0.5, mid) and (1, b), made for the cell.
  void give_curve(zvr_playlistitem& c, double a, double mid, double b) {
    // The spline control exists only after this call, so it must come before set_points.
    c.create_timeline_spline(0.1);
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(c.timeline_spline_control);
    c.timeline_spline_control->set_points({{0.0, a}, {0.5, mid}, {1.0, b}}, 0);
  }
  // The vector owns the slider through a unique_ptr, so the returned reference survives later
  // additions and ends with receivers_.clear().
  zvr_slider& make_receiver(const wxString& name) {
    receivers_.push_back(std::make_unique<zvr_slider>());
    receivers_.back()->set_name(name);
    return *receivers_.back();
  }
  // The sliders are widgets and go while the registry still exists; the base teardown resets it.
  // Left to the fixture's destructor, they would outlive it.
  void TearDown() override {
    receivers_.clear();
    cue_playback_fixture::TearDown();
  }
  std::vector<std::unique_ptr<zvr_slider>> receivers_;
};

TEST_F(CuePlayback, TheGoChecksTheCurrentCueAgainstTheGrid) {
  struct t_case {
    int columns, cues, current;
    int after;
    bool warned;
    int runs;  // the cue that ran, -1 none
    const char* why;
  } cases[] = {
      {3, 20, 0, 1, false, 0, "the first cue runs and the next becomes current"},
      {3, 20, 19, 19, false, 19, "the last cue runs and stays current: the advance clamps"},
      {3, 20, 25, 25, true, -1, "beyond the grid: reported, nothing runs, the cue stays"},
      {3, 20, -33, -33, true, -1, "no current cue"},
      {0, 20, -1, -1, false, -1, "no columns: -1 is harmless"},
      {0, 20, 0, -1, false, -1, "no columns: 0 is harmless and ends at -1"},
  };
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.why);
    // Each call replaces container_, so references to the container or cells of the case before
    // are dead from here on.
    zvr_playlistcontainer& pl = make_container(k.columns, k.cues);
    if (k.columns > 0) {
      for (int q = 0; q < k.cues; ++q) mark_cue(q);
    }
    // Written directly because set_current_cue clamps: 25 would become 19 and the out-of-range
    // cases could not be reached.
    pl.current_cue = k.current;
    zvr_test::log_capture log;
    pl.play_func(true);
    EXPECT_EQ(pl.current_cue, k.after);
    // Compared with k.warned, this checks both directions: the line must appear in the warned
    // cases and must be absent in the others.
    EXPECT_EQ(log.contains("warn, jump outside playlist range " + std::to_string(k.current)), k.warned);
    if (k.columns > 0) {
      // Each cue is checked, not just the expected one. With runs = -1 no q matches, so the whole
      // column must have stayed still.
      for (int q = 0; q < k.cues; ++q) EXPECT_EQ(ran(q), q == k.runs) << "cue " << q;
    }
  }
}

TEST_F(CuePlayback, TheLastCueRunsAgainOnTheNextGo) {
  zvr_playlistcontainer& pl = make_container(1, 3);
  mark_cue(2);
  pl.current_cue = 2;
  pl.play_func(true);
  ASSERT_TRUE(ran(2));
  // Without this reset the flag left by the first go would satisfy the last check even if the
  // second go ran nothing.
  cell(0, 2).timeline_running = false;
  pl.play_func(true);
  EXPECT_TRUE(ran(2));
  EXPECT_EQ(pl.current_cue, 2);
}

TEST_F(CuePlayback, AManualEndClipInThePreviousCueOnlyGetsSentToItsEnd) {
  zvr_playlistcontainer& pl = make_container(2, 4);
  // The marker sits in column 0 and the ending clip in column 1: one such clip holds back the
  // whole cue, not just its own column.
  mark_cue(1);
  zvr_playlistitem& previous = cell(1, 0);
  run_trigger(previous);
  previous.ClipTriggerMode = "manual, end clip";
  previous.FadeOutTime = 1000;
  pl.current_cue = 1;
  // Taken before the go; the clip belongs to the fixture's clips_, so the reference stays valid
  // whatever happens to the layer.
  zvr_clip& clip = *previous.running_clip();

  pl.play_func(true);
  // Kind 39 is the condition that waits for the clip's end. Its margin is the cell's FadeOutTime,
  // here 1000 ms before the end, which leaves room for the fade.
  EXPECT_EQ(conditions_of(clip, 39), std::vector<wxString>{"(position_as_ms)>=(end_as_ms - 1000)"});
  EXPECT_EQ(pl.current_cue, 1);
  EXPECT_FALSE(ran(1));
  // A second go before the clip ends arms it again and still holds the cue.
  pl.play_func(true);
  // Arming adds an entry and does not replace the earlier one, so two goes leave two conditions of
  // this kind.
  EXPECT_EQ(conditions_of(clip, 39).size(), 2u);
  EXPECT_FALSE(ran(1));
  // The clip's end comes back as a go without the check: the cue runs.
  pl.play_func(false);
  EXPECT_TRUE(ran(1));
  EXPECT_EQ(pl.current_cue, 2);
}

TEST_F(CuePlayback, AManualEndClipWithoutFadeOutEndsTwoFramesEarly) {
  zvr_playlistcontainer& pl = make_container(1, 3);
  run_trigger(cell(0, 0));
  cell(0, 0).ClipTriggerMode = "manual, end clip";
  cell(0, 0).FadeOutTime = 0;
  pl.current_cue = 1;
  pl.play_func(true);
  // With no fade time the margin is counted in frames instead: at the fixture's 40 ms per frame,
  // two frames are 80 ms before the end.
  EXPECT_EQ(conditions_of(*cell(0, 0).running_clip(), 39),
            std::vector<wxString>{"(position_as_ms)>=(end_as_ms - one_frame_in_ms*2)"});
  EXPECT_EQ(pl.current_cue, 1);
}

TEST_F(CuePlayback, AManualEndClipWhoseLayerIsGoneDoesNotHoldTheCue) {
  zvr_playlistcontainer& pl = make_container(1, 3);
  zvr_layer& layer = run_trigger(cell(0, 0));
  cell(0, 0).ClipTriggerMode = "manual, end clip";
  // Only the layer goes; the cell keeps its type and its "manual, end clip" mode. The go must
  // therefore look at the layer, or it would wait for an end that never comes.
  ASSERT_TRUE(manager_->delete_layer(zvr_wptr<zvr_layer>(&layer)));
  mark_cue(1);
  pl.current_cue = 1;
  pl.play_func(true);
  EXPECT_TRUE(ran(1));
  EXPECT_EQ(pl.current_cue, 2);
}

TEST_F(CuePlayback, AWoundDownTriggerFadesOutAndIsClearedWhenTheFadeIsOver) {
  struct t_case {
    int fade_out;
    bool clear_on_end;
    bool ramp;
    const char* clear_condition;
  } cases[] = {
      {1000, true, true, "millis > 11000"},
      {1000, false, true, nullptr},  // the faded layer stays
      {0, true, false, "millis > 10000"},
  };
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.fade_out);
    zvr_playlistcontainer& pl = make_container(1, 4);
    zvr_layer& layer = run_trigger(cell(0, 0));
    // Not full opacity, so that the check of start_value shows the fade beginning at the layer's
    // present value and not at 1.
    layer.opacity_slider.setValue(0.8f);
    // Without a trigger here the current cue would be a gap in the column, and the choice would
    // depend on later cues, as in the gap test below.
    cell(0, 1).Type = playlistitem_trigger;  // the cue now current holds a trigger
    cell(0, 0).FadeOutTime = k.fade_out;
    cell(0, 0).ClearOnEnd = k.clear_on_end;
    pl.current_cue = 1;
    cell(0, 0).post_action();

    const t_value_ramp* ramp = layer.opacity_slider.value_ramp.get();
    if (k.ramp) {
      ASSERT_NE(ramp, nullptr);
      EXPECT_EQ(ramp->mode, 3);
      EXPECT_NEAR(ramp->start_value, 0.8, 1e-6);
      EXPECT_EQ(ramp->target, 0.0);
      EXPECT_EQ(ramp->duration, k.fade_out);
      // The frame time is 10000, so a fade of 1000 ends at 11000, the same moment that the clear
      // condition "millis > 11000" waits for. The layer is not removed while still visible.
      EXPECT_EQ(ramp->end_time, 10000.0 + k.fade_out);
    } else {
      // No ramp and an idle ramp of mode 0 both count as no fade.
      EXPECT_TRUE(ramp == nullptr || ramp->mode == 0);
    }
    // Kind 37 is the condition that clears the layer. It is compiled on the clip, not on the cell.
    const std::vector<wxString> clears = conditions_of(*cell(0, 0).running_clip(), 37);
    if (k.clear_condition) {
      EXPECT_EQ(clears, std::vector<wxString>{k.clear_condition});
    } else {
      EXPECT_TRUE(clears.empty());
    }
  }
}

TEST_F(CuePlayback, AWoundDownTriggerFadesHalfwayInHalfTheFadeOutTime) {
  zvr_playlistcontainer& pl = make_container(1, 3);
  zvr_layer& layer = run_trigger(cell(0, 0));
  layer.opacity_slider.setValue(1.0f);
  cell(0, 1).Type = playlistitem_trigger;
  cell(0, 0).FadeOutTime = 1000;
  // Keeps the layer in place after the fade, so its opacity can still be read at 11040.
  cell(0, 0).ClearOnEnd = false;
  pl.current_cue = 1;
  cell(0, 0).post_action();
  // 500 of 1000 ms have passed since the wind-down at 10000, so half of the opacity of 1 is left.
  run_frame(10500.0);
  EXPECT_NEAR(layer.opacity_slider.getValue(), 0.5f, 0.02f);
  // 40 ms past the ramp's end at 11000: the value must rest on the target and not run below it.
  run_frame(11040.0);
  EXPECT_NEAR(layer.opacity_slider.getValue(), 0.0f, 1e-6f);
}

TEST_F(CuePlayback, AGapInTheColumnKeepsTheClipUntilALaterTriggerTakesOver) {
  struct t_case {
    int later_trigger;    // cue of a later trigger, -1 none
    int jump_back_at;     // cue of a time condition jumping back to cue 0, -1 none
    bool kept;
    const char* log;
  } cases[] = {
      {4, -1, true, "pl2: item 0,0 skip remove, wait for next trigger to be current"},
      {-1, -1, false, "pl2: item 0,0 gap but no next trigger to be current"},
      {4, 3, false, "pl2: item 0,0 gap but no next trigger to be current"},
  };
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.log);
    zvr_playlistcontainer& pl = make_container(1, 6);
    zvr_layer& layer = run_trigger(cell(0, 0));
    cell(0, 0).FadeOutTime = 1000;
    // ClearOnEnd is left at its default, and the cases that are not kept expect a clear condition
    // all the same: this test relies on the default being on.
    if (k.later_trigger >= 0) cell(0, k.later_trigger).Type = playlistitem_trigger;
    if (k.jump_back_at >= 0) {
      zvr_playlistitem& jump = cell(0, k.jump_back_at);
      jump.Type = playlistitem_time_condition;
      // The token is compared in its translated form, so the test passes the word through the same
      // translation and not as plain text.
      jump.CondBackforthToken = wxGetTranslation("Go back");
      // 3 - 3 = 0. The jump stands before the trigger of cue 4, so the column returns to cue 0 and
      // that later trigger does not count as the next one.
      jump.CondJumpAmount = k.jump_back_at;  // lands on cue 0: at the trigger's own cue
    }
    pl.current_cue = 2;  // an empty cell
    zvr_test::log_capture log;
    cell(0, 0).post_action();
    EXPECT_TRUE(log.contains(k.log));
    // The ramp may be missing altogether, so its presence is tested before its mode is read.
    const bool fading = layer.opacity_slider.value_ramp && layer.opacity_slider.value_ramp->mode == 3;
    EXPECT_EQ(fading, !k.kept);
    EXPECT_EQ(conditions_of(*cell(0, 0).running_clip(), 37).empty(), k.kept);
  }
}

TEST_F(CuePlayback, AWoundDownTriggerWithoutClipIsLeftAlone) {
  zvr_playlistcontainer& pl = make_container(1, 3);
  zvr_playlistitem& c = cell(0, 0);
  c.Type = playlistitem_trigger;
  pl.current_cue = 1;
  zvr_test::log_capture log;
  c.post_action();
  // Each outcome of the gap check logs a line starting with "pl2:", so its absence shows that the
  // cell without a clip was left before that decision.
  EXPECT_FALSE(log.contains("pl2:"));
}

TEST_F(CuePlayback, AWoundDownAutoStepOrFadeDropsItsWaitAndTimers) {
  zvr_playlistcontainer& pl = make_container(1, 3);
  zvr_playlistitem& step = cell(0, 0);
  step.Type = playlistitem_auto_step;
  // The wait of an auto step is a condition of kind 38 on the cell itself, unlike kinds 37 and 39,
  // which sit on the clip.
  step.compile_condition("millis > 20000", zvr_wptr<zvr_widget>(&step), 38, true);
  step.timer_start = step.timer_base = 9000;
  step.timer_paused = true;
  zvr_playlistitem& fade = cell(0, 1);
  fade.Type = playlistitem_fade;
  fade.timer_start = fade.timer_base = 9000;
  // Past both cells, so each of them belongs to an earlier cue when it is wound down.
  pl.current_cue = 2;
  step.post_action();
  fade.post_action();
  EXPECT_FALSE(step.has_conditions());
  EXPECT_FALSE(step.timer_paused);
  EXPECT_EQ(step.timer_start, 0);
  EXPECT_EQ(step.timer_base, 0);
  EXPECT_EQ(fade.timer_start, 0);
  EXPECT_EQ(fade.timer_base, 0);
}

TEST_F(CuePlayback, AWoundDownTimelineEndsByItsStopBehaviour) {
  struct t_case {
    int behaviour;
    float receiver;  // -1: untouched
    bool running;
    int stop_start;
  } cases[] = {
      {0, 0.5f, false, -1},   // stop at the value under the marker
      {1, 0.8f, false, -1},   // jump to the end value
      {2, -1.0f, true, -1},   // continue to the end
      {3, -1.0f, true, 10000}, // go fast to the end from now
  };
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.behaviour);
    make_container(1, 3);
    zvr_playlistitem& t = cell(0, 0);
    t.Type = playlistitem_timeline;
    give_curve(t, 0.2, 0.5, 0.8);
    // A name of its own per case, since the sliders of earlier cases stay alive until TearDown.
    zvr_slider& receiver = make_receiver(wxString::Format("pbreceiver%d", k.behaviour));
    // 0.1 lies on none of the curve's points (0.2, 0.5, 0.8), so an untouched receiver cannot be
    // mistaken for one that was set.
    receiver.setValue(0.1f);
    // Filled by hand, so the cell has its receiver without a TimelineReceiver name to look up.
    t.receiver_cache = zvr_wptr<zvr_widget>(&receiver);
    // The marker stands on the curve's middle point, so behaviour 0 must give 0.5 and behaviour 1
    // the end value 0.8.
    t.timeline_spline_control->marker_x = 0.5f;
    t.timeline_running = true;
    t.timer_start = t.timer_base = 5000;
    t.TimelineStopBehavior = k.behaviour;
    t.post_action();
    EXPECT_NEAR(receiver.getValue(), k.receiver < 0 ? 0.1f : k.receiver, 0.01f);
    EXPECT_EQ(t.timeline_running, k.running);
    // -1 means that no fast ending is under way; behaviour 3 stores the current frame time, 10000.
    EXPECT_EQ(t.stop_start, k.stop_start);
    // A stopped timeline lets go of its receiver, while one that runs on still needs it to write
    // its remaining values.
    EXPECT_EQ(static_cast<bool>(t.receiver_cache), k.running);
  }
}

TEST_F(CuePlayback, ATimelineStartsAndAStopTimelineBringsTheColumnsTimelinesToAnEnd) {
  zvr_playlistcontainer& pl = make_container(2, 4);
  zvr_playlistitem& timeline = cell(1, 0);
  timeline.Type = playlistitem_timeline;
  timeline.TimelineDuration = 10000;
  timeline.TimelineStopBehavior = 2;
  // A leftover from an earlier stop. The start must put it back to -1, or the new run would begin
  // as one already being ended.
  timeline.stop_start = 500;
  pl.current_cue = 0;
  pl.play_func(true);
  EXPECT_TRUE(timeline.timeline_running);
  EXPECT_EQ(timeline.timer_start, 10000);
  EXPECT_EQ(timeline.timer_base, 10000);
  EXPECT_EQ(timeline.stop_start, -1);

  zvr_playlistitem& stopper = cell(1, 2);
  stopper.Type = playlistitem_stop_timeline;
  stopper.TimelineStopDuration = 2000;
  // 3000 ms into a timeline of 10000 ms, so 7000 ms would remain without the stop.
  set_frame_time(13000.0);
  pl.current_cue = 2;
  pl.play_func(true);
  // It ends 2000 ms from now: started as if 10000 - 2000 ms ago.
  EXPECT_EQ(timeline.timer_start, 13000 + 2000 - 10000);
  // The new start is 5000: at 13000 the timeline counts 8000 of its 10000 ms as passed and has the
  // wanted 2000 left. The end is moved by shifting the start, not by changing the duration.
  EXPECT_EQ(timeline.timer_base, 13000 + 2000 - 10000);
}

TEST_F(CuePlayback, StopPutsEachReceiverWhereTheTimelinesBeforeTheCueLeaveIt) {
  struct t_case {
    int cue;
    float value;
    const char* why;
  } cases[] = {
      {0, 0.2f, "no timeline before: the start of the first one (cue 3)"},
      {5, 0.8f, "the end of the cue 3 timeline"},
      {9, 0.9f, "the end of the cue 7 timeline, the last before"},
  };
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.why);
    zvr_playlistcontainer& pl = make_container(1, 10);
    zvr_slider& receiver = make_receiver("/zvr/pbstopreceiver");
    receiver.setValue(0.5f);
    for (int q : {3, 7}) {
      zvr_playlistitem& t = cell(0, q);
      t.set_type(playlistitem_timeline);  // in the update set: its frames move its receiver
      t.TimelineReceiver = "/zvr/pbstopreceiver";
      // The two curves end at different values, 0.8 and 0.9, so the receiver shows which timeline
      // decided its place.
      if (q == 3)
        give_curve(t, 0.2, 0.5, 0.8);
      else
        give_curve(t, 0.3, 0.6, 0.9);
      t.timeline_running = true;
      t.timer_start = t.timer_base = 4000;
    }
    // Cue 1 lies after the stop cue in the first case and before it in the others; its wait is
    // dropped either way.
    zvr_playlistitem& waiting = cell(0, 1);
    waiting.Type = playlistitem_auto_step;
    waiting.compile_condition("millis > 99999", zvr_wptr<zvr_widget>(&waiting), 38, true);
    waiting.timer_paused = true;
    waiting.timer_start = 7000;

    pl.stop(k.cue);
    EXPECT_NEAR(receiver.getValue(), k.value, 0.01f);
    EXPECT_FALSE(waiting.has_conditions());
    EXPECT_FALSE(waiting.timer_paused);
    EXPECT_EQ(waiting.timer_start, 0);
    for (int q : {3, 7}) {
      EXPECT_EQ(cell(0, q).timer_start, 0);
      // Both timelines must let go, also the one behind the stop cue: with cue 5, the timeline of
      // cue 7 has no say in the value but was running too.
      EXPECT_FALSE(cell(0, q).receiver_cache);
    }
    // Nothing runs on to move the receiver again.
    run_frame(30000.0);
    // The frame at 30000 is long after the timelines' start at 4000. One still running would write
    // its own value over the one that stop() set.
    EXPECT_NEAR(receiver.getValue(), k.value, 0.01f);
    // The next case makes a slider of the same name, and the lookup by name must not find this
    // one.
    receivers_.clear();
  }
}

TEST_F(CuePlayback, ClearColumnRemovesTheLayersOfThatColumnOnly) {
  zvr_playlistcontainer& pl = make_container(2, 3);
  run_trigger(cell(0, 0));
  run_trigger(cell(0, 1));
  run_trigger(cell(1, 0));
  pl.clear_column(0);
  EXPECT_FALSE(cell(0, 0).running_layer);
  EXPECT_FALSE(cell(0, 1).running_layer);
  EXPECT_TRUE(cell(1, 0).running_layer);
  // The column's entry itself is gone from the map, not just emptied; hence count() here and at()
  // for the column that still has one.
  EXPECT_EQ(pl.running_cells.count(0), 0u);
  EXPECT_EQ(pl.running_cells.at(1).size(), 1u);
  EXPECT_EQ(cell(0, 0).Type, playlistitem_trigger) << "the cell keeps its settings";
}

TEST_F(CuePlayback, TheRunningSetGainsAndLosesCellsByTheirLayer) {
  zvr_playlistcontainer& pl = make_container(2, 3);
  zvr_layer& layer = run_trigger(cell(1, 0));
  // Both cells are recorded with the same layer: the set counts cells, not layers.
  const zvr_wptr<zvr_layer> live(&layer);
  pl.set_running_item(zvr_wptr<zvr_playlistitem>(&cell(1, 1)), live);
  EXPECT_EQ(pl.running_cells.at(1).size(), 2u);
  // An empty layer pointer is the request to forget the cell; there is no separate call for it.
  pl.set_running_item(zvr_wptr<zvr_playlistitem>(&cell(1, 0)), zvr_wptr<zvr_layer>());
  EXPECT_EQ(pl.running_cells.at(1).size(), 1u);
  pl.set_running_item(zvr_wptr<zvr_playlistitem>(&cell(1, 1)), zvr_wptr<zvr_layer>());
  EXPECT_EQ(pl.running_cells.count(1), 0u) << "an emptied column leaves the map";
  // Forgetting a cell of a column with no record changes nothing.
  pl.set_running_item(zvr_wptr<zvr_playlistitem>(&cell(0, 0)), zvr_wptr<zvr_layer>());
  EXPECT_TRUE(pl.running_cells.empty());
  // A null cell is refused even with a live layer.
  EXPECT_THROW(pl.set_running_item(zvr_wptr<zvr_playlistitem>(), live), std::runtime_error);
}

TEST_F(CuePlayback, StopAllItemsForgetsTheRunningCellsAndEveryWait) {
  zvr_playlistcontainer& pl = make_container(2, 3);
  run_trigger(cell(0, 0));
  zvr_playlistitem& step = cell(1, 1);
  step.Type = playlistitem_auto_step;
  step.compile_condition("millis > 20000", zvr_wptr<zvr_widget>(&step), 38, true);
  step.timer_start = step.timer_base = 9000;
  pl.stop_all_items();
  EXPECT_TRUE(pl.running_cells.empty());
  EXPECT_FALSE(step.has_conditions());
  EXPECT_EQ(step.timer_start, 0);
  EXPECT_EQ(step.timer_base, 0);
}

TEST_F(CuePlayback, ACueIsPlayedOnceForItsCellsUntilTheCueMovesAgain) {
  zvr_playlistcontainer& pl = make_container(2, 5);
  // The state after cue 0 has run: its cells are playing and cue 1 is next.
  pl.current_cue = 1;
  // Two "auto" clips of cue 0 ending together.
  EXPECT_TRUE(pl.play_item_cue(&cell(0, 0)));
  EXPECT_EQ(pl.current_cue, 2);
  // The guard holds the cue of the cell that asked, not the cue that was played. The second cell
  // of cue 0 is therefore refused, and cue 2 is not started by accident.
  EXPECT_EQ(pl.last_played_cue, 0);
  EXPECT_FALSE(pl.play_item_cue(&cell(1, 0)));
  EXPECT_EQ(pl.current_cue, 2);
  // Moving the cue clears the guard.
  pl.set_current_cue(1, false);
  EXPECT_EQ(pl.last_played_cue, -33);
  // -33 matches no cue, so the same cell that was refused above may play again.
  EXPECT_TRUE(pl.play_item_cue(&cell(1, 0)));
  EXPECT_THROW(pl.play_item_cue(nullptr), std::runtime_error);
}

TEST_F(CuePlayback, SetCurrentCueClampsAndTellsThePlaylist) {
  zvr_playlistcontainer& pl = make_container(2, 20);
  recording_parent parent;
  pl.set_parent(zvr_wptr<zvr_widget>(&parent), 3);
  const int cases[][2] = {{-5, 0}, {7, 7}, {19, 19}, {25, 19}};
  for (const auto& k : cases) {
    // A guard value other than -33, so that the reset is seen in each case.
    pl.last_played_cue = 4;
    const int before = parent.count;
    pl.set_current_cue(k[0], true);
    EXPECT_EQ(pl.current_cue, k[1]) << k[0];
    EXPECT_EQ(pl.last_played_cue, -33);
    // One notification per call, also when the requested cue was clamped (-5 to 0, 25 to 19).
    EXPECT_EQ(parent.count, before + 1);
    EXPECT_EQ(parent.last_child, 3.0f);
    EXPECT_EQ(parent.last_value, 0.0f);
    EXPECT_EQ(parent.last_kind, 1013.0f);
  }
  // The parent is a local and dies at the end of the test, while the container lives until
  // TearDown; it must not keep pointing to it.
  pl.set_parent(zvr_wptr<zvr_widget>(), -33);
}

TEST_F(CuePlayback, APauseHoldsTheClipsAndMovesAnAutoStepsWait) {
  zvr_playlistcontainer& pl = make_container(2, 3);
  run_trigger(cell(0, 0));
  zvr_clip& clip = *cell(0, 0).running_clip();
  // A mode other than plain playing, so the release must bring back the mode from before the hold.
  clip.set_play_mode("loop");
  zvr_playlistitem& step = cell(1, 0);
  step.Type = playlistitem_auto_step;
  step.FadeTargetTime = 10000;
  step.arm_timer_condition(4000);
  ASSERT_TRUE(step.has_conditions());

  pl.hold_running_clips(true);
  EXPECT_EQ(zvr_clip::mode_name_of(clip.mode_slider.getValue()), "stop");
  EXPECT_FALSE(step.has_conditions());
  EXPECT_TRUE(step.timer_paused);

  // Moves the start by a pause of 60000 ms, so the wait must now end at 64000 + 10000 = 74000 and
  // no longer at 14000.
  step.timer_start = 4000 + 60000;  // the paused clock moved it on by the pause
  pl.hold_running_clips(false);
  EXPECT_EQ(zvr_clip::mode_name_of(clip.mode_slider.getValue()), "loop");
  EXPECT_FALSE(step.timer_paused);
  // Exactly one wait: the release must not leave the old one beside the new.
  ASSERT_EQ(conditions_of(step, 38).size(), 1u);
  EXPECT_NE(conditions_of(step, 38)[0].Find("74000"), wxNOT_FOUND) << conditions_of(step, 38)[0];
}

TEST_F(CuePlayback, ASecondHoldDoesNotArmAPausedWait) {
  zvr_playlistcontainer& pl = make_container(1, 3);
  zvr_playlistitem& step = cell(0, 0);
  step.Type = playlistitem_auto_step;
  step.FadeTargetTime = 10000;
  step.arm_timer_condition(4000);
  pl.hold_running_clips(true);
  // The step now has no condition but is marked as paused. A hold that merely switched the state
  // over would arm it again here.
  pl.hold_running_clips(true);
  EXPECT_FALSE(step.has_conditions());
  EXPECT_TRUE(step.timer_paused);
}

TEST_F(CuePlayback, CuesAreFoundByTheStartOfTheirComment) {
  zvr_playlistcontainer& pl = make_container(2, 5);
  const char* comments[] = {"Intro", "Intro 2", "7", "Verse", "8"};
  for (int q = 0; q < 5; ++q) pl.row_comments[static_cast<std::size_t>(q)]->text = comments[q];
  // The match is case-sensitive and takes the first hit: "Intro" fits cues 0 and 1 and gives 0,
  // "Intro " with its space fits only cue 1, and the empty text fits at once at cue 0.
  const std::pair<const char*, int> finds[] = {
      {"Intro", 0}, {"Intro ", 1}, {"intro", -1}, {"Ve", 3}, {"Chorus", -1}, {"", 0}};
  for (const auto& f : finds) EXPECT_EQ(pl.find_cue_by_comment(f.first), f.second) << f.first;

  // In column 1, with no trigger in column 0: the title search has to go across the columns.
  cell(1, 2).Type = playlistitem_trigger;
  cell(1, 2).text = "Song";
  const std::pair<int, const char*> titles[] = {
      {2, "Song"},    // a number: the cue's first trigger names it
      {4, "8"},       // a number without trigger
      {3, "Verse"},   // a comment of words stays
      {-1, "-"}, {5, "-"}};
  for (const auto& t : titles) EXPECT_EQ(pl.cue_title(t.first), t.second) << t.first;

  // This destroys the container that pl refers to, so the last check goes through container_.
  make_container(0, 0);
  EXPECT_EQ(container_->find_cue_by_comment("Intro"), -1);
}

}  // namespace
}  // namespace zvr_pbtest
