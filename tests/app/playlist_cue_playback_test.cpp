// Cues of the running program's playlist, driven by oscsend on loopback with
// the frame clock stepped by hand: what the output shows frame by frame
// while a still picture of the preload bank is faded in, faded out and
// cleared, advanced by itself, started late and jumped over; what a running
// cue's clip does when its cell, cue or column is removed or the playlist is
// cleared; and a rehearsal trigger's keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <wx/filename.h>

#include "clips/clip.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "controls/text_buttons.h"
#include "core/process_state.h"
#include "log_capture.h"
#include "output_pictures.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_file_commands.h"
#include "playlist/playlist_item.h"
#include "program_test.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/widget_resolver_links.h"

namespace {


class PlaylistCuePlayback : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    start_program_with_osc(64, 36);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(widget_resolver_links().playlist) << "installed by the start-up";
    playlist_ = dynamic_cast<zvr_playlist*>(widget_resolver_links().playlist().get());
    ASSERT_NE(playlist_, nullptr);
    ASSERT_NE(playlist_->active(), nullptr);
    ASSERT_NE(zvr_preloadbank::instance, nullptr);
    // The first frames run before the frame time follows the stepped clock.
    ASSERT_TRUE(frames_until([] { return frame_time_ms.load() >= 30000; }));
  }
  bool send(const std::string& arguments) const { return send_osc(arguments); }
  // One GO by OSC; the frame time at which it ran.
  int32_t go() {
    const int32_t before = container().current_cue;
    EXPECT_TRUE(send("/zvr/playlist/play f 0"));
    EXPECT_TRUE(frames_until([&] { return container().current_cue != before; }));
    return frame_time_ms.load();
  }

  zvr_playlistcontainer& container() { return *playlist_->active(); }
  zvr_playlistitem& cell(int column, int cue) { return *container().get_item(column, cue); }

  // A still of one colour into preload place `place` (from 0).
  void preload_still(int place, const std::string& name, const zvr_test::t_rgb& colour) {
    const wxString file = zvr_test::write_still(name, colour, 64, 36);
    ASSERT_FALSE(file.empty());
    zvr_wptr<zvr_preloadclip> clip = zvr_preloadbank::instance->get_clip(place);
    ASSERT_TRUE(clip);
    clip->open_media(file, preload_reset);
    ASSERT_NE(clip->media, nullptr);
  }
  // A trigger cell of preload place `place`.
  zvr_playlistitem& trigger_cell(int column, int cue, int place) {
    zvr_playlistitem& c = cell(column, cue);
    c.set_type(playlistitem_trigger);
    c.PreloadIndex = place + 1;
    c.PreloadIndexString.clear();
    return c;
  }

  int grey_level() { return output_centre()[0]; }
  // Frames of `step` ms until the frame time reaches `time_ms`.
  bool frames_to(int32_t time_ms, double step = 40.0) {
    while (frame_time_ms.load() < time_ms)
      if (!frame(step)) return false;
    return true;
  }

  zvr_playlist* playlist_ = nullptr;
};

TEST_F(PlaylistCuePlayback, GoFadesTheFirstTriggerInAndTheNextGoFadesItOutAndClearsIt) {
  preload_still(0, "white", {200, 200, 200});
  zvr_playlistitem& first = trigger_cell(0, 0, 0);
  first.FadeInTime = 1000;
  first.FadeOutTime = 1000;
  first.ClearOnEnd = true;
  first.ClipTriggerMode = "manual";
  container().row_comments[0]->text = "Opening";
  ASSERT_EQ(container().current_cue, 0);

  const int32_t start = go();
  EXPECT_EQ(container().current_cue, 1);
  ASSERT_TRUE(first.running_layer) << "launched into a layer";
  EXPECT_EQ(playlist_->running_cue_title.text, "Opening");
  EXPECT_EQ(playlist_->next_cue_title.text, "2");

  // Read back at fixed frame steps: the layer's opacity ramps 0 -> 1 over FadeInTime.
  ASSERT_TRUE(frames_to(start + 80));
  EXPECT_LT(grey_level(), 40);
  ASSERT_TRUE(frames_to(start + 520));
  EXPECT_NEAR(grey_level(), 100, 25);
  ASSERT_TRUE(frames_to(start + 1080));
  EXPECT_NEAR(grey_level(), 200, 4);
  ASSERT_TRUE(frames_to(start + 3000));
  EXPECT_NEAR(grey_level(), 200, 4) << "a manual cue plays on";

  // The next GO: cue 1 of the column is empty and nothing later triggers,
  // so the clip fades out over FadeOutTime and ClearOnEnd removes its layer.
  const int32_t second = go();
  EXPECT_EQ(container().current_cue, 2);
  ASSERT_TRUE(frames_to(second + 520));
  EXPECT_NEAR(grey_level(), 100, 25);
  EXPECT_TRUE(first.running_layer);
  ASSERT_TRUE(frames_to(second + 1120));
  EXPECT_FALSE(first.running_layer) << "removed when the fade-out is over";
  ASSERT_TRUE(frame());
  EXPECT_LT(grey_level(), 5);
}

