// The preload clip: its construction and names, the placement rule, the
// launches by its buttons and inputs, the reset policy of a new medium,
// the comment, and its description element.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "preload_clip_fixture.h"

namespace zvr_ptest {
namespace {

// Renders the node and all its children as text, so two trees can be compared in one check that
// covers element order, attributes and values alike.
std::string printed(const TiXmlNode& node) {
  TiXmlPrinter printer;
  node.Accept(&printer);
  return printer.Str();
}

class preload_clip_test : public preload_clip_fixture {};

// Places count from 0, while registry names and the shown number count from 1: place 2 registers
// its buttons under /zvr/preload/3/.
TEST_F(preload_clip_test, construction_names_the_buttons_and_builds_the_shared_placement_lists_once) {
  zvr_preloadclip& p = make_preload(2);
  EXPECT_EQ(p.get_type_id(), 13);
  EXPECT_EQ(p.place_number_text, "3");
  EXPECT_EQ(g_widgetregistry->find_by_name("/zvr/preload/3/Trigger").get(), &p.trigger_button);
  EXPECT_EQ(g_widgetregistry->find_by_name("/zvr/preload/3/Flipflop").get(), &p.flipflop_button);
  EXPECT_EQ(p.find_child("Tracknumber").get(), &p.track_number_receiver);
  EXPECT_EQ(p.find_child("Layernumber").get(), &p.layer_number_receiver);
  // The settings layer points back at its own preload twice, as its clip and as the preload it was
  // launched from. Loading a description must leave the first of these links intact.
  EXPECT_EQ(p.layer_settings->clip.get(), &p);
  EXPECT_EQ(p.layer_settings->launched_from_preload.get(), &p);
  EXPECT_EQ(p.label, "Preload Clip: Click to Open Settings");

  const wxArrayString tracks = zvr_preloadclip::track_placement_names();
  const wxArrayString layers = zvr_preloadclip::layer_placement_names();
  // Entry 0 of both lists is the automatic choice, so entry n names track n or layer n. Two tracks
  // therefore give three entries and four layers give five.
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0], "Active Track");
  EXPECT_EQ(tracks[2], "Track 2");
  ASSERT_EQ(layers.size(), 5u);
  EXPECT_EQ(layers[0], "First Free");
  EXPECT_EQ(layers[4], "Layer 4");
  EXPECT_EQ(p.track_placement_index(), 0);
  EXPECT_EQ(p.layer_placement_index(), 0);

  // A later construction with another layer count keeps the first lists.
  cfg().set_int("/windows/misc/", "layer_count", 6);
  // The layer count is cached, so the new setting takes effect only after this reset. Without it,
  // the size of 5 below would not show that the lists were kept.
  reset_layer_count_cache_for_tests();
  make_preload(3);
  EXPECT_EQ(zvr_preloadclip::layer_placement_names().size(), 5u);
}

// In fixture mode the place alone fixes the target, filling one track after another. With eight
// layers, place 9 gives track 9 / 8 + 1 = 2 and layer 9 % 8 + 1 = 2, and place 7 is still layer 8
// of track 1.
TEST_F(preload_clip_test, fixture_mode_binds_each_place_to_a_track_and_layer) {
  // The mode and layer count must be set before the first preload is made, because that
  // construction builds the shared lists and later ones keep them.
  cfg().set_bool("/io/", "translate_active_to_fixture_mode", true);
  cfg().set_int("/windows/misc/", "layer_count", 8);
  reset_layer_count_cache_for_tests();
  // The lists are long enough for every row only with eight layers.
  struct row {
    int place, track, layer;
  };
  for (const row& r : {row{0, 1, 1}, row{7, 1, 8}, row{9, 2, 2}}) {
    zvr_preloadclip& p = make_preload(r.place);
    EXPECT_EQ(p.fixture_track_index(), r.track) << r.place;
    EXPECT_EQ(p.fixture_layer_index(), r.layer) << r.place;
    EXPECT_EQ(p.layer_placement_index(), r.layer) << r.place;
    // Track 2 fits the two-track list; an index past it keeps its choice.
    EXPECT_EQ(p.track_placement_index(), r.track) << r.place;
    // Other placements are overruled by the fixture.
    p.select_placement(0, 0);
    EXPECT_EQ(p.layer_placement_index(), r.layer);
  }
}

// ---- launching ----

