// A trigger cell puts its preload place (or a text) on a layer, fades it in,
// narrows it to the rehearsal range and arms the conditions that end it;
// the auto step waits, shortened by a time warp.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "controls/integer_control.h"
#include "cue_trigger_fixture.h"
#include "io/io_timer.h"
#include "log_capture.h"
#include "media/text_media.h"
#include "playlist/cell_property_editor.h"

namespace zvr_cuetest {
namespace {

class CueTrigger : public cue_fixture {};

// Follows one cell along the clock: it starts at 10000, is faded in by 12000, begins its fade-out
// at 20500 and is cleared at 21500. The clip's progress is set by hand, independent of the frame
// time.
TEST_F(CueTrigger, launches_the_place_fades_it_in_then_fades_out_and_clears_at_the_end) {
  zvr_preloadclip& place = load_place(0, 100, media_kind::movie);  // 4000 ms
  // Below full opacity on purpose, so that the fade-in shows it aims at the place's value and not
  // at 1.
  place.layer_settings->opacity_slider.setValue(0.8f);
  zvr_playlistitem& c = trigger_cell(0, 0, 0, "default");
  // Counts the extra passes: 2 repeats make 3 passes, which is the factor 3 in the condition
  // texts.
  c.RepeatPlayback = 2;
  c.FadeInTime = 2000;
  c.FadeOutTime = 1000;
  c.ClearOnEnd = true;
  c.ClipPlayMode = "loop";

  set_frame_time(10000.0);
  c.trigger();
  ASSERT_TRUE(c.running_layer);
  EXPECT_EQ(container_->running_cells_of_column(0).count(zvr_wptr<zvr_playlistitem>(&c)), 1u);
  zvr_clip* clip = c.running_clip().get();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->media, place.media);
  EXPECT_EQ(zvr_clip::mode_name_of(clip->mode_slider.getValue()), "loop");
  // -33 marks that no key is saved. Rehearsal is off here, so the trigger leaves the mark in
  // place.
  EXPECT_FLOAT_EQ(c.saved_key_in, -33.0f);

  // Three passes, short of the last two frames; the fade-out leads by its time.
  EXPECT_EQ(conditions_of(*clip, zvr_playlistitem::cue_fade_out),
            std::vector<wxString>{"(progress_as_ms)>=(end_as_ms*3- one_frame_in_ms*2)-1000"});
  EXPECT_EQ(conditions_of(*clip, zvr_playlistitem::cue_clip_end),
            std::vector<wxString>{"(progress_as_ms)>=(end_as_ms*3- one_frame_in_ms*2)"});

  // Linear from 0 to the place's own opacity over FadeInTime.
  zvr_slider_ext& opacity = c.running_layer->opacity_slider;
  EXPECT_FLOAT_EQ(opacity.getValue(), 0.0f);
  // Half of the 2000 ms have passed, so half of 0.8 is reached. The reading at 15000 shows that
  // the ramp holds its goal and does not run past it.
  EXPECT_NEAR(ramp_at(opacity, 11000.0), 0.4f, 1e-4);
  EXPECT_NEAR(ramp_at(opacity, 12000.0), 0.8f, 1e-4);
  EXPECT_NEAR(ramp_at(opacity, 15000.0), 0.8f, 1e-4);

  // The clip's own times drive the conditions.
  clip->end_as_ms = 4000.0;
  clip->one_frame_in_ms = 40.0;
  // The fade-out is due at 12000 - 80 - 1000 = 10920 ms of progress; this is 10919, one short.
  clip->progress_as_ms = 3 * 4000.0 - 80.0 - 1000.0 - 1.0;
  evaluate_at(*clip, 20000.0);
  // Had the fade begun at 20000, half of its 1000 ms would be over by now and the slider would
  // read 0.4.
  EXPECT_NEAR(ramp_at(opacity, 20500.0), 0.8f, 1e-4) << "fade-out started early";
  // Progress is now exactly 10920. The comparison is >=, so the fade starts at 20500 and is
  // halfway at 21000.
  clip->progress_as_ms += 1.0;
  evaluate_at(*clip, 20500.0);
  EXPECT_NEAR(ramp_at(opacity, 21000.0), 0.4f, 1e-4);
  EXPECT_EQ(container_->current_cue, 0) << "a default clip does not advance the playlist";

