#pragma once
// Rich-text media under a real display: the kind installed with a fixed
// output size, the media cache, documents made with the toolkit's own
// buffer, and read-backs of the medium's texture.
#include <GL/glew.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/toplevel.h>

#include "core/text_codec.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "media/rich_text_media.h"
#include "media/rich_text_renderer.h"
#include "media_cache_test.h"
#include "rich_text_documents.h"
#include "test_environment.h"

namespace zvr_rttest {

constexpr int k_output_width = 320;
constexpr int k_output_height = 240;

// Whether the toolkit still has that top-level window (destruction is deferred).
inline bool window_exists(const wxWindow* window) {
  for (const wxWindow* w : wxTopLevelWindows)
    if (w == window) return true;
  return false;
}

// Renderer windows the toolkit still has.
inline int renderer_windows() {
  int count = 0;
  for (wxWindow* w : wxTopLevelWindows)
    if (dynamic_cast<zvr_dialog_richtextrenderer*>(w)) ++count;
  return count;
}

class rich_text_test : public zvr_mtest::media_cache_test {
 protected:
  void SetUp() override {
    media_cache_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    install_rich_text_kind([](int& w, int& h) {
      w = k_output_width;
      h = k_output_height;
    });
    make_cache();
  }
  void TearDown() override {
    if (cache_) {
      win_->make_current();
      cache_.reset();
    }
    // The windows the media destroyed go at the next idle time.
    zvr_test::pump_events(30);
    media_cache_test::TearDown();
  }

  // A new rich-text medium from the factory, its editor made but hidden.
  zvr_cachedrichtext* make_hidden() {
    return dynamic_cast<zvr_cachedrichtext*>(cache_->get_media(_("New Richtext Do Not Show Dialog")));
  }
  // Takes the medium out of the cache and deletes it, as the media settings dialog does.
  static void destroy(zvr_cached_media* medium) {
    auto& map = zvr_globalmediacache::media_map();
    for (auto it = map.begin(); it != map.end();) it = it->second == medium ? map.erase(it) : std::next(it);
    delete medium;
  }
  // The picture the medium hands out, read back from its texture (uploading pending pixels).
  std::vector<uint8_t> picture(zvr_cachedrichtext& medium) {
    uint32_t texture = 0;
    medium.get_texture(texture, zvr_wptr<zvr_widget>(), 1);
    return read_rgb(texture, static_cast<int>(medium.width), static_cast<int>(medium.height));
  }
};

}  // namespace zvr_rttest