TEST_F(preload_clip_test, trigger_launches_on_press_and_stops_on_release_and_flipflop_toggles) {
  // The trigger follows its value, 1 for press and 0 for release, while the flipflop acts on the
  // release value 0 alone. Both work on the one launch that launched_layer tracks.
  zvr_preloadclip& p = make_preload();
  // Without a medium nothing launches.
  p.trigger_button.setValue(1.0f);
  EXPECT_EQ(occupied(0), 0);
  EXPECT_TRUE(editor_.empty());

  // The medium and the stored opacity are set before the press, because the launch takes both from
  // the preload at that moment.
  p.set_media(&medium(), true);
  p.layer_settings->opacity_slider.setValue(0.25f);
  p.trigger_button.setValue(1.0f);  // press
  ASSERT_TRUE(p.launched_layer);
  zvr_layer& l = *p.launched_layer;
  EXPECT_EQ(occupied(0), 1);
  EXPECT_EQ(l.track.get(), &track(0));
  ASSERT_NE(l.clip.get(), nullptr);
  // The layer plays its own copy of the clip, which shares the medium but not the object. This is
  // why a launch can outlive changes to the preload, or even its destruction.
  EXPECT_NE(l.clip.get(), &p);  // a copy in the editor
  EXPECT_EQ(l.clip->media, p.media);
  EXPECT_EQ(l.launched_from_preload.get(), &p);
  EXPECT_FLOAT_EQ(l.opacity(), 0.25f);  // the stored layer settings
  // A second press while it runs launches nothing.
  p.trigger_button.setValue(1.0f);
  EXPECT_EQ(occupied(0), 1);
  EXPECT_EQ(editor_.size(), 1u);

  p.trigger_button.setValue(0.0f);  // release
  EXPECT_EQ(occupied(0), 0);
  // The slot is already empty here, before a frame has run. The tracked pointer is checked only
  // after the track frames, which finish the removal of the layer.
  run_track_frames();
  EXPECT_FALSE(p.launched_layer);

  // Flipflop: one release launches, the next stops.
  p.flipflop_button.setValue(0.0f);
  ASSERT_TRUE(p.launched_layer);
  EXPECT_EQ(occupied(0), 1);
  p.flipflop_button.setValue(0.0f);
  run_track_frames();
  EXPECT_FALSE(p.launched_layer);
  EXPECT_EQ(occupied(0), 0);
}

// Only a tracked launch is stored in launched_layer. Copies made by Add take slots of their own,
// so neither their start nor their end may change that pointer.
TEST_F(preload_clip_test, add_launches_untracked_copies_whose_end_leaves_a_tracked_launch_running) {
  zvr_preloadclip& p = make_preload();
  p.set_media(&medium(), true);
  p.flipflop_button.setValue(0.0f);
  ASSERT_TRUE(p.launched_layer);
  const zvr_layer* tracked = p.launched_layer.get();
  p.add_button.setValue(0.0f);
  p.add_button.setValue(0.0f);
  // One tracked layer and two Add copies fill three slots.
  EXPECT_EQ(occupied(0), 3);
  EXPECT_EQ(p.launched_layer.get(), tracked);

  // One Add copy goes: the tracked launch is still the preload's.
  for (const auto& layer : track(0).layers)
    if (layer && layer.get() != tracked) {
      // The loop ends right after the removal, so exactly one copy goes and the iteration does not
      // continue over layers that have just been changed.
      track(0).remove_layer(layer);
      break;
    }
  run_track_frames();
  EXPECT_EQ(p.launched_layer.get(), tracked);
  p.flipflop_button.setValue(0.0f);
  run_track_frames();
  EXPECT_FALSE(p.launched_layer);
  // Of the three layers one Add copy was removed and the flipflop stopped the tracked one, which
  // leaves the second Add copy running.
  EXPECT_EQ(occupied(0), 1);
}

TEST_F(preload_clip_test, placement_rule_and_a_full_active_track) {
  zvr_preloadclip& p = make_preload();
  p.set_media(&medium(), true);

  // Layer index 3 on track 2: replaces slot 2 there, track 2 becomes active.
  fill_track(1);
  // A weak pointer to the layer about to be replaced. It turns empty when that layer is destroyed,
  // which has to happen within the launch, as no frames are run before the check.
  const zvr_wptr<zvr_layer> old_slot2 = track(1).layers[2];
  // Placement indices count from 1 because 0 is the automatic choice, so (2, 3) means
  // track(1).layers[2].
  p.select_placement(2, 3);
  const zvr_wptr<zvr_layer> placed = p.launch(preload_untracked);
  ASSERT_TRUE(placed);
  EXPECT_EQ(track(1).layers[2].get(), placed.get());
  EXPECT_FALSE(old_slot2);
  EXPECT_EQ(placed->clip->media, p.media);
  EXPECT_EQ(manager_->active_track, 1);

  // First Free on that full track: no layer and no copy left in the editor.
  const std::size_t clips_before = editor_.size();
  p.select_placement(2, 0);
  // The empty track 0 is made active first. A full active track refuses every launch by itself,
  // which would hide that First Free on the full track 2 is what fails here.
  manager_->set_active_track(0);
  EXPECT_FALSE(p.launch(preload_tracked_toggle));
  EXPECT_EQ(editor_.size(), clips_before);

  // A full active track launches nothing, whatever the placement names.
  fill_track(0);
  manager_->set_active_track(0);
  // This names an occupied slot on track 2, which a launch would normally replace, as above. It is
  // refused only because the active track is full.
  p.select_placement(2, 1);
  EXPECT_FALSE(p.launch(preload_untracked));
  // Filling track 0 added k_layers clips to the editor by itself, so this sum means that the
  // refused launch added none.
  EXPECT_EQ(editor_.size(), clips_before + k_layers);
}