  // 11920 meets the end condition, and the frame time of 21500 is also when the 1000 ms fade is
  // complete.
  clip->progress_as_ms = 3 * 4000.0 - 80.0;
  evaluate_at(*clip, 21500.0);
  EXPECT_FALSE(c.running_layer) << "ClearOnEnd removes the layer";
  for (const zvr_wptr<zvr_layer>& layer : manager_->tracks[0]->layers) EXPECT_FALSE(layer);
}

// Compares the armed condition texts and does not run them. In auto and default mode the end is
// multiplied by repeats + 1, and a movie stops two frames short of it. FadeOutTime is subtracted
// for the fade, and an end condition needs ClearOnEnd.
TEST_F(CueTrigger, end_conditions_follow_mode_repeats_medium_kind_and_row) {
  struct t_case {
    const char* mode;
    int repeats;
    int kind;
    int cue;
    int fade_out;
    bool clear;
    std::vector<wxString> fade;  // code 36
    std::vector<wxString> end;   // code 37
    const char* why;
  };
  // An empty list means that nothing may be armed under that code. Example: one repeat of a rich
  // text gives end_as_ms*2, with no frames taken off, while five repeats on the last manual row
  // leave no factor at all.
  const t_case cases[] = {
      {"auto", 0, media_kind::still_picture, 0, 500, false, {"(progress_as_ms)>=(end_as_ms*1)-500"}, {},
       "a still has no last frame to stop short of; no clear without ClearOnEnd"},
      {"default", 1, media_kind::rich_text, 0, 0, true,
       {"(progress_as_ms)>=(end_as_ms*2)-0"}, {"(progress_as_ms)>=(end_as_ms*2)"},
       "a fade-out of 0 fires at the end itself"},
      {"default", 0, media_kind::text, 0, 1000, false, {"(progress_as_ms)>=(end_as_ms*1)-1000"}, {}, "text"},
      {"manual", 0, media_kind::movie, 0, 1000, true, {}, {"(progress_as_ms)>=(end_as_ms- one_frame_in_ms*2)"},
       "a manual cell waits for the next go; a movie played once is cleared at its end"},
      {"manual", 0, media_kind::movie, 0, 1000, false, {}, {}, "without ClearOnEnd it holds its last frame"},
      {"manual", 0, media_kind::still_picture, 0, 1000, true, {}, {}, "a still has no end to clear at"},
      {"manual, end clip", 3, media_kind::movie, 3, 1000, true, {}, {},
       "inside the grid; its clip runs the next cue at its end, so it stays"},
      {"manual", 5, media_kind::movie, k_cues - 1, 1000, true,
       {"(progress_as_ms)>=(end_as_ms- one_frame_in_ms*2)-1000"},
       {"(progress_as_ms)>=(end_as_ms- one_frame_in_ms*2)"},
       "nothing follows the last row: armed, without the repeats"},
  };
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.why);
    // Gives place 0 a fresh medium of the case's kind. It comes before the trigger, because the
    // kind decides how the condition text is written.
    load_place(0, 100, k.kind);
    zvr_playlistitem& c = trigger_cell(0, k.cue, 0, k.mode);
    c.RepeatPlayback = k.repeats;
    c.FadeOutTime = k.fade_out;
    c.ClearOnEnd = k.clear;
    c.trigger();
    ASSERT_TRUE(c.running_layer);
    const zvr_clip& clip = *c.running_clip();
    EXPECT_EQ(conditions_of(clip, zvr_playlistitem::cue_fade_out), k.fade);
    EXPECT_EQ(conditions_of(clip, zvr_playlistitem::cue_clip_end), k.end);
    // Frees the layer for the next case: there are eight cases and four layers on a track.
    c.stop();
    ASSERT_FALSE(c.running_layer);
  }
}

TEST_F(CueTrigger, a_place_outside_the_bank_or_without_a_medium_does_nothing_and_says_nothing) {
  load_place(0);
  // 0 and -33 lie below the first place and 5 lies above the fourth.
  for (int index : {0, -33, 5, 2}) {  // 2: place 1 has no medium
    SCOPED_TRACE(index);
    zvr_playlistitem& c = trigger_cell(0, 0, 0);
    // Overwrites the valid index that trigger_cell has just stored.
    c.PreloadIndex = index;
    zvr_test::log_capture log;
    c.trigger();
    EXPECT_FALSE(c.running_layer);
    EXPECT_TRUE(log.texts(wxLOG_Error).empty());
    EXPECT_TRUE(container_->running_cells_of_column(0).empty());
  }
  // The cell gives up before asking for a clip, so the new_clip hook was not reached in any of the
  // cases.
  EXPECT_TRUE(editor_.empty());
}

