// What the cells of each kind do when their cue plays: send DMX and MIDI,
// fade, clear after a fade, wait for a start delay, load a keystone file,
// and the time and date conditions with the jumps they make.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/datetime.h>

#include "cue_trigger_fixture.h"
#include "io/io_dmx.h"
#include "io/io_midi.h"
#include "io/io_timer.h"
#include "log_capture.h"
#include "platform/midi_backend_memory.h"

namespace zvr_cuetest {
namespace {

// Sets TZ for the life of the object and gives it back after.
class zone_scope {
 public:
  // The old value is copied into a string before setenv runs, since the pointer from getenv may no
  // longer be valid afterwards. tzset makes the C library take up the new zone.
  explicit zone_scope(const char* zone) {
    if (const char* old = std::getenv("TZ")) {
      had_ = true;
      old_ = old;
    }
    setenv("TZ", zone, 1);
    tzset();
  }
  // A variable that was not set before is removed again rather than left empty, which would be a
  // different setting.
  ~zone_scope() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // A copy would restore the variable a second time, possibly in the middle of another scope.
  zone_scope(const zone_scope&) = delete;
  zone_scope& operator=(const zone_scope&) = delete;

 private:
  // Tells an unset TZ from one that was set to an empty string.
  bool had_ = false;
  std::string old_;
};

// The timer's clock is static and outlives a test, so it is saved once the base fixture is up and
// put back before the base is torn down.
class CueKinds : public cue_fixture {
 protected:
  void SetUp() override {
    cue_fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    clock_before_ = zvr_iotimer::clock;
  }
  void TearDown() override {
    zvr_iotimer::clock = clock_before_;
    cue_fixture::TearDown();
  }
  // The timer device's clock at a local time.
  static void set_clock(int year, int month, int day, int h, int m, int s, int ms = 0) {
    // wxDateTime counts months from 0, so June, passed as 6, becomes 5.
    zvr_iotimer::clock = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1),
                                    year, static_cast<wxDateTime::wxDateTime_t>(h), static_cast<wxDateTime::wxDateTime_t>(m),
                                    static_cast<wxDateTime::wxDateTime_t>(s), static_cast<wxDateTime::wxDateTime_t>(ms));
  }
  // A time or date condition cell in column 0 that moves `amount` rows.
  zvr_playlistitem& condition_cell(int cue, int type, const char* when, const char* jump, int amount) {
    // Only the switch, direction and amount are filled in; the time, date or row name to compare
    // with is left to the caller.
    zvr_playlistitem& c = cell(0, cue);
    c.set_type(type);
    c.CondSwitchToken = when;
    c.CondBackforthToken = jump;
    c.CondJumpAmount = amount;
    return c;
  }

  wxDateTime clock_before_;
};

// The value must arrive unscaled and on the same zero-based channel that the cell holds. 127 and
// 128 lie on both sides of the signed byte limit, and 254 and 255 at the upper end of the range.
TEST_F(CueKinds, send_dmx_delivers_the_entered_value_to_the_output_buffer) {
  // No Art-Net, no USB interface: only the output buffer.
  cfg().set_string("/io/dmx/artnet/", "networkinterface", "127.0.0.1");
  cfg().set_string("/io/dmx/artnet/", "output_address", "127.0.0.1");
  cfg().set_bool("/io/dmx/artnet/", "open_artnet", false);
  cfg().set_bool("/io/dmx/", "connectonstart", false);
  zvr_iodmx dmx;
  // The cell finds the device through this global pointer, which is cleared again below while the
  // local object still exists.
  zvr_set_iodmx_instance(&dmx);
  zvr_playlistitem& c = cell(0, 0);
  c.set_type(playlistitem_send_dmx);
  for (int channel : {0, 5, 255}) {
    c.DMXChannel = channel;
    for (int value : {0, 1, 127, 128, 200, 254, 255}) {
      SCOPED_TRACE(testing::Message() << "channel " << channel << " value " << value);
      c.DMXValue = value;
      c.run_kind(10000);
      EXPECT_EQ(dmx.output_channel(0, channel), value);
    }
  }
  zvr_set_iodmx_instance(nullptr);
  c.run_kind(10000);  // without a device: nothing
}