// Both buttons reach the launch with an active track index that no track has. The error must end
// as a log entry, since it would otherwise escape from a plain value change of a button.
TEST_F(preload_clip_test, a_launch_onto_an_active_track_that_does_not_exist_is_reported_not_thrown) {
  zvr_preloadclip& p = make_preload();
  p.set_media(&medium(), true);
  manager_->active_track = 5;
  zvr_test::log_capture log;
  EXPECT_NO_THROW(p.trigger_button.setValue(1.0f));
  EXPECT_NO_THROW(p.flipflop_button.setValue(0.0f));
  EXPECT_FALSE(p.launched_layer);
  EXPECT_TRUE(log.contains("PC001"));
  EXPECT_TRUE(editor_.empty());
}

// Once is a tracked launch whose copy carries one condition. When progress reaches the end time,
// the condition addresses the preload under a child index, and the preload then stops its launch.
TEST_F(preload_clip_test, once_gives_the_copy_an_end_condition_that_stops_the_launch) {
  zvr_preloadclip& p = make_preload();
  p.set_media(&medium(), true);
  p.once_button.setValue(0.0f);
  ASSERT_TRUE(p.launched_layer);
  zvr_clip& copy = *p.launched_layer->clip;
  ASSERT_TRUE(copy.conditions);
  ASSERT_EQ(copy.conditions->size(), 1u);
  const t_condition_entry& c = copy.conditions->front();
  EXPECT_EQ(c.text, "(progress_as_ms)>=(end_as_ms)");
  EXPECT_EQ(c.target.get(), static_cast<zvr_widget*>(&p));
  // This index is also the first argument of child_changed below. If the child order of the
  // preload changes, the condition and that call must change together.
  EXPECT_EQ(c.child_index, 53);
  // Once does not launch again while the launch runs.
  p.once_button.setValue(0.0f);
  EXPECT_EQ(occupied(0), 1);

  // What the condition sends when the copy reaches its key-out point.
  p.child_changed(53.0f, 1.0f, 0.0f, 0.0f);
  run_track_frames();
  EXPECT_FALSE(p.launched_layer);
}

// Values from 1 on are the placement index itself. Smaller ones are multiplied by a factor the
// divisor setting selects and then truncated, and a result outside the list changes nothing.
TEST_F(preload_clip_test, io_receivers_select_placements_by_the_media_divisor) {
  struct row {
    float value;
    int divisor;
    int expected_layer;  // the layer index afterwards (starts at 1)
  };
  const row rows[] = {
      {3.0f, 0, 3},   // from 1 on the index itself
      {0.5f, 0, 1},   // x 256 is 128: past the list, ignored
      {0.01f, 0, 2},  // x 256 is 2.56, truncated
      {0.02f, 1, 2},  // x 128
      {0.5f, 2, 0},   // x 1, truncated
      {-1.0f, 0, 1},  // negative: ignored
  };
  for (const row& r : rows) {
    zvr_preloadclip& p = make_preload();
    // Starting at index 1 tells an ignored value, which leaves 1, apart from a value that
    // truncates to 0 and really selects First Free.
    p.select_placement(0, 1);
    cfg().set_int("/io", "io_media_divisor", r.divisor);
    p.layer_number_receiver.setValue(r.value);
    // The last argument 4 marks the value as applied, the only kind the receivers act on. Index 56
    // is the layer receiver and 55 the track receiver.
    p.child_changed(56.0f, r.value, 0.0f, 4.0f);
    EXPECT_EQ(p.layer_placement_index(), r.expected_layer) << r.value << " divisor " << r.divisor;
  }
  zvr_preloadclip& p = make_preload();
  p.child_changed(55.0f, 2.0f, 0.0f, 4.0f);
  EXPECT_EQ(p.track_placement_index(), 2);
  p.child_changed(55.0f, 1.0f, 0.0f, 0.0f);  // only an applied value counts
  EXPECT_EQ(p.track_placement_index(), 2);
}

