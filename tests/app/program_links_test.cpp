// The link tables in the running program: the entries the program fills do
// what their providers do (a layer's OSC "load", the clips' deletion and
// sound, a patch dropped on a playlist cell, the screenshot requests), and
// no entry stays empty but those whose provider is not built yet.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <tinyxml.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "app/editor_clips.h"
#include "app/link_report.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/render.h"
#include "app/screenshot_command.h"
#include "app/view_unset_handler.h"
#include "app/zvr_app.h"
#include "child_program.h"
#include "../media/flash_swf_writer.h"
#include "clips/clip.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "core/modal_answers.h"
#include "io/io_mapline.h"
#include "io/script_engine.h"
#include "io/script_host.h"
#include "log_capture.h"
#include "mapping3d/filebased_object.h"
#include "mapping3d/object_with_handle.h"
#include "mapping3d/projector_camera.h"
#include "mapping3d/camera_dialog.h"
#include "mapping3d/translation_handle.h"
#include "ui/editor.h"
#include "media/flash_media.h"
#include "media/globalmediacache.h"
#include "media/movie_decoder.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "playlist/playlist_links.h"
#include "program_test.h"
#include "show/layer.h"
#include "show/patch.h"
#include "show/patch_links.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

// Entries whose provider is not part of the program yet; each goes when
// its provider is built. Every other entry is filled by the start-up.
const std::set<std::string>& providers_to_come() {
  // The first test compares this list with the unfilled entries in both directions, so while the
  // list is empty a single unfilled entry fails that test.
  static const std::set<std::string> names = {};
  return names;
}

// The process id keeps test processes that run side by side apart, and an unset or empty TMPDIR
// falls back to /tmp. Nothing is deleted here, so two tests of one process need different names if
// they count files.
std::string scratch_folder(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/zvr-links-" + std::to_string(::getpid()) + "-" + name;
  wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
  return folder;
}

// A short movie with sound; one per process.
const std::string& movie_file() {
  // ffmpeg runs on the first call only. A failure is kept as an empty string, so the tests that
  // need the movie skip without trying again.
  static const std::string file = [] {
    const std::string path = scratch_folder("media") + "/tone.mp4";
    // Four seconds at 25 frames a second make 100 frames of 64 x 48. With -nostdin ffmpeg leaves
    // the test's standard input alone.
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i "
        "sine=frequency=440:sample_rate=48000 -t 4 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" +
        path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
  }();
  return file;
}

// Gives bare file names in the order the folder yields them, which is not sorted. A folder that
// cannot be opened counts as empty, so a caller polling for a file just goes on waiting.
std::vector<std::string> png_files(const std::string& folder) {
  std::vector<std::string> found;
  wxDir dir(folder);
  if (!dir.IsOpened()) return found;
  wxString name;
  for (bool more = dir.GetFirst(&name, "*.png", wxDIR_FILES); more; more = dir.GetNext(&name))
    found.push_back(std::string(name.utf8_str()));
  return found;
}