TEST_F(PlaylistCuePlayback, AnAutoCueRunsTheNextCueAtItsClipsEnd) {
  preload_still(0, "white", {200, 200, 200});
  preload_still(1, "red", {200, 0, 0});
  // A still plays 1000 ms; "auto" fades it out (over nothing) and goes on.
  zvr_playlistitem& first = trigger_cell(0, 0, 0);
  first.FadeInTime = 0;
  first.FadeOutTime = 0;
  first.ClipTriggerMode = "auto";
  zvr_playlistitem& second = trigger_cell(0, 1, 1);
  second.FadeInTime = 0;
  second.ClipTriggerMode = "manual";

  const int32_t start = go();
  ASSERT_EQ(container().current_cue, 1);
  ASSERT_TRUE(frames_to(start + 520));
  EXPECT_TRUE(zvr_test::near(output_centre(), {200, 200, 200}, 4));
  EXPECT_EQ(container().current_cue, 1);
  ASSERT_TRUE(frames_until([&] { return container().current_cue == 2; }));
  EXPECT_GE(frame_time_ms.load(), start + 1000);
  EXPECT_LE(frame_time_ms.load(), start + 1200);
  EXPECT_TRUE(second.running_layer);
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  EXPECT_TRUE(zvr_test::near(output_centre(), {200, 0, 0}, 4));
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(frame());
  EXPECT_EQ(container().current_cue, 2) << "advanced once";
}

TEST_F(PlaylistCuePlayback, AStartDelayTriggersInTheFirstFrameAfterIt) {
  preload_still(0, "white", {200, 200, 200});
  zvr_playlistitem& first = trigger_cell(0, 0, 0);
  first.StartDelay = 500;
  first.FadeInTime = 0;

  // Frames come every 40 ms: the last one before the delay is over is at
  // +480, the first after it at +520.
  const int32_t start = go();
  EXPECT_FALSE(first.running_layer);
  while (frame_time_ms.load() + 40 <= start + 500) {
    ASSERT_TRUE(frame());
    ASSERT_FALSE(first.running_layer) << "at " << frame_time_ms.load() - start << " ms";
  }
  ASSERT_TRUE(frame());
  EXPECT_GT(frame_time_ms.load(), start + 500);
  EXPECT_TRUE(first.running_layer) << "at " << frame_time_ms.load() - start << " ms";
}

TEST_F(PlaylistCuePlayback, ATimeConditionThatHoldsJumpsOverCues) {
  // After midnight holds all day (but at 00:00:00.000 itself).
  zvr_playlistitem& condition = cell(0, 0);
  condition.set_type(playlistitem_time_condition);
  condition.CondSwitchToken = "After";
  condition.CondTimeToken = 0;
  condition.CondBackforthToken = "Go forward";
  condition.CondJumpAmount = 3;
  container().row_comments[3]->text = "Finale";

  go();
  EXPECT_EQ(container().current_cue, 3) << "cue 3 is the next one played";
  EXPECT_EQ(playlist_->next_cue_title.text, "Finale");

  // Before midnight never holds: the cue simply advances.
  zvr_playlistitem& never = cell(0, 3);
  never.set_type(playlistitem_time_condition);
  never.CondSwitchToken = "Before";
  never.CondTimeToken = 0;
  never.CondBackforthToken = "Go back";
  go();
  EXPECT_EQ(container().current_cue, 4);
}

