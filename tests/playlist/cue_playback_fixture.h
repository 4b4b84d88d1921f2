#pragma once
// Cue playback under test: a GL window, the settings, the widget registry,
// the media cache and a track manager of two tracks with four layer slots;
// a container of its own (no playlist) and clips on still media that the
// test puts into layers for the cells, as a trigger would.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/filename.h>

#include "../clips/clip_test_support.h"
#include "clips/clip.h"
#include "clips/clip_links.h"
#include "core/config.h"
#include "core/heapmanager.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "test_environment.h"
#include "widget_frame.h"
#include "media/globalmediacache.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "show/layer.h"
#include "show/layer_count.h"
#include "show/layer_links.h"
#include "show/track.h"
#include "show/track_links.h"
#include "show/track_manager.h"
#include "widgets/widget_registry.h"

namespace zvr_pbtest {

class cue_playback_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win_ = std::make_unique<zvr_test::gl_test_window>(64, 64);
    ASSERT_TRUE(win_->ok());
    cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
    cfg().set_bool("/media/live/", "open", false);
    cfg().set_bool("/windows/out/", "use_different_rendersize", true);
    cfg().set_int("/windows/out/", "rendersizeX", 64);
    cfg().set_int("/windows/out/", "rendersizeY", 36);
    cfg().set_int("/windows/misc/", "layer_count", 4);
    cfg().set_int("/windows/misc/", "track_count", 2);
    cfg().set_int("/windows/misc/", "layer_default_fadein", 0);
    reset_layer_count_cache_for_tests();
    registry_ = std::make_unique<zvr_widgetregistry>();
    g_widgetregistry = registry_.get();
    cache_ = std::make_unique<zvr_globalmediacache>();
    layer_links() = t_layer_links();
    clip_links() = t_clip_links();
    track_links() = t_track_links();
    track_links().layer_modes = []() -> const t_layer_mode_table& {
      static const t_layer_mode_table modes{{"BUFCOL = LAYCOL;"}, {"Normal"}};
      return modes;
    };
    manager_ = std::make_unique<zvr_trackmanager>();
    set_frame_time(10000.0);
  }
  void TearDown() override {
    if (win_) win_->make_current();
    container_.reset();
    manager_.reset();
    clips_.clear();
    media_.clear();
    layer_links() = t_layer_links();
    clip_links() = t_clip_links();
    track_links() = t_track_links();
    registry_.reset();
    g_widgetregistry = nullptr;
    cache_.reset();
    reset_layer_count_cache_for_tests();
    cfg_.reset();
    win_.reset();
    zvr_test::remove_config_files();
  }

  zvr_config& cfg() { return **cfg_; }

  // A container of its own grid size, without a playlist.
  zvr_playlistcontainer& make_container(int columns, int cues) {
    cfg().set_int("/windows/misc/playlistgrid", "cols", columns);
    cfg().set_int("/windows/misc/playlistgrid", "cues", cues);
    container_ = std::make_unique<zvr_playlistcontainer>(nullptr);
    return *container_;
  }
  zvr_playlistitem& cell(int column, int cue) { return *container_->get_item(column, cue); }

  // The cell made a running trigger: a clip on a still medium (kind 3) of
  // `frames` frames of 40 ms put on a layer and recorded, as its trigger does.
  zvr_layer& run_trigger(zvr_playlistitem& c, uint32_t frames = 25) {
    c.Type = playlistitem_trigger;
    media_.push_back(std::make_unique<zvr_ctest::fake_medium>(frames, 40.0f));
    clips_.push_back(std::make_unique<zvr_clip>());
    clips_.back()->set_media(media_.back().get(), true);
    const zvr_wptr<zvr_layer> layer = manager_->place_clip(zvr_wptr<zvr_clip>(clips_.back().get()), 0, -33);
    EXPECT_TRUE(layer);
    c.running_layer = layer;
    container_->set_running_item(zvr_wptr<zvr_playlistitem>(&c), layer);
    return *layer;
  }
  // The texts of the conditions compiled on a widget with a kind.
  static std::vector<wxString> conditions_of(const zvr_widget& w, int32_t kind) {
    std::vector<wxString> texts;
    if (w.conditions)
      for (const t_condition_entry& e : *w.conditions)
        if (e.child_index == kind) texts.push_back(e.text);
    return texts;
  }
  // The frame's widget pass over the update set: routes, ramps, conditions.
  void run_frame(double time_ms) {
    set_frame_time(time_ms);
    win_->make_current();
    zvr_test::begin_widget_frame(64, 64);
    registry_->process_frame();
  }

  std::unique_ptr<zvr_test::gl_test_window> win_;
  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  std::unique_ptr<zvr_widgetregistry> registry_;
  std::unique_ptr<zvr_globalmediacache> cache_;
  std::unique_ptr<zvr_trackmanager> manager_;
  std::vector<std::unique_ptr<zvr_ctest::fake_medium>> media_;
  std::vector<std::unique_ptr<zvr_clip>> clips_;
  std::unique_ptr<zvr_playlistcontainer> container_;
};

}  // namespace zvr_pbtest