// The fixture stays the owner of the clips and the patch that tests hand to the program: the track
// manager gets zvr_wptr handles made from raw pointers, while the unique_ptrs stay here until
// teardown.
class ProgramLinks : public zvr_test::program_test {
 protected:
  // The program is not started here, because some tests pass settings of their own to start() and
  // one has to set up its log capture first.
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
  }
  void start(const std::vector<zvr_test::setting>& extra = {}) { start_program_with_osc(160, 90, extra); }
  void TearDown() override {
    program_test::TearDown();
    seen_.reset();  // after the session, which gives the log back to it
  }
  // The contexts are raw pointers, so each must go through script_destroy_context before the list
  // is cleared; clearing alone would leak them. The patch and the clips are freed by their
  // unique_ptrs.
  void drop_test_objects() override {
    for (zvr_script_context* c : contexts_) script_destroy_context(c);
    contexts_.clear();
    patch_.reset();
    clips_.clear();
  }
  // What a map-line script prints, its last line break cut.
  std::string script_prints(const std::string& script) {
    // Drops what earlier scripts printed, so that the text read back below belongs to this script
    // alone.
    destroy_jsconsole();
    t_eventmap line;
    line.keyA = 1;
    line.keyB = 2;
    line.script = wxString::FromUTF8(script.c_str());
    script_create_context("links,1,2", line);
    // The script has already run when its context comes back, so the console can be read at once.
    // The context itself is kept until teardown, and a later script gets a new one: values that
    // pass between scripts must live elsewhere, as in the Flash movie.
    if (line.script_context) contexts_.push_back(line.script_context);
    std::string out = jsconsole_text().utf8_str().data();
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // A clip of the test on a new layer of the track.
  zvr_layer* place_own_clip(int32_t track, zvr_cached_media* medium = nullptr) {
    // Growing the vector moves the unique_ptrs but not the clips, so pointers to clips placed
    // earlier stay valid. Without a medium the clip is placed empty, which is enough where a later
    // load replaces it. The returned layer may be null, so callers check it.
    clips_.push_back(std::make_unique<zvr_clip>());
    if (medium) clips_.back()->set_media(medium, true);
    const zvr_wptr<zvr_layer> layer =
        zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clips_.back().get()), track, 0);
    return layer.get();
  }
  // Track and slot count from 0 here but from 1 in OSC and widget paths: layer(0, 0) is
  // /zvr/track/1/layer/1. A negative index becomes a huge size_t and fails the same range check as
  // one too large, giving nullptr. Call it anew after a load instead of keeping the pointer.
  zvr_layer* layer(int32_t track, int32_t slot) {
    const auto& tracks = zvr_trackmanager::instance->tracks;
    if (static_cast<std::size_t>(track) >= tracks.size()) return nullptr;
    const auto& layers = tracks[static_cast<std::size_t>(track)]->layers;
    return static_cast<std::size_t>(slot) < layers.size() ? layers[static_cast<std::size_t>(slot)].get() : nullptr;
  }
  // The cache is asked with the same path each time, and the tests rely on getting the same object
  // back: they compare media by pointer.
  zvr_cached_media* movie() {
    make_current();
    return g_globalmediacache->get_media(wxString::FromUTF8(movie_file().c_str()));
  }

  std::vector<std::unique_ptr<zvr_clip>> clips_;
  std::vector<zvr_script_context*> contexts_;
  std::unique_ptr<zvr_patch> patch_;
  std::unique_ptr<zvr_test::log_capture> seen_;  // made before the session
};

TEST_F(ProgramLinks, NoEntryIsEmptyButThoseOfProvidersToComeAndTheStartupLogsThem) {
  // The capture has to exist before start(), since the record it looks for is written during the
  // start-up.
  seen_ = std::make_unique<zvr_test::log_capture>();
  zvr_test::log_capture& seen = *seen_;
  // The record is a debug message, so the level must let it through before the program starts. It
  // is set to Status ahead of the early return, so a failed start does not leave debug output on
  // for later tests.
  wxLog::SetComponentLevel("zvr/links", wxLOG_Debug);
  start();
  wxLog::SetComponentLevel("zvr/links", wxLOG_Status);
  if (HasFatalFailure()) return;

  const std::vector<std::string> unfilled = zvr_unfilled_links();
  // As a set, the names can be looked up in both directions: an unfilled entry must be listed, and
  // a listed one must still be unfilled.
  const std::set<std::string> empty(unfilled.begin(), unfilled.end());
  for (const std::string& name : empty)
    EXPECT_TRUE(providers_to_come().count(name)) << name << " is empty in the program";
  for (const std::string& name : providers_to_come())
    EXPECT_TRUE(empty.count(name)) << name << " is filled now: take it off the list of providers to come";

  // One debug record after InitGL names them.
  int records = 0;
  for (const zvr_test::log_record& r : seen.records())
    if (r.text.find("Unfilled link entries") != std::string::npos) {
      ++records;
      for (const std::string& name : providers_to_come()) EXPECT_NE(r.text.find(name), std::string::npos) << r.text;
    }
  EXPECT_EQ(records, 1);
}