TEST_F(PlaylistCuePlayback, APauseDuringAnAutoStepsWaitMakesItEndLateByThePause) {
  // A wait of 10 s, paused after about 4 s for 60 s: it ends the rest of
  // the wait after the resume.
  zvr_playlistitem& step = cell(0, 0);
  step.set_type(playlistitem_auto_step);
  step.FadeTargetTime = 10000;
  step.CondBackforthToken = "Go forward";
  step.CondJumpAmount = 2;

  const int32_t start = go();
  ASSERT_EQ(container().current_cue, 1);
  ASSERT_TRUE(frames_to(start + 4000));
  ASSERT_TRUE(send("/zvr/playlist/pause f 0"));
  ASSERT_TRUE(frames_until([this] { return playlist_->paused; }));
  // A loaded machine hands the datagram over some frames after it was sent:
  // what counts is the frame time the pause took.
  const int32_t waited = playlist_->pause_time - start;
  ASSERT_GE(waited, 4000);
  ASSERT_LT(waited, 9000);
  // Paused, the frames may come coarse.
  ASSERT_TRUE(frames_to(start + 64000, 1000.0));
  EXPECT_EQ(container().current_cue, 1) << "the wait is held";
  ASSERT_TRUE(send("/zvr/playlist/play f 0"));
  ASSERT_TRUE(frames_until([this] { return !playlist_->paused; }));
  const int32_t resumed = playlist_->pause_time;
  const int32_t left = 10000 - waited;
  ASSERT_TRUE(frames_to(resumed + left - 120));
  EXPECT_EQ(container().current_cue, 1);
  // The step jumps to cue 2 and plays it at once.
  ASSERT_TRUE(frames_until([this] { return container().current_cue == 3; }));
  EXPECT_NEAR(frame_time_ms.load() - resumed, left, 80);
}

// A running cue's cell leaves the grid by a removal of its cell, its cue
// or a column. The cell's clip goes with it; a clip of a column that only
// moved keeps playing, and the Clear Clip cue of the column it moved to
// removes it. Every later GO runs without a fault.
struct t_removal {
  const char* name;
  int32_t menu_command;
  int column;        // the cell whose menu is used, at cue 0
  bool clip_stays;   // the running cell is not the one removed
  int clear_column;  // the one column with Clear Clip cues; -1 every column
};

class PlaylistRunningCueRemoval : public PlaylistCuePlayback, public ::testing::WithParamInterface<t_removal> {};

TEST_P(PlaylistRunningCueRemoval, TheClipGoesWithItsCellAndTheClearCueFindsTheOthers) {
  const t_removal& removal = GetParam();
  preload_still(0, "white", {200, 200, 200});
  zvr_playlistitem& running = trigger_cell(1, 0, 0);
  running.FadeInTime = 0;
  running.ClipTriggerMode = "manual";
  go();
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  ASSERT_NEAR(grey_level(), 200, 4);

  zvr_test::log_capture log;
  cell(removal.column, 0).on_menu_command(removal.menu_command);
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  if (removal.clip_stays) {
    EXPECT_NEAR(grey_level(), 200, 4) << "the running cell only moved";
  } else {
    EXPECT_LT(grey_level(), 5) << "the removed cell's clip stays on the output";
  }

  // Clear Clip cues at the current cue, twice.
  for (int round = 0; round < 2; ++round) {
    for (int column = 0; column < container().column_count(); ++column)
      if (removal.clear_column < 0 || column == removal.clear_column)
        cell(column, container().current_cue).set_type(playlistitem_clear);
    go();
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    EXPECT_LT(grey_level(), 5) << "round " << round;
  }
  EXPECT_FALSE(log.contains("Null pointer"));
  EXPECT_FALSE(log.contains("S016"));
}

INSTANTIATE_TEST_SUITE_P(
    Removals, PlaylistRunningCueRemoval,
    ::testing::Values(t_removal{"RunningCell", zvr_playlistitem::menu_remove_cell, 1, false, -1},
                      t_removal{"RunningCue", zvr_playlistitem::menu_remove_cue, 1, false, -1},
                      t_removal{"RunningColumn", zvr_playlistitem::menu_remove_column, 1, false, -1},
                      // The running column is column 0 now: its Clear Clip cue alone must find it.
                      t_removal{"ColumnBeforeIt", zvr_playlistitem::menu_remove_column, 0, true, 0}),
    [](const ::testing::TestParamInfo<t_removal>& info) { return std::string(info.param.name); });