TEST_F(CueKinds, send_midi_delivers_the_entered_value_as_a_control_change) {
  wxArrayString active;
  active.Add("Synth (output)");
  cfg().set_string_array("/io/midi/devices/", "active_midi_devices", active);
  auto owned = std::make_unique<zvr_memory_midi_backend>(std::vector<t_midi_device_info>{{"Synth", false, true}});
  // The raw pointer is taken before ownership moves into the MIDI device, and it is how the test
  // reads what was sent. It is valid only as long as that device lives.
  zvr_memory_midi_backend* library = owned.get();
  zvr_iomidi midi(std::move(owned));
  ASSERT_EQ(midi.output_count(), 1u);
  // The link captures the local device by reference, so it is reset at the end of the test before
  // the device is destroyed.
  cue_links().midi_device = [&midi]() -> zvr_iobase* { return &midi; };

  zvr_playlistitem& c = cell(1, 0);
  c.set_type(playlistitem_send_midi);
  c.MIDIDevice = 3;    // the message's channel
  c.MIDIChannel = 20;  // its controller
  const std::vector<int> values{0, 1, 63, 64, 126, 127};
  for (int value : values) {
    c.MIDIValue = value;
    c.run_kind(10000);
  }
  const std::vector<uint32_t> written = library->written(0);
  // Exactly one message per run: an extra or a dropped one would shift the comparison below.
  ASSERT_EQ(written.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i]);
    // The message is packed with the status byte lowest: 0xB0 for a control change plus channel 3,
    // then the controller, then the value. Value 64 gives 0x4014B3.
    EXPECT_EQ(written[i] & 0xFFu, 0xB3u);
    EXPECT_EQ((written[i] >> 8) & 0xFFu, 20u);
    EXPECT_EQ((written[i] >> 16) & 0xFFu, static_cast<uint32_t>(values[i]));
  }
  cue_links().midi_device = nullptr;
}

// The fixed zone keeps the local times in the table independent of the machine's own setting. Both
// comparisons are strict, so a clock exactly on the entered time fulfils neither "After" nor
// "Before".
TEST_F(CueKinds, time_and_date_conditions_read_the_timer_clock_and_jump_when_they_hold) {
  const zone_scope zone("Europe/Berlin");
  struct t_case {
    int type;
    const char* when;
    wxDateTime clock;
    int64_t time_token;     // time condition: ms since midnight
    wxDateTime date_token;  // date condition
    bool jumps;
    const char* why;
  };
  // Builds the same local times as set_clock, but as values for the table, again with the month
  // lowered by one.
  const auto at = [](int year, int month, int day, int h, int m, int s, int ms = 0) {
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1), year,
                      static_cast<wxDateTime::wxDateTime_t>(h), static_cast<wxDateTime::wxDateTime_t>(m),
                      static_cast<wxDateTime::wxDateTime_t>(s), static_cast<wxDateTime::wxDateTime_t>(ms));
  };
  // 43,200,000 ms, counted from local midnight like the cell's token.
  const int64_t noon = 12 * 3600 * 1000;
  const t_case cases[] = {
      {playlistitem_time_condition, "After", at(2026, 6, 21, 12, 0, 0), noon, {}, false, "only strictly later"},
      {playlistitem_time_condition, "After", at(2026, 6, 21, 12, 0, 0, 1), noon, {}, true, "a millisecond later"},
      {playlistitem_time_condition, "Before", at(2026, 6, 21, 11, 59, 59), noon, {}, true, "before noon"},
      {playlistitem_time_condition, "Before", at(2026, 6, 21, 0, 0, 0), 0, {}, false, "nothing is before midnight"},
      {playlistitem_time_condition, "After", at(2026, 6, 21, 0, 0, 1), 0, {}, true, "anything after midnight"},
      {playlistitem_date_condition, "After", at(2041, 3, 2, 8, 0, 0), 0, at(2040, 1, 1, 0, 0, 0), true,
       "dates after 2038"},
      {playlistitem_date_condition, "After", at(2039, 12, 31, 23, 0, 0), 0, at(2040, 1, 1, 0, 0, 0), false, "not yet"},
      {playlistitem_date_condition, "Before", at(2039, 12, 31, 23, 0, 0), 0, at(2040, 1, 1, 0, 0, 0), true, "before"},
      {playlistitem_date_condition, "After", at(2026, 6, 21, 12, 0, 0), 0, wxDateTime(), true,
       "an unset date is the earliest of all"},
      {playlistitem_date_condition, "Before", at(2026, 6, 21, 12, 0, 0), 0, wxDateTime(), false, "nothing before it"},
  };
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.why);
    // An earlier case may have moved the cue, so each starts again from row 3.
    container_->set_current_cue(3, false);
    zvr_playlistitem& c = condition_cell(3, k.type, k.when, "Go forward", 2);
    c.CondTimeToken = k.time_token;
    c.CondDateToken = k.date_token;
    zvr_iotimer::clock = k.clock;
    c.run_kind(10000);
    // The kind is run directly, without a go around it, so the cue stops one short of the target:
    // 3 + 2 - 1 = 4. The step that a go makes afterwards would lead to row 5.
    EXPECT_EQ(container_->current_cue, k.jumps ? 4 : 3);
  }
}