TEST_F(preload_clip_test, destroying_a_preload_leaves_its_running_launch_without_a_way_back) {
  // With an editor, a clip whose last layer lets go is removed from it: the
  // preload's own settings layer must not ask that for the preload.
  std::vector<const zvr_clip*> removed;
  // The removal path under test depends on an editor being present, so the link reports one.
  clip_links().editor_exists = [] { return true; };
  // The previous link is kept and called from the wrapper, so clips are still removed while the
  // calls are recorded.
  const auto remove = clip_links().remove_clip;
  clip_links().remove_clip = [&removed, remove](const zvr_wptr<zvr_clip>& clip) {
    removed.push_back(clip.get());
    remove(clip);
  };
  zvr_preloadclip& p = make_preload();
  // Kept only to compare addresses after the preload is destroyed. It must not be dereferenced
  // from there on, and neither may p.
  const zvr_clip* preload = &p;
  p.set_media(&medium(), true);
  p.flipflop_button.setValue(0.0f);
  const zvr_wptr<zvr_layer> layer = p.launched_layer;
  ASSERT_TRUE(layer);
  // Destroys the preload while its launch is still on the track. The layer has to survive this
  // with its way back emptied, because the end of a launch normally writes settings into the
  // preload.
  preloads_.clear();
  EXPECT_EQ(std::count(removed.begin(), removed.end(), preload), 0);
  ASSERT_TRUE(layer);
  EXPECT_FALSE(layer->launched_from_preload);
  // Its end writes back into nothing.
  track(0).remove_layer(layer);
  run_track_frames();
  EXPECT_FALSE(layer);
}

// When a launch ends, its layer settings are copied into the settings layer of the preload.
// Opacity is left out: the launched layer ends at 0.1, but the stored 0.75 must be there for the
// next launch.
TEST_F(preload_clip_test, the_launched_layer_writes_its_settings_back_except_opacity) {
  zvr_preloadclip& p = make_preload();
  p.set_media(&medium(), true);
  p.layer_settings->opacity_slider.setValue(0.75f);
  p.flipflop_button.setValue(0.0f);
  ASSERT_TRUE(p.launched_layer);
  p.launched_layer->rotation_slider.setValue(0.9f);
  p.launched_layer->opacity_slider.setValue(0.1f);
  p.flipflop_button.setValue(0.0f);
  run_track_frames();
  EXPECT_FLOAT_EQ(p.layer_settings->rotation_slider.getValue(), 0.9f);
  EXPECT_FLOAT_EQ(p.layer_settings->opacity(), 0.75f);
}

// One link follows the launch: it gives the settings layer while nothing runs and the launched
// layer afterwards. The other, preload_layer, still gives the settings layer during the launch.
TEST_F(preload_clip_test, the_resolver_reaches_the_launched_layer_else_the_settings_layer) {
  zvr_preloadclip& p = make_preload();
  p.set_media(&medium(), true);
  const auto& layer_of = widget_resolver_links().preload_clip_layer;
  ASSERT_TRUE(layer_of);
  EXPECT_EQ(layer_of(p).get(), static_cast<zvr_widget*>(p.layer_settings.get()));
  p.flipflop_button.setValue(0.0f);
  EXPECT_EQ(layer_of(p).get(), static_cast<zvr_widget*>(p.launched_layer.get()));
  EXPECT_EQ(layer_links().preload_layer(zvr_wptr<zvr_clip>(&p)), p.layer_settings.get());
}

TEST_F(preload_clip_test, fixture_mode_launches_and_stops_by_the_stored_opacity) {
  cfg().set_bool("/io/", "translate_active_to_fixture_mode", true);
  // With four layers, place 5 gives track 5 / 4 + 1 = 2 and layer 5 % 4 + 1 = 2, which is
  // track(1).layers[1] counted from 0.
  zvr_preloadclip& p = make_preload(5);  // track 2, layer 2 of four
  p.set_media(&medium(), true);
  EXPECT_FLOAT_EQ(p.layer_settings->opacity(), 0.0f);
  // In fixture mode no button is needed: raising the stored opacity from 0 launches, and bringing
  // it back to 0 stops.
  p.layer_settings->opacity_slider.setValue(0.6f);
  ASSERT_TRUE(p.launched_layer);
  EXPECT_EQ(p.launched_layer->track.get(), &track(1));
  EXPECT_EQ(track(1).layers[1].get(), p.launched_layer.get());
  // The launched layer's own opacity drives the launch too.
  p.launched_layer->opacity_slider.setValue(0.0f);
  run_track_frames();
  EXPECT_FALSE(p.launched_layer);
  EXPECT_EQ(occupied(1), 0);
  // Stopping set the stored opacity to 0 without a second round.
  EXPECT_FLOAT_EQ(p.layer_settings->opacity(), 0.0f);
  EXPECT_TRUE(editor_.size() <= 1u);
}