// The failing cell sits in the same column as a running one. The trigger finds no layer, logs the
// warning, and the earlier cell ends up stopped as well, which leaves the column empty.
TEST_F(CueTrigger, no_free_layer_is_reported_and_clears_the_column) {
  load_place(0);
  zvr_playlistitem& first = trigger_cell(0, 0, 0);
  first.trigger();
  ASSERT_TRUE(first.running_layer);
  // The rest of the active track taken by clips of the show.
  zvr_track& track = *manager_->tracks[manager_->active_track];
  // The first cell holds one of the four layers; the loop fills those still empty with clips that
  // belong to no cell.
  for (int s = 0; s < k_layers; ++s)
    if (!track.layers[s]) {
      editor_.push_back(std::make_unique<zvr_clip>());
      track.load_clip_into_layer(s, zvr_wptr<zvr_clip>(editor_.back().get()));
    }

  zvr_playlistitem& second = trigger_cell(0, 1, 0);
  zvr_test::log_capture log;
  second.trigger();
  EXPECT_TRUE(log.contains("Playlist warning: cannot create layer, layer place probably already taken"));
  EXPECT_FALSE(second.running_layer);
  EXPECT_FALSE(first.running_layer) << "the column's running clip is cleared";
  EXPECT_TRUE(container_->running_cells_of_column(0).empty());
}

// The rehearsal times become keys by dividing by the clip's length: 1000 / 4000 = 0.25 and 3000 /
// 4000 = 0.75. The place's own keys are kept in the cell meanwhile and are written back to the
// clip by stop.
TEST_F(CueTrigger, rehearsal_mode_plays_the_rehearsal_range_and_stop_gives_the_keys_back) {
  playlist_->rehearsal_switch.setValue(1.0f);
  zvr_preloadclip& place = load_place(0, 100, media_kind::movie);  // 4000 ms
  place.speed_slider.setValue(0.5f);  // speed 0: the length is taken unscaled
  zvr_playlistitem& c = trigger_cell(0, 0, 0);
  c.RehearsalInTime = 1000;
  c.RehearsalOutTime = 3000;
  c.trigger();
  ASSERT_TRUE(c.running_layer);
  zvr_clip* clip = c.running_clip().get();
  ASSERT_NE(clip, nullptr);
  // Copied before stop, which sets the cell's saved keys back to -33.
  const float key_in = c.saved_key_in, key_out = c.saved_key_out;
  EXPECT_FLOAT_EQ(key_in, place.keyin_slider.getValue());
  EXPECT_FLOAT_EQ(key_out, place.keyout_slider.getValue());
  EXPECT_NEAR(clip->keyin_slider.getValue(), 0.25f, 1e-6);
  EXPECT_NEAR(clip->keyout_slider.getValue(), 0.75f, 1e-6);
  // The clip has to start at the in key, so both the position and its indicator are moved there.
  EXPECT_NEAR(clip->position_slider.getValue(), 0.25f, 1e-6);
  EXPECT_NEAR(clip->position_indicator.getValue(), 0.25f, 1e-6);

  c.stop();
  EXPECT_FALSE(c.running_layer);
  // The clip can still be read after its layer is gone because editor_ owns it.
  EXPECT_FLOAT_EQ(clip->keyin_slider.getValue(), key_in);
  EXPECT_FLOAT_EQ(clip->keyout_slider.getValue(), key_out);
  EXPECT_FLOAT_EQ(c.saved_key_in, -33.0f);
  EXPECT_FLOAT_EQ(c.saved_key_out, -33.0f);
  c.stop();  // a cell that does not run: nothing
}