// Here the jump runs inside a whole go, which adds its own step. From row 3, back 1 sets the cue
// to 3 - 1 - 1 = 1 and the step leads to 2. Back 9 gives -7, which is clamped to 0, and the step
// leads to 1; that is why row 0 cannot be reached this way.
TEST_F(CueKinds, condition_jumps_land_on_their_rows_after_the_go) {
  struct t_case {
    const char* jump;
    int amount;
    const char* name;
    int next_cue;    // played by the next go
    // Set for targets that lie behind the go's position. "Go to" a later row counts as forwards
    // and leaves the clip running, while a name that is not found counts as backwards.
    bool stops_all;  // the running clip of column 1 is stopped
    const char* why;
  };
  const t_case cases[] = {
      {"Go forward", 2, "", 5, false, "row 3 forward 2"},
      {"Go back", 1, "", 2, true, "backwards stops every cell first"},
      {"Go back", 0, "", 3, true, "onto its own cue is backwards too"},
      {"Go forward", 20, "", k_cues - 1, false, "past the last row: the last row"},
      {"Go back", 9, "", 1, true, "past the first row: row 1"},
      {"Go to", 0, "Intro", 5, false, "the first row whose comment begins so"},
      {"Go to", 0, "Outro", 1, true, "no such row: target -2 is clamped, then the step"},
  };
  // "Intro" begins the comments of rows 5 and 6: the first one wins.
  set_row_comment(2, "Intr");
  set_row_comment(5, "Intro");
  set_row_comment(6, "Intro again");
  load_place(0);
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.why);
    // A clip running in a later row, out of reach of the wind-down.
    zvr_playlistitem& runner = trigger_cell(1, 6, 0, "manual");
    // Triggered anew for each case, since a backwards jump has stopped it in the case before.
    runner.trigger();
    ASSERT_TRUE(runner.running_layer);

    zvr_playlistitem& c = condition_cell(3, playlistitem_time_condition, "Before", k.jump, k.amount);
    // The whole name must begin the comment: "Intr" in row 2 is shorter than "Intro" and is passed
    // over.
    c.CondJumpName = k.name;
    // 23:59:59 in milliseconds, so at the noon set below "Before" holds and the jump is made.
    c.CondTimeToken = 86399000;
    set_clock(2026, 6, 21, 12, 0, 0);
    container_->set_current_cue(3, false);
    container_->play_func(true);
    EXPECT_EQ(container_->current_cue, k.next_cue);
    EXPECT_EQ(!runner.running_layer, k.stops_all);
    runner.stop();
    cell(0, 3).set_type(playlistitem_empty);
  }
}