TEST_F(preload_clip_test, a_running_launch_follows_the_index_channel_medium) {
  zvr_preloadclip& p = make_preload();
  p.set_media(&medium("/m/one.png"), true);
  p.flipflop_button.setValue(0.0f);
  ASSERT_TRUE(p.launched_layer);
  zvr_ctest::fake_medium& two = medium("/m/two.png");
  p.set_media(&two, true);
  // The launch plays a copy of the clip, so the new medium has to be carried over to that copy.
  // This call does it without a new launch.
  p.apply_index_channel();
  EXPECT_EQ(p.launched_layer->clip->media, &two);
}

// ---- media, reset policy and comment ----

TEST_F(preload_clip_test, a_new_medium_under_each_reset_policy_and_answer) {
  // Skip Preload and Cancel All both keep the old medium and its settings. They differ in that
  // skipping returns normally, while cancelling throws t_preload_cancel_all to the caller.
  struct row {
    const char* why;
    t_preload_reset_policy policy;
    bool modified;
    int answer;  // queued for "Reset clip?"; -1 none
    bool opened;
    bool settings_reset;
    bool throws;
  };
  const row rows[] = {
      {"reset", preload_reset, true, -1, true, true, false},
      {"keep", preload_keep, true, -1, true, false, false},
      {"ask, never modified: no question", preload_ask, false, -1, true, false, false},
      {"ask: Reset Settings", preload_ask, true, 0, true, true, false},
      {"ask: Keep Settings", preload_ask, true, 1, true, false, false},
      {"ask: Skip Preload", preload_ask, true, 2, false, false, false},
      {"ask: Cancel All", preload_ask, true, 3, false, false, true},
      {"ask: the close box keeps", preload_ask, true, wxID_CANCEL, true, false, false},
  };
  cached_medium("/media/new.png");
  for (const row& r : rows) {
    // Answers left from an earlier row would be taken by the next question, so each row starts
    // with an empty queue.
    zvr_modal_answers::clear();
    zvr_preloadclip& p = make_preload(4);
    zvr_ctest::fake_medium& old = medium("/media/old.png");
    p.set_media(&old, true);
    p.layer_settings->rotation_slider.setValue(0.9f);
    // Set after the medium and the slider, so that the value of the row is what open_media sees,
    // whatever those two steps did to the flag.
    p.is_modified = r.modified;
    if (r.answer >= 0) zvr_modal_answers::queue_result(r.answer);
    if (r.throws) {
      EXPECT_THROW(p.open_media("/media/new.png", r.policy), t_preload_cancel_all) << r.why;
    } else {
      EXPECT_NO_THROW(p.open_media("/media/new.png", r.policy)) << r.why;
    }
    // An empty queue shows that a queued answer was really used, so the question was asked in each
    // row that provides one.
    EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << r.why;
    EXPECT_EQ(p.media != &old, r.opened) << r.why;
    if (r.opened) {
      EXPECT_EQ(p.comment_button.text, "new.png") << r.why;
    }
    // 0.9 stands for settings the user has changed. Any other value afterwards means that they
    // were reset.
    EXPECT_EQ(p.layer_settings->rotation_slider.getValue() != 0.9f, r.settings_reset) << r.why;
  }
  // An unmodified preload asked under policy 4 leaves a queued answer untouched.
  zvr_preloadclip& p = make_preload();
  // Answer 3 is Cancel All, so a question asked by mistake would throw in the next line as well as
  // empty the queue.
  zvr_modal_answers::queue_result(3);
  EXPECT_NO_THROW(p.open_media("/media/new.png", preload_ask));
  EXPECT_EQ(zvr_modal_answers::pending_results(), 1u);
  // "null" empties the preload.
  p.open_media("null", preload_reset);
  EXPECT_EQ(p.media, nullptr);
  zvr_modal_answers::clear();
}

TEST_F(preload_clip_test, a_typed_comment_survives_a_new_medium_and_an_automatic_one_follows) {
  zvr_preloadclip& p = make_preload();
  wxString text;
  // With neither a medium nor a typed comment there is no text to show, and the call reports this
  // by returning false.
  EXPECT_FALSE(p.get_display_text(text));
  p.set_media(&medium("/m/first.png"), true);
  EXPECT_EQ(p.comment_button.text, "first.png");
  p.set_media(&medium("/m/second.png"), true);
  EXPECT_EQ(p.comment_button.text, "second.png");
  // This text differs from the file name the preload set itself, which marks it as typed. From
  // here on a new medium must not replace it.
  p.comment_button.text = "Intro";
  p.set_media(&medium("/m/third.png"), true);
  EXPECT_EQ(p.comment_button.text, "Intro");
  ASSERT_TRUE(p.get_display_text(text));
  EXPECT_EQ(text, "Intro");
  // With the comment emptied, the display text falls back to the file name of the medium, so the
  // call still succeeds.
  p.comment_button.text.clear();
  ASSERT_TRUE(p.get_display_text(text));
  EXPECT_EQ(text, "third.png");
}