TEST_F(ProgramLinks, OscLoadsDeleteTheClipsNoLayerShowsWithTheirDecoders) {
  if (movie_file().empty()) GTEST_SKIP() << "ffmpeg cannot make the movie";
  start();
  ASSERT_NE(movie(), nullptr);
  // An empty clip is enough here; it creates the layer that the OSC path addresses.
  ASSERT_NE(place_own_clip(0), nullptr);
  // The type tags ss announce two strings, the command word and the file's path.
  const std::string load = "/zvr/track/1/layer/1 ss load '" + movie_file() + "'";
  for (int i = 0; i < 5; ++i) {
    // Held as a zvr_wptr because the load may delete this clip while frames run. Should it then
    // read as null, an empty layer still does not pass for a new clip, since the condition also
    // asks for a non-null one.
    const zvr_wptr<zvr_clip> before = layer(0, 0)->clip;
    ASSERT_TRUE(send_osc(load));
    // Gone or not, the clip before is not the one the layer shows.
    ASSERT_TRUE(frames_until([&] {
      zvr_clip* now = layer(0, 0) ? layer(0, 0)->clip.get() : nullptr;
      return now && now != before.get();
    }));
    ASSERT_TRUE(frame());
  }
  // Each load let the last clip go: only the newest one is left, with one decoder.
  EXPECT_EQ(zvr_editor_clip_count(), 1u);
  // Polled over several frames, as a decoder need not have ended at the moment its clip is
  // deleted.
  EXPECT_TRUE(frames_until([] { return t_decoder::running_count() == 1; })) << t_decoder::running_count();
  ASSERT_NE(layer(0, 0), nullptr);
  zvr_clip* shown = layer(0, 0)->clip.get();
  ASSERT_NE(shown, nullptr);
  // Loading the same file again shares the cached medium instead of opening another.
  EXPECT_EQ(shown->media, movie());
}

TEST_F(ProgramLinks, AClipsSoundFollowsTheMasterOpacity) {
  if (movie_file().empty()) GTEST_SKIP() << "ffmpeg cannot make the movie";
  start();
  zvr_layer* l = place_own_clip(0, movie());
  ASSERT_NE(l, nullptr);
  zvr_clip& clip = *clips_.back();
  // Waits for full gain first, so that the later drop can only come from the opacity message.
  ASSERT_TRUE(frames_until([&] { return clip.sync_values.gain.load() > 0.99; }));
  ASSERT_TRUE(send_osc("/zvr/render/opacity f 0.25"));
  // The slider is awaited before the gain, so a failure tells whether the message or its effect on
  // the sound is missing.
  ASSERT_TRUE(frames_until([] { return g_render->slider_opacity.getValue() < 0.3f; }));
  ASSERT_TRUE(frames_until([&] { return clip.sync_values.gain.load() < 0.3; }));
  // The wait ends at the first value under 0.3, and that value must already be 0.25: full clip
  // gain times the master's 0.25, with no gradual approach to it.
  EXPECT_NEAR(clip.sync_values.gain.load(), 0.25, 1e-6);
}

