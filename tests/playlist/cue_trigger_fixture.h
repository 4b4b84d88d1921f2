/*
 * Builds the surroundings a playlist cell needs to run and takes them down again around each test.
 * SetUp writes the settings first, then creates the registry, cache, track manager, bank and
 * playlist that depend on them, and resets the global link tables so that hooks from an earlier
 * test do not reach this one. Clips and media are owned by vectors here, while layers and preload
 * places refer to them through borrowed pointers. The helpers load a place, turn a cell into a
 * trigger, and move the frame time that ramps and conditions are measured against.
 */
#pragma once
// Cue cells under test: a GL window, the settings, the widget registry, the
// media cache, a track manager of two tracks with four layer slots, a
// preload bank of four places, and a playlist whose one container is a grid
// of two columns and eight cues. The editor's clip list is the fixture's.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/filename.h>

#include "../clips/clip_test_support.h"
#include "clips/clip.h"
#include "clips/clip_links.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "preload/preload_clip_links.h"
#include "controls/text_buttons.h"
#include "core/config.h"
#include "core/heapmanager.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "test_environment.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "playlist/cue_kinds_links.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "show/layer.h"
#include "show/layer_count.h"
#include "show/layer_links.h"
#include "show/track.h"
#include "show/track_links.h"
#include "show/track_manager.h"
#include "widgets/value_ramp.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver_links.h"