TEST_F(preload_clip_test, text_and_live_media_set_their_placement_and_mode) {
  struct row {
    int layer_pos, track_pos;
    int layer_index, track_index;
  };
  // text_layer_pos 7 names layer index 8: past four layers, so it keeps 2.
  for (const row& r : {row{7, 0, 2, 1}, row{2, 1, 3, 2}, row{-1, -1, 0, 0}, row{-2, 5, 2, 1}}) {
    // The configured positions count from 0 and are raised by one to placement indices, so -1
    // selects the automatic entry 0. Position -2 gives -1 and track position 5 gives 6; both lie
    // outside their lists and keep the old choice.
    cfg().set_int("/media/text/", "text_layer_pos", r.layer_pos);
    cfg().set_int("/media/text/", "text_track_pos", r.track_pos);
    zvr_preloadclip& p = make_preload();
    // The start values 1 and 2 are what a row expects back when its configured position is
    // ignored.
    p.select_placement(1, 2);
    p.set_media(&medium("/m/t.txt", 1, 8), true);
    EXPECT_EQ(p.layer_placement_index(), r.layer_index) << r.layer_pos;
    EXPECT_EQ(p.track_placement_index(), r.track_index) << r.track_pos;
  }
  zvr_preloadclip& p = make_preload();
  // Set first to a mode other than the expected one, so that the loop below can only come from the
  // live medium.
  p.set_play_mode("oneshot");
  p.set_media(&medium("/m/cam", 1, 5), true);
  EXPECT_EQ(zvr_clip::mode_name_of(p.mode_slider.getValue()), "loop");
  // Rich text shows one to one.
  p.layer_settings->aspect_mode.select_index(0);
  p.set_media(&medium("/m/rich", 1, 9), true);
  EXPECT_EQ(p.layer_settings->aspect_index(), zvr_layer::default_aspect_mode_index());
  EXPECT_NE(zvr_layer::default_aspect_mode_index(), 0);
}

TEST_F(preload_clip_test, clear_empties_the_preload_but_keeps_its_launch) {
  zvr_preloadclip& p = make_preload();
  p.set_media(&medium(), true);
  p.select_placement(2, 3);
  p.layer_settings->rotation_slider.setValue(0.9f);
  p.flipflop_button.setValue(0.0f);
  // Clearing resets media, comment, placement and layer settings, but the flag stays set, as the
  // end of the test checks.
  p.is_modified = true;
  zvr_modal_answers::queue_result(wxID_NO);
  p.clear_button.setValue(0.0f);  // asked "Clear preload?": No
  EXPECT_NE(p.media, nullptr);
  zvr_modal_answers::queue_result(wxID_YES);
  p.clear_button.setValue(0.0f);
  EXPECT_EQ(p.media, nullptr);
  EXPECT_TRUE(p.comment_button.text.empty());
  EXPECT_FLOAT_EQ(p.layer_settings->rotation_slider.getValue(), 0.5f);
  EXPECT_EQ(p.track_placement_index(), 0);
  EXPECT_EQ(p.layer_placement_index(), 0);
  // The launch plays its own copy of the clip, so emptying the preload does not end it.
  EXPECT_TRUE(p.launched_layer);
  EXPECT_TRUE(p.is_modified);
}

// With keep_layer set, the target keeps its own placement and layer settings, here the defaults 0,
// 0 and 0.5. Medium, comment and clip settings such as the key-in are copied either way.
TEST_F(preload_clip_test, dropping_onto_another_preload_copies_with_or_without_the_layer_part) {
  for (const bool keep_layer : {false, true}) {
    zvr_preloadclip& source = make_preload(0);
    zvr_preloadclip& target = make_preload(1);
    source.set_media(&medium("/m/a.png"), true);
    source.comment_button.text = "A";
    source.keyin_slider.setValue(0.2f);
    source.select_placement(1, 2);
    source.layer_settings->rotation_slider.setValue(0.8f);
    // The settings are opened first so that the copy can be seen to close them.
    target.open_settings();
    source.copy_into(target, keep_layer);
    EXPECT_FALSE(target.settings_open);
    EXPECT_EQ(target.media, source.media);
    EXPECT_EQ(target.comment_button.text, "A");
    EXPECT_FLOAT_EQ(target.keyin_slider.getValue(), 0.2f);
    EXPECT_EQ(target.track_placement_index(), keep_layer ? 0 : 1) << keep_layer;
    EXPECT_EQ(target.layer_placement_index(), keep_layer ? 0 : 2) << keep_layer;
    EXPECT_FLOAT_EQ(target.layer_settings->rotation_slider.getValue(), keep_layer ? 0.5f : 0.8f) << keep_layer;
  }
}