// A map-line script reads the variables a Flash movie set and sets its own
// through the "media" object of the clip that shows it; other media have none.
TEST_F(ProgramLinks, AScriptSetsAndReadsAFlashMoviesVariablesThroughItsClip) {
  if (movie_file().empty()) GTEST_SKIP() << "ffmpeg cannot make the movie";
  // A 64 x 48 movie whose first frame sets greeting = "hi".
  const std::string swf = scratch_folder("flash") + "/greeting.swf";
  {
    const std::vector<uint8_t> set_greeting = {0x96, 14, 0, 0, 'g', 'r', 'e', 'e', 't', 'i', 'n', 'g', 0,
                                               0,    'h', 'i', 0, 0x1D};
    // SWF measures in twips, 20 to a pixel, so 64 x 48 becomes 1280 x 960. The rate is 8.8 fixed
    // point, where 25 << 8 stands for 25 frames a second.
    zvr_mtest::swf_movie m(64 * 20, 48 * 20, 25 << 8, 1);
    m.background(0, 0, 255).actions(set_greeting).show_frame();
    const std::vector<uint8_t> bytes = m.bytes();
    std::FILE* out = std::fopen(swf.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    // Closing flushes the buffered bytes, so the file is complete before the program opens it.
    std::fclose(out);
  }
  start();
  if (HasFatalFailure()) return;
  make_current();
  zvr_cached_media* movie_medium = g_globalmediacache->get_media(wxString::FromUTF8(swf.c_str()));
  ASSERT_NE(dynamic_cast<zvr_cached_swf*>(movie_medium), nullptr);
  ASSERT_NE(place_own_clip(0, movie_medium), nullptr);
  // The second track shows an ordinary movie file, used at the end as the medium without
  // variables.
  ASSERT_NE(place_own_clip(1, movie()), nullptr);
  // The first script reads a variable that the movie's own first frame sets, so the movie must be
  // ready before it runs.
  ASSERT_TRUE(frames_until([&] { return dynamic_cast<zvr_cached_swf*>(movie_medium)->is_ready(); }));

  const std::string flash = "widget('/zvr/track/1/layer/1/clip/media').media()";
  EXPECT_EQ(script_prints("zvr.print_console(" + flash + ".getVariable('greeting'));"), "hi") << "set by the movie";
  // Three things are checked at once: the number 42 reads back as text, /:title and _root.title
  // name the same variable, and a variable never set reads as an empty string, not undefined. The
  // empty value is what stands between the two adjoining bars of the expected text.
  EXPECT_EQ(script_prints("var m = " + flash + "; m.setVariable('score', 42); m.setVariable('/:title', 'Zwölf');"
                          "zvr.print_console(m.getVariable('score') + '|' + m.getVariable('_root.title') + '|' +"
                          " m.getVariable('never_set') + '|' + typeof m.getVariable('never_set'));"),
            "42|Zwölf||string");
  // Kept by the movie from one script to the next.
  EXPECT_EQ(script_prints("zvr.print_console(" + flash + ".getVariable('score'));"), "42");
  // setVariable comes first on purpose of the order: if it threw on such a medium, the print after
  // it would not run. String() makes the undefined result printable.
  EXPECT_EQ(script_prints("var v = widget('/zvr/track/2/layer/1/clip/media').media(); v.setVariable('score', 1);"
                          "zvr.print_console(String(v.getVariable('score')));"),
            "undefined")
      << "a movie file has no variables";
}

TEST_F(ProgramLinks, LayerLoadOfAPlaceNumberDuplicatesThePlacesClip) {
  if (movie_file().empty()) GTEST_SKIP() << "ffmpeg cannot make the movie";
  start();
  zvr_preloadbank* bank = zvr_preloadbank::instance;
  ASSERT_NE(bank, nullptr);
  // Places count from 0 here and from 1 in the OSC message, so get_clip(1) is the place that "load
  // 2" names.
  const zvr_wptr<zvr_preloadclip> place = bank->get_clip(1);
  ASSERT_NE(place.get(), nullptr);
  make_current();
  place->open_media(wxString::FromUTF8(movie_file().c_str()), preload_reset);
  ASSERT_NE(place->media, nullptr);
  // Changed after loading, so the comparison further down tests that the copy takes over the
  // slider's value and not only the medium.
  place->keyout_slider.setValue(static_cast<float>(place->keyout_slider.getValue() / 2.0));
  ASSERT_NE(place_own_clip(0), nullptr);

  ASSERT_TRUE(send_osc("/zvr/track/1/layer/1 si load 2"));
  // An empty layer also ends this wait, which is why the clip is checked for null right after it.
  ASSERT_TRUE(frames_until([&] { return layer(0, 0) && layer(0, 0)->clip.get() != clips_.back().get(); }));
  zvr_clip* copy = layer(0, 0)->clip.get();
  ASSERT_NE(copy, nullptr) << "the layer is left empty";
  EXPECT_NE(copy, static_cast<zvr_clip*>(place.get())) << "a copy, not the place's own clip";
  EXPECT_EQ(copy->media, place->media);
  EXPECT_DOUBLE_EQ(copy->keyout_slider.getValue(), place->keyout_slider.getValue());
  // Only the copy is counted; neither the place's clip nor the fixture's is.
  EXPECT_EQ(zvr_editor_clip_count(), 1u);

  // A place without a clip leaves the layer without one.
  ASSERT_TRUE(send_osc("/zvr/track/1/layer/1 si load 999"));
  // The layer itself stays and only its clip goes. The copy, now shown by no layer, is then
  // deleted, which brings the count to 0.
  ASSERT_TRUE(frames_until([&] { return layer(0, 0) && !layer(0, 0)->clip.get(); }));
  ASSERT_TRUE(frames_until([] { return zvr_editor_clip_count() == 0; }));
}

// The tracks' layers as a patch holds them, one Track element per track.
std::unique_ptr<zvr_patch> patch_of_tracks(int32_t fade_in_ms) {
  // Builds the patch through the same XML that tracks save and patches load, so no file is needed.
  // InsertEndChild stores a copy, so the local Track element may end with each round.
  TiXmlElement element("ZorvanderPatch_V2_0");
  for (const zvr_wptr<zvr_track>& t : zvr_trackmanager::instance->tracks) {
    TiXmlElement track("Track");
    t->save_layers_xml(&track);
    element.InsertEndChild(track);
  }
  auto patch = std::make_unique<zvr_patch>();
  patch->load_xml(&element);
  // Comes after load_xml, so nothing read from the element can replace it.
  patch->set_fade_in_time(fade_in_ms);
  return patch;
}

// The callback fills a local variable, so it has to run before zvr_with_playlist returns. Without
// an active container the result stays nullptr.
zvr_playlistitem* cell(int32_t column, int32_t cue) {
  zvr_playlistitem* found = nullptr;
  zvr_with_playlist([&](zvr_playlist& playlist) {
    if (zvr_playlistcontainer* c = playlist.active()) found = c->get_item(column, cue).get();
  });
  return found;
}

TEST_F(ProgramLinks, APatchDroppedOnACellFillsPreloadPlacesAndTriggerCells) {
  if (movie_file().empty()) GTEST_SKIP() << "ffmpeg cannot make the movie";
  // Three columns make column 2 the last one, which the second drop needs.
  start({{"/windows/misc/playlistgrid", "cols", "3"}});
  zvr_cached_media* medium = movie();
  ASSERT_NE(place_own_clip(0, medium), nullptr);
  ASSERT_NE(place_own_clip(1, medium), nullptr);
  ASSERT_TRUE(frame());
  patch_ = patch_of_tracks(1500);
  const auto& drop = patch_links().drop_on_playlist_item;
  ASSERT_TRUE(drop) << "nobody converts a dropped patch";
  ASSERT_NE(cell(0, 2), nullptr);

  const int32_t active = zvr_trackmanager::instance->active_track;
  // Placements wrap past the last track. With 4 tracks and track 3 active, the first clip gets 3 %
  // 4 + 1 = 4 and the second 4 % 4 + 1 = 1.
  const auto track_count = static_cast<int32_t>(zvr_trackmanager::instance->tracks.size());
  drop(*cell(0, 2), *patch_);
  zvr_preloadbank* bank = zvr_preloadbank::instance;
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const zvr_wptr<zvr_preloadclip> place = bank->get_clip(i);
    EXPECT_EQ(place->media, medium);
    // Track placements count from 1; the patch's tracks go from the active one on.
    EXPECT_EQ(place->track_placement_index(), (active + i) % track_count + 1);
    const zvr_playlistitem* c = cell(i, 2);
    EXPECT_EQ(c->Type, 1);
    // The cell's PreloadIndex counts from 1, while get_clip counts from 0: the clip in place 0 is
    // index 1 in its cell.
    EXPECT_EQ(c->PreloadIndex, i + 1);
    EXPECT_EQ(c->FadeInTime, 1500);
    // The patch was given only a fade-in time, and the cell uses it for both directions.
    EXPECT_EQ(c->FadeOutTime, 1500);
    EXPECT_EQ(c->ClipPlayMode, "oneshot");
  }
  EXPECT_NE(cell(2, 2)->Type, 1) << "two clips, two cells";

  // From the last column: the second clip finds no cell, and a warning says so.
  zvr_modal_answers::queue_result(wxID_OK);
  // The answer is queued before the drop because the warning is modal and takes it while the drop
  // runs; no answer left afterwards proves that it appeared.
  drop(*cell(2, 4), *patch_);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the columns warning was shown";
  // The first drop filled places 1 and 2, so the same patch goes on at place 3.
  EXPECT_EQ(cell(2, 4)->PreloadIndex, 3) << "the first clip went into the next free place";
}