TEST_F(PlaylistCuePlayback, ClearPlaylistTakesThePlayingClipOffTheOutput) {
  preload_still(0, "white", {200, 200, 200});
  zvr_playlistitem& running = trigger_cell(0, 0, 0);
  running.FadeInTime = 0;
  running.ClipTriggerMode = "manual";
  go();
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  ASSERT_NEAR(grey_level(), 200, 4);
  playlist_clear_command(*playlist_);
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  EXPECT_LT(grey_level(), 5);
  EXPECT_TRUE(container().running_cells_of_column(0).empty());
}

// A movie played once holds its last frame; with "Clear on end" its end
// takes it off the output, though the cue is manual and waits for a go.
TEST_F(PlaylistCuePlayback, ClearOnEndTakesAManualMoviesLastFrameOffTheOutputAtItsEnd) {
  const std::string folder = zvr_test::scratch_directory() + "clear-on-end";
  wxFileName::Mkdir(wxString::FromUTF8(folder.c_str()), 0777, wxPATH_MKDIR_FULL);
  const std::string movie = folder + "/white.mp4";
  const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i color=c=white:s=64x36:rate=25 -t 1 -c:v mpeg4 -q:v 2 '" +
                           movie + "'";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "ffmpeg cannot make the movie";
  zvr_wptr<zvr_preloadclip> preload = zvr_preloadbank::instance->get_clip(0);
  ASSERT_TRUE(preload);
  preload->open_media(wxString::FromUTF8(movie.c_str()), preload_reset);
  ASSERT_NE(preload->media, nullptr);

  struct t_case {
    bool clear_on_end;
    bool cleared;
  };
  for (const t_case c : {t_case{true, true}, t_case{false, false}}) {
    zvr_playlistitem& last = trigger_cell(0, 0, 0);
    last.FadeInTime = 0;
    last.FadeOutTime = 0;
    last.ClearOnEnd = c.clear_on_end;
    last.ClipTriggerMode = "manual";
    last.ClipPlayMode = "oneshot";
    container().set_current_cue(0, false);
    const int32_t start = go();
    ASSERT_TRUE(last.running_layer);
    ASSERT_TRUE(frames_to(start + 400));
    EXPECT_GT(grey_level(), 200) << "the movie plays";
    ASSERT_TRUE(frames_to(start + 2000));
    ASSERT_TRUE(frame());
    EXPECT_EQ(static_cast<bool>(last.running_layer), !c.cleared) << c.clear_on_end;
    if (c.cleared)
      EXPECT_LT(grey_level(), 5) << "the last frame left the output";
    else
      EXPECT_GT(grey_level(), 200) << "without it the last frame stays";
    playlist_clear_command(*playlist_);
    ASSERT_TRUE(frame());
  }
}

// In rehearsal mode a trigger plays its cell's range; times never set (-33)
// leave the clip's own key points, each on its own.
TEST_F(PlaylistCuePlayback, ARehearsalTriggerUsesTheSetTimesAndKeepsTheClipsKeysForUnsetOnes) {
  struct t_case {
    int32_t in_ms, out_ms;
    float key_in, key_out;
  };
  const t_case cases[] = {{-33, -33, 0.0f, 1.0f}, {250, 750, 0.25f, 0.75f}, {-33, 500, 0.0f, 0.5f}, {400, -33, 0.4f, 1.0f}};
  preload_still(0, "white", {200, 200, 200});
  playlist_->rehearsal_switch.setValue(1.0f);
  int cue = 0;
  for (const t_case& c : cases) {
    zvr_playlistitem& t = trigger_cell(0, cue, 0);
    t.FadeInTime = 0;
    t.ClipTriggerMode = "manual";
    t.RehearsalInTime = c.in_ms;
    t.RehearsalOutTime = c.out_ms;
    ASSERT_EQ(container().current_cue, cue);
    go();
    ASSERT_TRUE(t.running_layer) << "cue " << cue;
    const zvr_wptr<zvr_clip> clip = t.running_clip();
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->keyin_slider.getValue(), c.key_in, 0.01f) << "in " << c.in_ms << ", out " << c.out_ms;
    EXPECT_NEAR(clip->keyout_slider.getValue(), c.key_out, 0.01f) << "in " << c.in_ms << ", out " << c.out_ms;
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    EXPECT_NEAR(grey_level(), 200, 4) << "in " << c.in_ms << ", out " << c.out_ms;
    ++cue;
  }
  playlist_->rehearsal_switch.setValue(0.0f);
}

}  // namespace