// A widget of any type id, to release a dragged preload over.
class typed_widget : public zvr_widget {
 public:
  explicit typed_widget(int type) : type_(type) {}
  int32_t get_type_id() const override { return type_; }

 private:
  int type_;
};

TEST_F(preload_clip_test, releasing_a_dragged_preload_acts_by_the_widget_under_the_mouse) {
  zvr_preloadclip& p = make_preload(0);
  zvr_preloadclip& other = make_preload(1);
  t_widget_mouse_event release{64, 64, 10, 10, 0.0f, 0.0f, 64.0f, 64.0f, 1, 0};
  struct row {
    int type;
    int layers_after;  // on the active track
    bool keeps_medium;
  };
  // The layer counts add up over the rows: types 5 and 4 each launch one more copy, type 22
  // launches nothing, and type 3 empties the preload without a launch.
  for (const row& r : {row{5, 1, true}, row{4, 2, true}, row{22, 2, true}, row{3, 2, false}}) {
    // Set again in each row, so that each release starts from a preload with a medium.
    p.set_media(&medium("/m/dragged.png"), true);
    typed_widget under(r.type);
    g_widgetregistry->drop_target = zvr_wptr<zvr_widget>(&under);
    p.on_mouse(release);
    // The registry lets go of the widget before it leaves scope at the end of the row.
    g_widgetregistry->drop_target.release();
    EXPECT_EQ(occupied(0), r.layers_after) << r.type;
    EXPECT_EQ(p.media != nullptr, r.keeps_medium) << r.type;
  }
  // Over another preload: copied into it.
  p.set_media(&medium("/m/dragged.png"), true);
  g_widgetregistry->drop_target = zvr_wptr<zvr_widget>(&other);
  p.on_mouse(release);
  g_widgetregistry->drop_target.release();
  EXPECT_EQ(other.media, p.media);
  // The launches made by dropping were untracked, so the preload holds none of them.
  EXPECT_FALSE(p.launched_layer);
}

TEST_F(preload_clip_test, dropped_files_go_to_the_bank_sorted_from_this_place) {
  std::vector<wxString> files;
  int32_t first = -1;
  preload_clip_links().import_files = [&](const std::vector<wxString>& f, int32_t place) {
    files = f;
    first = place;
  };
  // The files are handed over in one sorted call with the place as it is, counted from 0, unlike
  // the names of the buttons.
  zvr_preloadclip& p = make_preload(6);
  EXPECT_TRUE(p.drop_files({"/m/c.png", "/m/a.png", "/m/b.png"}));
  EXPECT_EQ(files, (std::vector<wxString>{"/m/a.png", "/m/b.png", "/m/c.png"}));
  EXPECT_EQ(first, 6);
}

TEST_F(preload_clip_test, loadahead_covers_about_one_second_while_closed) {
  struct row {
    double ms;
    float speed;
    int chunks;
  };
  // trunc(1000 / ms x speed / 50) + 1; below 0 the configured look-ahead.
  const row rows[] = {{40.0, 1.0f, 1}, {10.0, 4.0f, 9}, {40.0, -2.0f, 0}, {40.0, -5.0f, -1}, {0.0, 1.0f, -1}};
  // At 40 ms a frame, 25 x 1 / 50 is 0.5, truncated to 0, plus 1 gives 1. Speed -5 gives -2.5,
  // truncated towards zero to -2, and so -1. A frame time of 0 also yields -1.
  for (const row& r : rows) EXPECT_EQ(preload_loadahead_chunks(r.ms, r.speed), r.chunks) << r.ms << " " << r.speed;
}

// The frame-cache loader asks for the look-ahead on its own thread while the
// settings view opens and closes.
class PreloadLoadaheadThreads : public preload_clip_fixture {};

TEST_F(PreloadLoadaheadThreads, the_loader_reads_the_settings_state_while_it_changes) {
  // Three seconds make an open preload ask for three chunks and a closed one for a single chunk,
  // so the loader can tell the two states apart by the count.
  cfg().set_int("/performance/", "video_disk_seconds_loadahead", 3);
  zvr_preloadclip& p = make_preload();
  p.set_media(&medium("/m/cached", 500, 0), true);  // a movie from its frame cache
  std::atomic<bool> done{false};
  std::atomic<int> closed_counts{0}, open_counts{0};
  std::thread loader([&] {
    while (!done.load()) {
      std::vector<int32_t> chunks;
      if (p.request_loadahead(chunks, -1)) (chunks.size() == 3 ? open_counts : closed_counts)++;
    }
  });
  // Until the loader has asked often enough to meet every state.
  for (int i = 0; i < 100000 && open_counts.load() + closed_counts.load() < 200; ++i) {
    p.open_settings();
    p.close_settings();
  }
  // Must come before the join, because the loader leaves its loop only when it sees this flag.
  done.store(true);
  loader.join();
  // Only the sum is checked, since the share of open and closed answers depends on how the threads
  // are scheduled.
  EXPECT_GT(open_counts.load() + closed_counts.load(), 0);
  // Closed: one second at 25 frames a second is a single chunk.
  std::vector<int32_t> chunks;
  ASSERT_TRUE(p.request_loadahead(chunks, -1));
  EXPECT_EQ(chunks.size(), 1u);
  p.open_settings();
  chunks.clear();
  ASSERT_TRUE(p.request_loadahead(chunks, -1));
  EXPECT_EQ(chunks.size(), 3u);
}