TEST_F(ProgramLinks, APatchDropWarnsWhenThePreloadPlacesRunOut) {
  if (movie_file().empty()) GTEST_SKIP() << "ffmpeg cannot make the movie";
  // A single place makes the second clip fail for want of a place.
  start({{"/windows/misc/preload", "cols", "1"}, {"/windows/misc/preload", "rows", "1"}});
  ASSERT_EQ(zvr_preloadbank::instance->place_count(), 1);
  zvr_cached_media* medium = movie();
  ASSERT_NE(place_own_clip(0, medium), nullptr);
  ASSERT_NE(place_own_clip(1, medium), nullptr);
  patch_ = patch_of_tracks(0);
  zvr_modal_answers::queue_result(wxID_OK);
  patch_links().drop_on_playlist_item(*cell(0, 0), *patch_);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the free places warning was shown";
  EXPECT_EQ(cell(0, 0)->PreloadIndex, 1);
  // A clip that found no place must not fill its cell either.
  EXPECT_NE(cell(1, 0)->Type, 1);
}

// A show's saved track value applies once the start-up is complete (before
// then the start-up's own defaults may not be overwritten).
TEST_F(ProgramLinks, ATracksSavedValueAppliesInTheRunningProgram) {
  start();
  zvr_track& track = *zvr_trackmanager::instance->tracks[0];
  TiXmlElement holder("Tracks");
  // The track writes the element itself, so the loaded one differs from a real show's only in the
  // value changed below.
  track.save_xml(&holder);
  TiXmlElement* saved = holder.FirstChildElement();
  ASSERT_NE(saved, nullptr);
  // 0.375 is 3/8, exact in binary, so neither the text nor a float rounds it.
  saved->SetDoubleAttribute("Value", 0.375);
  track.load_xml(saved, 0);
  EXPECT_NEAR(track.getValue(), 0.375, 1e-6) << "the saved value was left out";
}