// A pool with the single entry "3" makes the draw predictable. The first go moves 2 + 1 - 1 = 2
// and steps to 3; the second uses the drawn amount, 2 + 3 - 1 = 4, and steps to 5.
TEST_F(CueKinds, the_jump_amount_of_a_pool_is_drawn_after_each_jump_for_the_next) {
  zvr_playlistitem& c = condition_cell(2, playlistitem_time_condition, "Before", "Go forward", 1);
  c.CondJumpAmountString = "3";
  c.CondTimeToken = 86399000;
  set_clock(2026, 6, 21, 12, 0, 0);
  container_->set_current_cue(2, false);
  container_->play_func(true);
  EXPECT_EQ(container_->current_cue, 3) << "the first jump uses the stored amount";
  EXPECT_EQ(c.CondJumpAmount, 3);
  container_->set_current_cue(2, false);
  container_->play_func(true);
  EXPECT_EQ(container_->current_cue, 5);
}

TEST_F(CueKinds, a_start_delay_triggers_in_the_first_frame_after_it) {
  load_place(0);
  zvr_playlistitem& c = trigger_cell(0, 0, 0);
  c.StartDelay = 500;
  set_frame_time(10000.0);
  container_->play_func(true);
  EXPECT_FALSE(c.running_layer);
  // The go at 10000 only leaves a condition on the cell, for 10000 + 500. It is strictly greater,
  // so the frame at exactly 10500 does not trigger yet and the one at 10520 does.
  EXPECT_EQ(conditions_of(c, zvr_playlistitem::cue_start_delay), std::vector<wxString>{"millis > 10500"});
  evaluate_at(c, 10500.0);
  EXPECT_FALSE(c.running_layer);
  evaluate_at(c, 10520.0);
  EXPECT_TRUE(c.running_layer);
}

// The running cell has changed its clip's keys for the rehearsal range. If the fade cleared the
// layer without going through that cell's stop, the clip would keep the changed keys.
TEST_F(CueKinds, a_fade_ramps_the_running_layers_and_clears_each_through_its_own_stop) {
  playlist_->rehearsal_switch.setValue(1.0f);
  zvr_preloadclip& place = load_place(0, 100, media_kind::movie);
  // A value unlike both the default range and the rehearsal times, to be recognised after the
  // stop.
  place.keyin_slider.setValue(0.1f);
  zvr_playlistitem& runner = trigger_cell(0, 0, 0, "manual");
  runner.ClearOnEnd = false;  // only the fade clears it here
  runner.FadeInTime = 1000;
  runner.RehearsalInTime = 2000;
  runner.RehearsalOutTime = 3000;
  set_frame_time(10000.0);
  runner.trigger();
  ASSERT_TRUE(runner.running_layer);
  zvr_slider_ext& opacity = runner.running_layer->opacity_slider;
  // Fetched while the cell is running, because the clip is read again after the layer is gone.
  zvr_clip* clip = runner.running_clip().get();
  // The fade in of 1000 ms must be over first, so that the fade starts from full opacity.
  ASSERT_NEAR(ramp_at(opacity, 11000.0), 1.0f, 1e-6);

  zvr_playlistitem& fade = cell(0, 1);
  fade.set_type(playlistitem_fade);
  fade.FadeTargetTime = 2000;
  fade.FadeTargetValue = 0.25;
  fade.ClearAfterFade = true;
  fade.run_kind(12000);
  EXPECT_EQ(fade.start_ms, 12000);
  // Halfway through the 2000 ms from 1 to 0.25: 1 - 0.75 / 2 = 0.625.
  EXPECT_NEAR(ramp_at(opacity, 13000.0), 0.625f, 1e-4);
  // The clearing is a condition on the faded clip, not on the fade cell: start 12000 plus 2000 ms,
  // and strictly later, so 14000 itself still shows the layer.
  EXPECT_EQ(conditions_of(*clip, zvr_playlistitem::cue_clip_end), std::vector<wxString>{"millis > 14000"});
  evaluate_at(*clip, 14000.0);
  EXPECT_TRUE(runner.running_layer);
  evaluate_at(*clip, 14001.0);
  EXPECT_FALSE(runner.running_layer);
  EXPECT_NEAR(clip->keyin_slider.getValue(), 0.1f, 1e-6) << "the faded cell's stop gave its keys back";
}

