// Loading a patch into the tracks: which recorded track lands where, clips
// shared by layers, what does not fit, keep-running, fade mode and fade-in.
#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "log_capture.h"
#include "patch_fixture.h"
#include "widgets/value_ramp.h"

namespace zvr_stest {
namespace {

// A Track element with an empty layer in each of the slots.
std::string track_with_slots(const std::vector<int>& slots) {
  // Slots {0, 2} give two Layer elements at positions 0 and 2, with no Clip elements and no
  // clipid. An empty list gives a Track without content.
  std::string xml = "<Track>";
  for (int s : slots) xml += "<Layer positioninstack=\"" + std::to_string(s) + "\"/>";
  return xml + "</Track>";
}
// The root name matters: a load refuses an element with another one.
std::string patch_xml(const std::string& tracks) { return "<ZorvanderPatch_V2_0>" + tracks + "</ZorvanderPatch_V2_0>"; }

class patch_loading_test : public patch_fixture {};

TEST_F(patch_loading_test, recorded_tracks_fill_the_given_track_then_leftwards_one_each) {
  // As element k fills slot k, the occupied slot tells which element reached a track. With three
  // tracks and start 0, element 0 goes to track 0, element 1 to track 2 and element 2 to track 1,
  // which reads per track as {0}, {2}, {1}. With two tracks and four elements, elements 2 and 3
  // find no free track and are dropped.
  struct {
    int tracks, elements, start;
    std::vector<std::vector<int>> slots;  // per track: element k leaves a layer in slot k
    bool reported;
  } cases[] = {
      {2, 2, 1, {{1}, {0}}, false},
      {2, 2, 0, {{0}, {1}}, false},
      {3, 3, 0, {{0}, {2}, {1}}, false},  // 0, then wrapping to the last track, then leftwards
      // More recorded tracks than tracks: what would only overwrite a filled
      // track is left out and noted in the log, never loaded half with an error.
      {1, 3, 0, {{0}}, true},
      {2, 4, 0, {{0}, {1}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tracks << " tracks, " << c.elements << " elements into " << c.start);
    make_manager(c.tracks);
    // The recorder adds up over the whole test, so it is emptied before each case.
    activated_.clear();
    std::string tracks;
    for (int k = 0; k < c.elements; ++k) tracks += track_with_slots({k});
    zvr_patch& p = patch_of(patch_xml(tracks));
    zvr_test::log_capture log;
    manager_->loadPatch(ptr(p), track_ptr(c.start));
    for (int t = 0; t < c.tracks; ++t) EXPECT_EQ(occupied(t), c.slots[static_cast<std::size_t>(t)]) << "track " << t;
    EXPECT_EQ(log.contains("S022: track loads patch in part"), c.reported);
    // A note in the log: an error would open the error box over the show.
    EXPECT_TRUE(log.texts(wxLOG_Error).empty());
    EXPECT_EQ(activated_, std::vector<zvr_patch*>{&p}) << "the load went through";
    // One layer for each element that found a track: 2 tracks and 4 elements leave 2.
    EXPECT_EQ(p.layers.size(), static_cast<std::size_t>(std::min(c.tracks, c.elements)));
  }
}

TEST_F(patch_loading_test, two_clip_elements_with_one_id_make_one_clip_both_layers_show) {
  make_manager(1);
  zvr_patch& p = patch_of(patch_xml(
      "<Track><Clip><InnerWidget id=\"000005\"/></Clip><Layer clipid=\"000005\" positioninstack=\"0\"/>"
      "<Clip><InnerWidget id=\"000005\"/></Clip><Layer clipid=\"000005\" positioninstack=\"1\"/></Track>"));
  // Clips made by a load are appended to clips_, so the difference is the number made and the last
  // entry is the new clip.
  const std::size_t clips_before = clips_.size();
  manager_->loadPatch(ptr(p), track_ptr(0));
  ASSERT_EQ(clips_.size(), clips_before + 1);
  zvr_clip* made = clips_.back().get();
  ASSERT_TRUE(track(0).layers[0] && track(0).layers[1]);
  EXPECT_EQ(track(0).layers[0]->clip.get(), made);
  EXPECT_EQ(track(0).layers[1]->clip.get(), made);
  // The shared clip is listed once in the patch, while both layers are listed.
  ASSERT_EQ(p.clips.size(), 1u);
  EXPECT_EQ(p.clips[0].get(), made);
  EXPECT_EQ(p.layers.size(), 2u);
}

TEST_F(patch_loading_test, layers_beyond_the_slots_are_left_out_before_the_track_is_touched) {
  // Slot 7 of four: a patch from a set-up with more layers.
  const std::string xml = patch_xml(
      "<Track><Clip><InnerWidget id=\"000001\"/></Clip><Layer clipid=\"000001\" positioninstack=\"1\"/>"
      "<Clip><InnerWidget id=\"000002\"/></Clip><Layer clipid=\"000002\" positioninstack=\"7\"/></Track>");
  for (bool keep_running : {false, true}) {
    SCOPED_TRACE(keep_running ? "keep running" : "rebuild");
    make_manager(1);
    activated_.clear();
    // An old layer in slot 3, which the patch does not mention. It has to go in both modes, so a
    // load that gave up halfway would leave it behind and be noticed.
    ASSERT_TRUE(track(0).load_clip_into_layer(3, zvr_wptr<zvr_clip>(&make_clip())));
    zvr_patch& p = patch_of(xml);
    p.keep_running_toggle.setValue(keep_running ? 1.0f : 0.0f);
    const std::size_t clips_before = clips_.size();
    zvr_test::log_capture log;
    // Four slots allow positions 0 to 3. Position 7 must be sorted out before it is used as an
    // index.
    EXPECT_NO_THROW(manager_->loadPatch(ptr(p), track_ptr(0)));
    EXPECT_EQ(occupied(0), std::vector<int>{1}) << "the old layer went, the recorded one that fits came";
    ASSERT_TRUE(track(0).layers[1]->clip);
    // Two clips are recorded, but only the one for slot 1 may be made.
    EXPECT_EQ(clips_.size(), clips_before + 1) << "no clip for the layer left out";
    EXPECT_TRUE(log.contains("layers beyond the 4 layer slots")) << "reported";
    EXPECT_TRUE(log.texts(wxLOG_Error).empty()) << "as a note, not an error";
    EXPECT_EQ(activated_, std::vector<zvr_patch*>{&p});
  }
}

TEST_F(patch_loading_test, calls_that_load_nothing) {
  make_manager(1);
  // Placed in slot 2 while the patches below record slot 0, so a load that should not happen would
  // change the list of occupied slots.
  zvr_layer* before = track(0).load_clip_into_layer(2, zvr_wptr<zvr_clip>(&make_clip())).get();
  zvr_patch& good = patch_of(patch_xml(track_with_slots({0})));
  zvr_patch& renamed = patch_of("<SomethingElse>" + track_with_slots({0}) + "</SomethingElse>");
  zvr_patch& empty = patch_of(patch_xml(""));
  zvr_widget& marker = make_layer();

  // The two flags show how far a call gets. Without a patch or track it returns before touching
  // the drop target. A wrong root name clears the target but activates nothing. A correct root
  // without a Track element clears it and still makes the patch active.
  struct {
    const char* what;
    zvr_wptr<zvr_patch> patch;
    zvr_wptr<zvr_track> track;
    bool hover_cleared, activated;
  } cases[] = {
      {"no patch", zvr_wptr<zvr_patch>(), track_ptr(0), false, false},
      {"no track", ptr(good), zvr_wptr<zvr_track>(), false, false},
      {"another element", ptr(renamed), track_ptr(0), true, false},
      {"no Track element", ptr(empty), track_ptr(0), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    activated_.clear();
    // Set again for each case, since some of them clear it.
    g_widgetregistry->drop_target = zvr_wptr<zvr_widget>(&marker);
    zvr_test::log_capture log;
    manager_->loadPatch(c.patch, c.track);
    EXPECT_EQ(track(0).layers[2].get(), before) << "the track keeps its layer";
    EXPECT_EQ(occupied(0), std::vector<int>{2});
    EXPECT_EQ(!g_widgetregistry->drop_target, c.hover_cleared);
    EXPECT_EQ(activated_.size(), c.activated ? 1u : 0u);
    EXPECT_FALSE(log.contains("track cannot load patch"));
  }
}

TEST_F(patch_loading_test, keep_running_keeps_layers_showing_the_same_file_and_the_mix) {
  make_manager(2);
  zvr_clip& intro = make_clip();
  // The clip just made has its medium at the end of the list, so the name must be set before the
  // next clip is made.
  media_.back()->filename = wxFileName("/shows/media/intro.mov");
  zvr_clip& other = make_clip();
  media_.back()->filename = wxFileName("/shows/media/other.mov");
  // Kept as a pointer, to prove later that the same layer object stayed and was not replaced by an
  // equal one.
  zvr_layer* kept = track(0).load_clip_into_layer(0, zvr_wptr<zvr_clip>(&intro)).get();
  ASSERT_TRUE(track(0).load_clip_into_layer(1, zvr_wptr<zvr_clip>(&other)));
  // Wipe 0 and a full value differ from what the patch asks for below, so applying its fade mode
  // or fade-in would show.
  track(0).wipe_chooser.select_index(0);
  track(0).setValue(1.0f);

  // The recorded movie has no folder but matches the medium in /shows/media. The layer in slot 0
  // therefore stays, slot 1 is cleared because the patch does not record it, and slot 2 gets a new
  // layer.
  zvr_patch& p = patch_of(patch_xml(
      "<Track><Clip movie=\"intro.mov\"><InnerWidget id=\"000001\"/></Clip>"
      "<Layer clipid=\"000001\" positioninstack=\"0\"/>"
      "<Clip><InnerWidget id=\"000002\"/></Clip><Layer clipid=\"000002\" positioninstack=\"2\"/></Track>"));
  p.keep_running_toggle.setValue(1.0f);
  p.fade_mode_choice.select_index(1);
  p.set_fade_in_time(1000);
  manager_->loadPatch(ptr(p), track_ptr(0));

  EXPECT_EQ(track(0).layers[0].get(), kept) << "same file, same place: it stays";
  EXPECT_EQ(occupied(0), (std::vector<int>{0, 2}));
  // The patch lists only the layer this load made, not the one that was kept.
  ASSERT_EQ(p.layers.size(), 1u);
  EXPECT_EQ(p.layers[0].get(), track(0).layers[2].get());
  // Fade mode and fade-in are not applied with keep-running.
  EXPECT_EQ(track(0).wipe_chooser.selected, 0);
  EXPECT_FLOAT_EQ(track(0).getValue(), 1.0f);
  // Either no ramp was ever made or it is idle.
  EXPECT_TRUE(!track(0).value_ramp || track(0).value_ramp->mode == 0);
  EXPECT_EQ(rebuilds_, 0);
}

TEST_F(patch_loading_test, fade_mode_and_fade_in_follow_a_fixed_step_clock) {
  make_manager(2);  // a crossfade pair: track 1 follows track 0 oppositely
  ASSERT_GE(manager_->wipe_mode_names.size(), 2u);
  // Up to 10 ms no ramp is started; 11 ms is the shortest fade. During a fade the value is the
  // elapsed time divided by the fade time, so 250 ms of 1000 gives 0.25, and it stays at 1 after
  // the end.
  struct {
    int fade_in_ms;
    std::vector<std::pair<double, float>> values;  // frame time after the load, track 0's value
  } cases[] = {
      {10, {{0.0, 1.0f}, {10.0, 1.0f}}},  // too short: the mix stays
      {11, {{0.0, 0.0f}, {11.0, 1.0f}}},
      {1000, {{0.0, 0.0f}, {250.0, 0.25f}, {500.0, 0.5f}, {1000.0, 1.0f}, {1500.0, 1.0f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fade_in_ms);
    set_frame_time(1000.0);
    // A ramp left from the case before would go on moving the value, so it is dropped before the
    // value is set.
    track(0).value_ramp.reset();
    track(0).setValue(1.0f);
    track(0).wipe_chooser.select_index(0);
    ASSERT_TRUE(track(0).load_clip_into_layer(0, zvr_wptr<zvr_clip>(&make_clip())));
    rebuilds_ = 0;
    zvr_patch& p = patch_of(patch_xml("<Track/>"));  // no content: the track is cleared
    p.fade_mode_choice.select_index(1);
    p.set_fade_in_time(c.fade_in_ms);
    manager_->loadPatch(ptr(p), track_ptr(0));

    EXPECT_TRUE(occupied(0).empty());
    EXPECT_EQ(track(0).wipe_chooser.selected, 1);
    EXPECT_EQ(rebuilds_, 1);
    for (const auto& [after, value] : c.values) {
      // The clock is moved first, because running the routes takes the ramp's value for the
      // current frame time.
      set_frame_time(1000.0 + after);
      track(0).run_routes();
      EXPECT_NEAR(track(0).getValue(), value, 1e-3) << "at +" << after << " ms";
      // The partner mirrors the value: at +250 ms of a 1000 ms fade, track 0 is at 0.25 and track
      // 1 at 0.75.
      EXPECT_NEAR(track(1).getValue(), 1.0f - value, 1e-3) << "the partner, at +" << after << " ms";
    }
  }
}

TEST_F(patch_loading_test, an_unknown_fade_mode_leaves_the_wipe_mode_but_still_rebuilds) {
  make_manager(1);
  track(0).wipe_chooser.select_index(1);
  zvr_patch& p = patch_of(patch_xml("<Track/>"));
  // Fade modes are matched by name. Entry 0 is chosen here, so a match by index would move the
  // wipe mode from 1 to 0.
  p.fade_mode_names.Clear();
  p.fade_mode_names.Add("No such wipe");
  p.fade_mode_choice.select_index(0);
  manager_->loadPatch(ptr(p), track_ptr(0));
  EXPECT_EQ(track(0).wipe_chooser.selected, 1);
  EXPECT_EQ(rebuilds_, 1);
}

}  // namespace
}  // namespace zvr_stest