// A patch with another fade mode changes the tracks' wipe modes: the output
// program is built again with them.
TEST_F(ProgramLinks, APatchsFadeModeRebuildsTheOutputProgram) {
  if (movie_file().empty()) GTEST_SKIP() << "ffmpeg cannot make the movie";
  start();
  ASSERT_NE(place_own_clip(0, movie()), nullptr);
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  zvr_track& track = *zvr_trackmanager::instance->tracks[0];
  ASSERT_GE(track.wipe_mode_names.size(), 2u) << "the resources have wipe modes";
  // Picks a mode other than the selected one: 1 gives 0, anything else gives 1. That is why two
  // modes are required above.
  const int32_t other = track.wipe_chooser.selected == 1 ? 0 : 1;
  patch_ = patch_of_tracks(0);
  ASSERT_GT(patch_->fade_mode_names.size(), static_cast<std::size_t>(other));
  patch_->fade_mode_choice.select_index(other);
  // Read after the clip and two frames have had their chance to cause builds, and before the patch
  // is loaded, so a higher count belongs to the patch.
  const int64_t builds = g_render->composite_program_builds;
  zvr_trackmanager::instance->loadPatch(zvr_wptr<zvr_patch>(patch_.get()), zvr_trackmanager::instance->tracks[0]);
  EXPECT_EQ(track.wipe_chooser.selected, other);
  // The rebuild is awaited over frames, since loadPatch need not have done it by the time it
  // returns.
  ASSERT_TRUE(frames_until([&] { return g_render->composite_program_builds > builds; }))
      << "the output program kept the old wipe mode";
}

TEST_F(ProgramLinks, MakeScreenshotAsksForTheFolderOnceAndWritesTheOutput) {
  start();
  const std::string folder = scratch_folder("shots");
  // One folder is queued for two commands, so the second has no answer waiting for it.
  zvr_modal_answers::queue_file(wxString::FromUTF8(folder.c_str()));
  wxCommandEvent command(wxEVT_MENU, zvr_menu_id::make_screenshot);
  session_->app().main_frame()->ProcessWindowEvent(command);
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u) << "the folder chooser was asked";
  ASSERT_TRUE(frames_until([&] { return png_files(folder).size() == 1; }));
  EXPECT_EQ(png_files(folder)[0].rfind("Zorvander_Frame_", 0), 0u) << png_files(folder)[0];

  // The second command does not ask again: the folder holds for the run.
  ASSERT_TRUE(frame());
  session_->app().main_frame()->ProcessWindowEvent(command);
  // Two files also prove that the names differ; an equal name would overwrite the first picture
  // and leave the count at 1.
  ASSERT_TRUE(frames_until([&] { return png_files(folder).size() == 2; }));
}

TEST_F(ProgramLinks, AScriptScreenshotWithoutAChosenFolderGoesToTheDefaultFolder) {
  start();
  const auto& request = script_host().request_screenshot;
  ASSERT_TRUE(request);
  request("from_script");
  // File names are appended directly, so this path has to end with a separator.
  const std::string folder(zvr_default_screenshot_folder().utf8_str());
  ASSERT_TRUE(frames_until([&] { return zvr_test::file_exists(folder + "from_script.png"); }));
  // A name may not leave the folder.
  request("../outside");
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  EXPECT_FALSE(zvr_test::file_exists(folder + "../outside.png"));
}

