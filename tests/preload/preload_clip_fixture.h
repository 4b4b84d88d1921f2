#pragma once
// Preload clips under test: the layers' fixture (GL window, settings,
// registry, media cache, empty link tables) with four layer slots, a track
// manager of two tracks, an editor clip list behind the layer links, the
// preload links installed and no queued dialog answer.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/filename.h>

#include "../show/layer_fixture.h"
#include "preload/preload_clip.h"
#include "preload/preload_clip_links.h"
#include "preload/preload_reset_dialogs.h"
#include "core/modal_answers.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "widgets/widget_resolver_links.h"

namespace zvr_ptest {

class preload_clip_fixture : public zvr_stest::layer_fixture {
 protected:
  static constexpr int k_layers = 4;

  void SetUp() override {
    layer_fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    cfg().set_int("/windows/misc/", "layer_count", k_layers);
    cfg().set_int("/windows/misc/", "track_count", 2);
    // Layers fade in over nothing: their opacity is what the test set.
    cfg().set_int("/windows/misc/", "layer_default_fadein", 0);
    reset_layer_count_cache_for_tests();
    zvr_preloadclip::forget_placement_names();
    zvr_modal_answers::clear();
    zvr_preload_import_answers::clear();
    preload_clip_links() = t_preload_clip_links();
    widget_resolver_links() = t_widget_resolver_links();
    manager_ = std::make_unique<zvr_trackmanager>();
    install_preload_clip_links();
    layer_links().new_clip = [this](zvr_cached_media* medium) {
      editor_.push_back(std::make_unique<zvr_clip>());
      if (medium) editor_.back()->set_media(medium, true);
      return zvr_wptr<zvr_clip>(editor_.back().get());
    };
    clip_links().remove_clip = [this](const zvr_wptr<zvr_clip>& clip) {
      editor_.erase(std::remove_if(editor_.begin(), editor_.end(),
                                   [&](const std::unique_ptr<zvr_clip>& c) { return c.get() == clip.get(); }),
                    editor_.end());
    };
  }
  void TearDown() override {
    if (win_) win_->make_current();
    // The layers first: they write back into their preloads and leave their clips.
    manager_.reset();
    preloads_.clear();
    editor_.clear();
    zvr_modal_answers::clear();
    zvr_preload_import_answers::clear();
    zvr_preloadclip::forget_placement_names();
    preload_clip_links() = t_preload_clip_links();
    widget_resolver_links() = t_widget_resolver_links();
    layer_fixture::TearDown();
  }

  zvr_preloadclip& make_preload(int place = 0) {
    preloads_.push_back(std::make_unique<zvr_preloadclip>(place));
    return *preloads_.back();
  }
  // A fake medium of the fixture, named for its display name.
  zvr_ctest::fake_medium& medium(const wxString& name = "/media/still.png", uint32_t frames = 10, int kind = 3) {
    media_.push_back(std::make_unique<zvr_ctest::fake_medium>(frames, 40.0f, kind));
    media_.back()->filename = wxFileName(name);
    return *media_.back();
  }
  // A fake medium the cache owns and finds under its name.
  zvr_ctest::fake_medium& cached_medium(const wxString& name) {
    auto* m = new zvr_ctest::fake_medium(10, 40.0f);
    m->filename = wxFileName(name);
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::media_map_mutex());
    zvr_globalmediacache::media_entry(name) = m;
    return *m;
  }
  zvr_track& track(int i) { return *manager_->tracks.at(static_cast<std::size_t>(i)); }
  int occupied(int t) {
    int n = 0;
    for (const auto& l : track(t).layers) n += l ? 1 : 0;
    return n;
  }
  // The track's next frames: its removed layers die.
  void run_track_frames() {
    for (const auto& t : manager_->tracks) t->delete_removed_layers(true);
  }
  void fill_track(int t) {
    for (int s = 0; s < k_layers; ++s)
      if (!track(t).layers[static_cast<std::size_t>(s)]) {
        editor_.push_back(std::make_unique<zvr_clip>());
        track(t).load_clip_into_layer(s, zvr_wptr<zvr_clip>(editor_.back().get()));
      }
  }

  std::unique_ptr<zvr_trackmanager> manager_;
  std::vector<std::unique_ptr<zvr_clip>> editor_;
  std::vector<std::unique_ptr<zvr_preloadclip>> preloads_;
};

}  // namespace zvr_ptest