// The fade cell's timer (its progress) holds while the playlist is paused,
// through the per-frame pass, like an auto step's and a timeline's.
TEST_F(CueKinds, a_fade_cells_timer_holds_while_the_playlist_is_paused) {
  zvr_playlistitem& fade = cell(0, 0);
  fade.set_type(playlistitem_fade);
  fade.FadeTargetTime = 4000;
  // A cell idle in the grid leaves the per-frame pass; the fade brings it back.
  g_widgetregistry->process_frame();
  ASSERT_FALSE(g_widgetregistry->in_update_set(&fade));
  set_frame_time(12000.0);
  container_->play_func(true);
  ASSERT_EQ(fade.timer_start, 12000);
  EXPECT_TRUE(g_widgetregistry->in_update_set(&fade));

  set_frame_time(13000.0);
  playlist_->toggle_pause();
  ASSERT_TRUE(playlist_->paused);
  // 75 frames of 40 ms, 3000 ms in all. Each one has to push the start on by its own length, so
  // 12000 becomes 15000 and the 1000 ms of progress made before the pause stay the same.
  for (double t = 13040.0; t <= 16000.0; t += 40.0) {
    set_frame_time(t);
    g_widgetregistry->process_frame();
  }
  EXPECT_EQ(fade.timer_start, 15000) << "moved on by the 3000 ms of the pause";
  playlist_->toggle_pause();
  set_frame_time(16040.0);
  g_widgetregistry->process_frame();
  // The first frame after the pause must leave the start alone; time counts as progress again.
  EXPECT_EQ(fade.timer_start, 15000);
  EXPECT_EQ(fade.timer_base, 15000);
}

// Both cells belong to cue 0 and ask for the cue after it when they fade out. The second request
// must not count from the position the first one has reached, or cue 2 would be skipped past.
TEST_F(CueKinds, two_auto_clips_of_one_cue_fading_out_together_advance_once) {
  load_place(0);
  load_place(1);
  zvr_playlistitem& a = trigger_cell(0, 0, 0, "auto");
  zvr_playlistitem& b = trigger_cell(1, 0, 1, "auto");
  container_->play_func(true);
  ASSERT_TRUE(a.running_layer);
  ASSERT_TRUE(b.running_layer);
  ASSERT_EQ(container_->current_cue, 1);

  // Faded in by now; then what their fade-out conditions call.
  ASSERT_NEAR(ramp_at(a.running_layer->opacity_slider, 20000.0), 1.0f, 1e-6);
  // Calls the handler by hand in place of the condition, which makes the order of the two cells
  // certain.
  a.child_changed(zvr_playlistitem::cue_fade_out, 0, 0, 0);
  EXPECT_EQ(container_->current_cue, 2);
  b.child_changed(zvr_playlistitem::cue_fade_out, 0, 0, 0);
  EXPECT_EQ(container_->current_cue, 2) << "the same cue asked for twice plays once";
  // The fade out starts at 20000, so half of FadeOutTime later the opacity is half as well.
  EXPECT_NEAR(ramp_at(a.running_layer->opacity_slider, 20000.0 + a.FadeOutTime / 2.0), 0.5f, 1e-4);
}