// A 3D object's "Reset View" reaches the running program's current 3D view.
TEST_F(ProgramLinks, AHandlesResetViewCallsTheCurrent3DViewsHandler) {
  start();
  make_current();
  int calls = 0;
  // The handler refers to the local counter, so it must be reset before the test returns, or it
  // would be left with a dangling reference.
  current_3D_view_unset_handler() = [&] { ++calls; };
  {
    zvr_widget3D_translation_handle handle;
    wxCommandEvent reset(wxEVT_MENU, 6004);
    handle.on_menu_command(reset);
  }
  // Checked after the handle is destroyed, so a second call from its destructor would be counted
  // too.
  EXPECT_EQ(calls, 1);
  reset_current_3D_view_unset_handler();
}

// A 3D object's file is stored relative to the show's folder and found
// there again, however the folder is reached.
TEST_F(ProgramLinks, A3DObjectsFileIsKeptRelativeToTheShowFolder) {
  start();
  make_current();
  ASSERT_NE(editor_instance, nullptr);
  const std::string show = scratch_folder("show3d");
  wxFileName::Mkdir(show + "/objects", 0777, wxPATH_MKDIR_FULL);
  const std::string obj = show + "/objects/tri.obj";
  FILE* f = std::fopen(obj.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", f);
  std::fclose(f);
  // The editor's folder is put back at the end, since the test replaces it in the running program.
  const wxFileName before = editor_instance->show_folder;
  editor_instance->show_folder = wxFileName::DirName(wxString::FromUTF8(show.c_str()));
  TiXmlElement root("root");
  {
    zvr_filebased_3D_object_with_handle object;
    ASSERT_TRUE(object.load_object_file(wxString::FromUTF8(obj.c_str())));
    object.save(&root);
  }
  std::string stored;
  // Searches depth first, siblings and children, and stops at the first filename attribute, so the
  // test does not depend on how deeply save() nests it. It is a std::function because the lambda
  // calls itself.
  const std::function<void(const TiXmlElement*)> find = [&](const TiXmlElement* e) {
    for (; e && stored.empty(); e = e->NextSiblingElement()) {
      if (const char* name = e->Attribute("filename")) stored = name;
      find(e->FirstChildElement());
    }
  };
  find(root.FirstChildElement());
  EXPECT_EQ(stored, "objects/tri.obj");
  zvr_filebased_3D_object_with_handle again;
  // Loads into a fresh object while the show folder is still set, so the relative name has to
  // resolve to the full path again.
  again.load(root.FirstChildElement());
  ASSERT_NE(again.mesh(), nullptr);
  EXPECT_EQ(again.mesh()->get_file_name(), wxString::FromUTF8(obj.c_str()));
  editor_instance->show_folder = before;
}

// The projector camera's dialog is one of the Keystone page's dialogs while
// it lives: it hides when the page is left and leaves the registry with the camera.
TEST_F(ProgramLinks, TheCameraDialogIsOneOfTheKeystonePagesDialogs) {
  start();
  make_current();
  ASSERT_NE(editor_instance, nullptr);
  // Declared outside the block because its address is needed after the camera is gone. From then
  // on it serves only as a key and must not be dereferenced.
  wxDialog* dialog = nullptr;
  {
    zvr_widget3D_camera camera;
    camera.show_dialog(true);
    dialog = camera.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(editor_instance->tab_dialogs[zvr_editor::keystone_page].count(dialog));
    // The page has to be entered first, so that the next switch really leaves it.
    editor_instance->switch_tab(zvr_editor::keystone_page);
    editor_instance->switch_tab(zvr_editor::live_editor_page);
    EXPECT_FALSE(dialog->IsShown()) << "hidden with its page";
    editor_instance->switch_tab(zvr_editor::keystone_page);
    EXPECT_TRUE(dialog->IsShown()) << "back with it";
    editor_instance->switch_tab(zvr_editor::live_editor_page);
  }
  // wxWidgets may put off deleting a window until idle time, so the registry is checked only after
  // an idle round.
  wxTheApp->ProcessIdle();  // the deferred destruction
  EXPECT_FALSE(editor_instance->tab_dialogs[zvr_editor::keystone_page].count(dialog));
}

}  // namespace