TEST_F(CueTrigger, rehearsal_mode_leaves_the_keys_of_a_clip_without_length) {
  // A medium of no frames: there is no length to divide the times by.
  playlist_->rehearsal_switch.setValue(1.0f);
  zvr_preloadclip& place = load_place(0, 0, media_kind::movie);
  // Values away from the ends of the range, so that a key overwritten with 0 or 1 would be
  // noticed.
  place.keyin_slider.setValue(0.1f);
  place.keyout_slider.setValue(0.9f);
  zvr_playlistitem& c = trigger_cell(0, 0, 0);
  c.RehearsalInTime = 1000;
  c.RehearsalOutTime = 3000;
  c.trigger();
  ASSERT_TRUE(c.running_layer);
  const zvr_clip& clip = *c.running_clip();
  EXPECT_NEAR(clip.keyin_slider.getValue(), 0.1f, 1e-6);
  EXPECT_NEAR(clip.keyout_slider.getValue(), 0.9f, 1e-6);
  EXPECT_FALSE(std::isnan(clip.keyin_slider.getValue()));
}

TEST_F(CueTrigger, a_text_cell_places_a_text_clip_where_the_settings_say_or_reports_that_texts_are_missing) {
  zvr_playlistitem& c = trigger_cell(1, 0, 0);
  c.PreloadTriggerTextOrMedia = "text";
  c.PreloadTitleTextString = "";
  {
    zvr_test::log_capture log;
    c.trigger();
    EXPECT_TRUE(log.contains("PL001"));
    EXPECT_FALSE(c.running_layer);
  }

  media_kinds().text = [] { return new zvr_ctest::fake_medium(1, 40.0f, media_kind::text); };
  std::vector<std::string> texts;
  // Records the titles handed over, so the test can tell an empty title from no call.
  cue_links().set_text = [&texts](zvr_cached_media&, const wxString& text) {
    texts.push_back(std::string(text.utf8_str()));
  };
  // Both positions count from 0: 1 and 2 mean the second track and its third layer.
  cfg().set_int("/media/text/", "text_track_pos", 1);
  cfg().set_int("/media/text/", "text_layer_pos", 2);
  c.trigger();
  ASSERT_TRUE(c.running_layer);
  EXPECT_EQ(manager_->tracks[1]->layers[2].get(), c.running_layer.get());
  EXPECT_EQ(texts, std::vector<std::string>{""}) << "an empty title still makes a text clip";
  // A text has no preload place to take an opacity from, so the fade-in goes to full.
  EXPECT_NEAR(ramp_at(c.running_layer->opacity_slider, 10000.0 + c.FadeInTime), 1.0f, 1e-6);
  EXPECT_EQ(conditions_of(*c.running_clip(), zvr_playlistitem::cue_fade_out),
            std::vector<wxString>{"(progress_as_ms)>=(end_as_ms*1)-1000"});

  // A text place that names no layer: reported, and no clip stays behind.
  clip_links().remove_clip = [this](const zvr_wptr<zvr_clip>& clip) {
    editor_.erase(std::remove_if(editor_.begin(), editor_.end(),
                                 [&](const std::unique_ptr<zvr_clip>& e) { return e.get() == clip.get(); }),
                  editor_.end());
  };
  // 4 + 3 = 7, while the layers run from 0 to 3.
  cfg().set_int("/media/text/", "text_layer_pos", k_layers + 3);
  zvr_playlistitem& other = trigger_cell(0, 1, 0);
  other.PreloadTriggerTextOrMedia = "text";
  // Taken after the first text cell, whose running clip is still in the editor and is part of the
  // count.
  const std::size_t clips_before = editor_.size();
  zvr_test::log_capture log;
  other.trigger();
  EXPECT_FALSE(other.running_layer);
  EXPECT_TRUE(log.contains("Playlist warning: cannot create layer"));
  EXPECT_EQ(editor_.size(), clips_before);
}

// Without a hook the title goes to the program's own text medium.
TEST_F(CueTrigger, a_text_cell_gives_its_title_to_the_text_medium) {
  // Installs the program's text medium with a fixed picture size of 320 x 180 in place of the fake
  // one.
  install_text_kind([](int& w, int& h) {
    w = 320;
    h = 180;
  });
  cue_links().set_text = nullptr;
  cfg().set_int("/media/text/", "text_track_pos", 1);
  cfg().set_int("/media/text/", "text_layer_pos", 2);
  zvr_playlistitem& c = trigger_cell(1, 0, 0);
  c.PreloadTriggerTextOrMedia = "text";
  // The typographic apostrophe lies outside ASCII, so the comparison below also shows that the
  // title's characters arrive unchanged.
  c.PreloadTitleTextString = wxString::FromUTF8("Line one;Ligne d\u2019or");
  c.trigger();
  ASSERT_TRUE(c.running_layer);
  // The cast gives null for another kind of medium, which the assertion stops at before the text
  // is read.
  const auto* text = dynamic_cast<const zvr_cachedtext*>(c.running_clip()->media);
  ASSERT_NE(text, nullptr);
  // ";" starts a new line of the picture.
  EXPECT_EQ(text->get_text(), wxString::FromUTF8("Line one\nLigne d\u2019or"));
}