// Unlike a condition's jump, which the next go plays, the target is played by the step itself. The
// distance counts from the step's own row 1, not from the cue, which already stands at 2: forward
// 2 plays row 3. Back 5 gives -4 and plays row 0.
TEST_F(CueKinds, the_auto_step_jumps_and_plays_its_target_at_once) {
  struct t_case {
    const char* jump;
    int amount;
    int played;  // the row the step plays
  };
  const t_case cases[] = {{"Go forward", 2, 3}, {"Go to", 0, 5}, {"Go back", 5, 0}};
  set_row_comment(5, "Intro");
  load_place(0);
  zvr_playlistitem& intro = trigger_cell(1, 5, 0, "manual");
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.jump);
    zvr_playlistitem& step = cell(0, 1);
    step.set_type(playlistitem_auto_step);
    step.FadeTargetTime = 1000;
    step.CondBackforthToken = k.jump;
    step.CondJumpAmount = k.amount;
    step.CondJumpName = "Intro";
    container_->set_current_cue(1, false);
    set_frame_time(30000.0);
    container_->play_func(true);
    ASSERT_EQ(container_->current_cue, 2);
    // Just past 30000 + 1000, as the delay has to be exceeded.
    evaluate_at(step, 31001.0);
    EXPECT_EQ(step.start_ms, 0);
    // Playing a row leaves the cue on the one after it.
    EXPECT_EQ(container_->current_cue, k.played + 1);
    // The clip in row 5 shows that the target was really played and not only selected.
    EXPECT_EQ(static_cast<bool>(intro.running_layer), k.played == 5);
    intro.stop();
    container_->stop_all_items();
  }
}

TEST_F(CueKinds, a_keystone_cell_hands_existing_keystone_files_to_the_editor_and_skips_missing_ones) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const std::string file = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/zvr-cue-" +
                           std::to_string(::getpid()) + ".zvrkeystone2";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("<ZorvanderKeystone2File/>", f);
  std::fclose(f);
  zvr_playlistitem& c = cell(0, 0);
  c.set_type(playlistitem_load_keystone);
  c.KeystoneFilename = wxString::FromUTF8(file.c_str());
  {
    zvr_test::log_capture log;
    // No editor is linked yet, so an existing file only leads to a log entry.
    c.run_kind(10000);
    EXPECT_TRUE(log.contains("PL002"));
  }
  std::vector<std::string> loaded;
  cue_links().load_keystone = [&loaded](const wxString& path) { loaded.push_back(std::string(path.utf8_str())); };
  c.run_kind(10000);
  {
    // During a show a missing file is said in the log and nothing is asked.
    zvr_test::log_capture log;
    c.KeystoneFilename = "/shows/gone.zvrkeystone2";
    c.run_kind(10000);
    EXPECT_TRUE(log.contains("PL010"));
  }
  c.KeystoneFilename = "/shows/stage.txt";
  c.run_kind(10000);
  // Of the three runs since the link was set only the first handed over a path; the missing file
  // and the one with another extension never reached the editor.
  EXPECT_EQ(loaded, std::vector<std::string>{file});
  std::remove(file.c_str());
}

TEST_F(CueKinds, an_io_command_goes_to_the_io_simulator_and_an_empty_one_nowhere) {
  zvr_playlistitem& c = cell(0, 0);
  c.set_type(playlistitem_io_command);
  zvr_test::log_capture log;
  c.run_kind(10000);
  EXPECT_TRUE(log.texts(wxLOG_Error).empty());
  // The comma separates two commands. Neither receiver exists, so the error for each shows that
  // both were sent on and that the first failure did not hold back the second.
  c.IOCommand = "Nowhere a 1, Elsewhere b";
  c.run_kind(10000);
  EXPECT_TRUE(log.contains("simulate event: cannot read receiver Nowhere"));
  EXPECT_TRUE(log.contains("simulate event: cannot read receiver Elsewhere")) << "one event per command";
}

}  // namespace
}  // namespace zvr_cuetest