// ---- description element ----

TEST_F(preload_clip_test, a_description_reads_back_into_a_fresh_preload_as_the_same_element) {
  cached_medium("/media/saved.png");
  zvr_preloadclip& p = make_preload(2);
  p.open_media("/media/saved.png", preload_keep);
  ASSERT_NE(p.media, nullptr);
  p.comment_button.text = "Opening";
  // The values saved here differ from the defaults, so an attribute lost on the way shows up as a
  // difference.
  p.select_placement(2, 3);
  p.keyout_slider.setValue(0.75f);
  p.layer_settings->rotation_slider.setValue(0.75f);

  TiXmlElement root("zorvander_preload_file");
  p.save_description(&root);
  const TiXmlElement* d = root.FirstChildElement("clipdescription");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->Attribute("place"), "2");
  EXPECT_STREQ(d->Attribute("track_placement_index"), "2");
  EXPECT_STREQ(d->Attribute("layer_placement_index"), "3");
  EXPECT_STREQ(d->Attribute("comment"), "Opening");
  const TiXmlElement* first = d->FirstChildElement();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->Value(), "Clip");
  ASSERT_NE(first->NextSiblingElement(), nullptr);
  EXPECT_STREQ(first->NextSiblingElement()->Value(), "Layer");

  // Made for the same place as p, because the place is written to the element and would otherwise
  // differ in the comparison.
  zvr_preloadclip& q = make_preload(2);
  q.load_xml(d, 0);
  EXPECT_TRUE(q.is_modified);
  EXPECT_EQ(q.media, p.media);
  // The loaded layer settings must belong to the preload that read them, not to the one that wrote
  // them.
  EXPECT_EQ(q.layer_settings->clip.get(), &q);
  EXPECT_FLOAT_EQ(q.layer_settings->rotation_slider.getValue(), 0.75f);
  TiXmlElement again("zorvander_preload_file");
  q.save_description(&again);
  // Widget ids differ between the two; nothing else may.
  const auto without_ids = [](std::string s) {
    // Empties each id value but keeps the attribute, so id="17" becomes id="". The leading space
    // keeps the search from matching inside clipid, which the second loop handles with its own
    // offset of 8.
    for (std::size_t at = s.find(" id=\""); at != std::string::npos; at = s.find(" id=\"", at + 1))
      s.erase(at + 5, s.find('"', at + 5) - (at + 5));
    for (std::size_t at = s.find("clipid=\""); at != std::string::npos; at = s.find("clipid=\"", at + 1))
      s.erase(at + 8, s.find('"', at + 8) - (at + 8));
    return s;
  };
  EXPECT_EQ(without_ids(printed(again)), without_ids(printed(root)));
}

TEST_F(preload_clip_test, a_description_without_comment_indices_or_children) {
  cached_medium("/media/named.png");
  zvr_preloadclip& p = make_preload();
  p.open_media("/media/named.png", preload_keep);
  p.comment_button.text = "typed";
  p.select_placement(1, 1);
  p.layer_settings->rotation_slider.setValue(0.7f);
  TiXmlElement d("clipdescription");
  // An empty comment counts as none, so the typed text gives way to the file name of the medium.
  d.SetAttribute("comment", "");
  p.load_xml(&d, 0);
  // Missing indices read as 0; missing children leave clip and layer alone.
  EXPECT_EQ(p.track_placement_index(), 0);
  EXPECT_EQ(p.layer_placement_index(), 0);
  EXPECT_FLOAT_EQ(p.layer_settings->rotation_slider.getValue(), 0.7f);
  EXPECT_EQ(p.comment_button.text, "named.png");
  EXPECT_TRUE(p.is_modified);
  // Indices that do not fit their lists are ignored.
  d.SetAttribute("track_placement_index", 9);
  d.SetAttribute("layer_placement_index", 2);
  p.load_xml(&d, 0);
  EXPECT_EQ(p.track_placement_index(), 0);
  EXPECT_EQ(p.layer_placement_index(), 2);
}

}  // namespace
}  // namespace zvr_ptest