namespace zvr_cuetest {

class cue_fixture : public ::testing::Test {
 protected:
  // These numbers go into the settings in SetUp, and the built container is checked against the
  // column and cue counts, so grid size is changed here alone.
  static constexpr int k_layers = 4;
  static constexpr int k_columns = 2;
  static constexpr int k_cues = 8;

  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win_ = std::make_unique<zvr_test::gl_test_window>(64, 64);
    ASSERT_TRUE(win_->ok());
    cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
    cfg().set_bool("/media/live/", "open", false);
    cfg().set_bool("/windows/out/", "use_different_rendersize", true);
    cfg().set_int("/windows/out/", "rendersizeX", 64);
    cfg().set_int("/windows/out/", "rendersizeY", 36);
    cfg().set_int("/windows/misc/", "layer_count", k_layers);
    cfg().set_int("/windows/misc/", "track_count", 2);
    cfg().set_int("/windows/misc/", "layer_default_fadein", 0);
    cfg().set_int("/windows/misc/playlistgrid", "cols", k_columns);
    cfg().set_int("/windows/misc/playlistgrid", "cues", k_cues);
    // The count may still be cached from an earlier test. It is dropped after the setting is
    // written, and again in TearDown, so that four layers do not leak into later tests.
    reset_layer_count_cache_for_tests();
    registry_ = std::make_unique<zvr_widgetregistry>();
    g_widgetregistry = registry_.get();
    cache_ = std::make_unique<zvr_globalmediacache>();
    zvr_modal_answers::clear();
    layer_links() = t_layer_links();
    clip_links() = t_clip_links();
    track_links() = t_track_links();
    preload_clip_links() = t_preload_clip_links();
    widget_resolver_links() = t_widget_resolver_links();
    cue_links() = t_cue_links();
    // The hook returns a reference, so the table has to be static to outlive the call.
    track_links().layer_modes = []() -> const t_layer_mode_table& {
      static const t_layer_mode_table modes{{"BUFCOL = LAYCOL;"}, {"Normal"}};
      return modes;
    };
    zvr_preloadclip::forget_placement_names();
    manager_ = std::make_unique<zvr_trackmanager>();
    // Must follow the reset of preload_clip_links above, which would otherwise wipe what this
    // installs.
    install_preload_clip_links();
    // The new clip belongs to editor_ and the caller gets a weak pointer. Growing the vector moves
    // the owners, not the clips, so earlier pointers stay good. Without a medium the clip is left
    // empty.
    layer_links().new_clip = [this](zvr_cached_media* medium) {
      editor_.push_back(std::make_unique<zvr_clip>());
      if (medium) editor_.back()->set_media(medium, true);
      return zvr_wptr<zvr_clip>(editor_.back().get());
    };
    bank_ = std::make_unique<zvr_preloadbank>(2, 2);
    playlist_ = std::make_unique<zvr_playlist>();
    container_ = playlist_->active();
    ASSERT_NE(container_, nullptr);
    ASSERT_EQ(container_->column_count(), k_columns);
    ASSERT_EQ(container_->cue_count(), k_cues);
    // Time zero of the tests: a ramp started here and read at 11000 is one second in.
    set_frame_time(10000.0);
  }

  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp stopped at a failed assertion, so the window may
    // not exist yet.
    if (win_) win_->make_current();
    playlist_.reset();
    // The layers write back into their preloads: they go first.
    manager_.reset();
    bank_.reset();
    editor_.clear();
    // Bank and clips hold plain pointers to these media, hence both are gone before this line.
    media_.clear();
    cue_links() = t_cue_links();
    // The new_clip hook captures this fixture and must not outlive it.
    layer_links() = t_layer_links();
    clip_links() = t_clip_links();
    track_links() = t_track_links();
    preload_clip_links() = t_preload_clip_links();
    widget_resolver_links() = t_widget_resolver_links();
    zvr_preloadclip::forget_placement_names();
    zvr_modal_answers::clear();
    registry_.reset();
    g_widgetregistry = nullptr;
    cache_.reset();
    media_kinds() = t_media_kinds();
    reset_layer_count_cache_for_tests();
    cfg_.reset();
    win_.reset();
    zvr_test::remove_config_files();
  }

  zvr_config& cfg() { return **cfg_; }
  zvr_playlistitem& cell(int column, int cue) { return *container_->get_item(column, cue); }

  // Preload place `place` (from 0) given a medium of that many 40 ms frames.
  zvr_preloadclip& load_place(int place, uint32_t frames = 100, int kind = media_kind::movie) {
    // A 100-frame medium lasts 100 * 40 = 4000 ms. Reloading a place adds a medium and keeps the
    // old one alive until TearDown.
    media_.push_back(std::make_unique<zvr_ctest::fake_medium>(frames, 40.0f, kind));
    media_.back()->filename = wxFileName(wxString::Format("/media/place%d.mov", place));
    zvr_preloadclip& preload = *bank_->get_clip(place);
    preload.set_media(media_.back().get(), true);
    return preload;
  }
  // A trigger cell of preload place `place` (from 0).
  zvr_playlistitem& trigger_cell(int column, int cue, int place, const wxString& mode = "default") {
    zvr_playlistitem& c = cell(column, cue);
    c.set_type(playlistitem_trigger);
    // The cell counts places from 1 and the bank from 0: place 0 is stored as 1, and 0 names no
    // place.
    c.PreloadIndex = place + 1;
    c.ClipTriggerMode = mode;
    return c;
  }

  // The texts of the conditions waiting on a widget under a code.
  static std::vector<wxString> conditions_of(const zvr_widget& w, int32_t code) {
    std::vector<wxString> texts;
    // A widget without a condition list gives an empty vector, the same as one with no match.
    if (w.conditions)
      for (const t_condition_entry& e : *w.conditions)
        if (e.child_index == code) texts.push_back(e.text);
    return texts;
  }
  // The conditions of one widget evaluated at that frame time.
  static void evaluate_at(zvr_widget& w, double time_ms) {
    set_frame_time(time_ms);
    w.evaluate_conditional_callback();
  }
  // A ramping slider at that frame time.
  static float ramp_at(zvr_widget& slider, double time_ms) {
    set_frame_time(time_ms);
    // Routes run after the time is set, since the ramp's value is worked out from the frame time.
    slider.run_routes();
    return slider.getValue();
  }
  void set_row_comment(int cue, const wxString& text) { container_->row_comments.at(cue)->text = text; }

  // Declared first, so it is destroyed after the other members.
  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<zvr_test::gl_test_window> win_;
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  std::unique_ptr<zvr_widgetregistry> registry_;
  std::unique_ptr<zvr_globalmediacache> cache_;
  std::unique_ptr<zvr_trackmanager> manager_;
  std::unique_ptr<zvr_preloadbank> bank_;
  std::unique_ptr<zvr_playlist> playlist_;
  zvr_playlistcontainer* container_ = nullptr;
  std::vector<std::unique_ptr<zvr_clip>> editor_;
  std::vector<std::unique_ptr<zvr_ctest::fake_medium>> media_;
};

}  // namespace zvr_cuetest