// The warp is class-wide state of the timer: set for one test, then ended.
class warp_scope {
 public:
  explicit warp_scope(double speed) {
    zvr_iotimer::warp_speed = speed;
    zvr_iotimer::warp_count = 1;
  }
  // Runs on an early return too, so a failed test cannot leave the warp on. It restores fixed
  // values and not the earlier ones, so these scopes must not be nested.
  ~warp_scope() {
    zvr_iotimer::warp_count = 0;
    zvr_iotimer::warp_speed = 1.0;
  }
};

TEST_F(CueTrigger, the_auto_step_waits_its_time_shortened_by_a_time_warp) {
  zvr_playlistitem& c = cell(0, 2);
  c.set_type(playlistitem_auto_step);
  c.FadeTargetTime = 15000;
  c.arm_timer_condition(1000);
  // Due time is start plus wait, 1000 + 15000, printed with six decimals; the text is compared
  // exactly.
  EXPECT_EQ(conditions_of(c, zvr_playlistitem::cue_step_elapsed), std::vector<wxString>{"millis > 16000.000000"});
  EXPECT_EQ(c.start_ms, 1000);
  EXPECT_EQ(c.start_before_pause_ms, 1000);
  // Without this the first condition would still be listed beside the second.
  c.free_conditions();

  // At speed 60 a wait of 60000 ms shrinks to 1000, which makes the step due at 20000 + 1000 =
  // 21000.
  const warp_scope warp(60.0);
  c.FadeTargetTime = 60000;
  c.arm_timer_condition(20000);
  EXPECT_EQ(conditions_of(c, zvr_playlistitem::cue_step_elapsed), std::vector<wxString>{"millis > 21000.000000"});
  // The condition is a strict >, so the due millisecond itself does not fire it; 21001 does, and
  // start_ms drops to 0.
  evaluate_at(c, 21000.0);
  EXPECT_EQ(c.start_ms, 20000) << "not yet";
  evaluate_at(c, 21001.0);
  EXPECT_EQ(c.start_ms, 0) << "one second of real time later";
  EXPECT_TRUE(conditions_of(c, zvr_playlistitem::cue_step_elapsed).empty()) << "fires once";
}

TEST_F(CueTrigger, a_preload_pool_draws_one_of_its_places_and_the_panel_of_the_cell_shows_it) {
  zvr_playlistitem& c = trigger_cell(0, 1, 0);
  c.PreloadIndex = 4;
  c.resolve_preload_index();
  EXPECT_EQ(c.PreloadIndex, 4) << "no pool: kept";

  c.PreloadIndexString = "1,2,3";
  std::set<int32_t> drawn;
  // With an even draw the chance that one of three numbers is missing after 200 tries is
  // negligible. A number from outside the pool would show up in the set as well.
  for (int i = 0; i < 200; ++i) {
    c.resolve_preload_index();
    drawn.insert(c.PreloadIndex);
  }
  EXPECT_EQ(drawn, (std::set<int32_t>{1, 2, 3}));

  // The cell the property panel shows: the panel's control follows, silently.
  zvr_intcontrol* control = zvr_cellpropertyeditor::preload_index_control.get();
  ASSERT_NE(control, nullptr);
  container_->edited_cell = zvr_wptr<zvr_playlistitem>(&c);
  const zvr_widget* parent_before = control->parent.get();
  // A pool of one makes the draw certain, so the panel's value can be foretold.
  c.PreloadIndexString = "3";
  c.resolve_preload_index();
  // The control limits what it shows to its own range, so the expected 3 is limited in the same
  // way.
  EXPECT_EQ(control->value, std::min(std::max(3, control->min_value), control->max_value));
  EXPECT_EQ(control->parent.get(), parent_before);
}

}  // namespace
}  // namespace zvr_cuetest
