#pragma once
// Tracks under test: the preview fixture's GL window, settings and media
// cache, plus the widget registry, four layer slots and an 8 x 8 render
// size. The track links are emptied before and after each test.
#include <memory>

#include "gl/shader_cache.h"
#include "preview_fixture.h"
#include "show/layer.h"
#include "show/layer_count.h"
#include "show/track.h"
#include "show/track_links.h"
#include "widgets/widget_registry.h"

namespace zvr_stest {

class track_fixture : public preview_fixture {
 protected:
  static constexpr int render_size = 8;

  void SetUp() override {
    preview_fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Programs cached under an earlier test's context are not this one's.
    drop_shader_cache();
    (*cfg_)->set_int("/windows/misc/", "layer_count", 4);
    (*cfg_)->set_bool("/windows/out/", "use_different_rendersize", true);
    (*cfg_)->set_int("/windows/out/", "rendersizeX", render_size);
    (*cfg_)->set_int("/windows/out/", "rendersizeY", render_size);
    reset_layer_count_cache_for_tests();
    registry_ = std::make_unique<zvr_widgetregistry>();
    g_widgetregistry = registry_.get();
    track_links() = t_track_links();
  }
  void TearDown() override {
    if (win_) win_->make_current();
    track_links() = t_track_links();
    tracks_.clear();
    registry_.reset();
    drop_shader_cache();
    g_widgetregistry = nullptr;
    reset_layer_count_cache_for_tests();
    preview_fixture::TearDown();
  }

  zvr_track& make_track() {
    tracks_.push_back(std::make_unique<zvr_track>());
    return *tracks_.back();
  }

  std::unique_ptr<zvr_widgetregistry> registry_;
  std::vector<std::unique_ptr<zvr_track>> tracks_;
};

}  // namespace zvr_stest
