// The preload page of the running program with its IO map: the map's panel
// lies above the grid of places, collapsed or pulled open, and never over a
// place's tile; read back from the window.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <string>

#include "app/gl_canvas.h"
#include "app/zvr_app.h"
#include "io/io_map_widget.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "output_pictures.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "real_main_window.h"
#include "ui/editor.h"

namespace {

class RealPreloadBankIoMap : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    bank_ = open_on_preload_page();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(bank_, nullptr);
    map_ = dynamic_cast<zvr_programmablemap*>(bank_->io_map.get());
    ASSERT_NE(map_, nullptr);
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
  }

  zvr_preloadbank* bank_ = nullptr;
  zvr_programmablemap* map_ = nullptr;
};

// Red pictures in six places, the map pulled open over half the page: the
// places right of the zoom slider stay on the screen below the map's panel.
TEST_F(RealPreloadBankIoMap, ThePulledOpenMapPushesTheGridDownInsteadOfCoveringIt) {
  // One file at a time (more at once would ask where they go), with names
  // that end in no number (numbered names would ask for a picture sequence).
  for (int i = 0; i < 6; ++i) {
    const wxString file = zvr_test::write_still(std::string("red_") + static_cast<char>('a' + i) + "_tile", {230, 20, 20}, 64, 36);
    ASSERT_FALSE(file.empty());
    if (auto* pic = dynamic_cast<zvr_cached_pic*>(g_globalmediacache->get_media(file))) pic->wait_for_loader();
    bank_->import_multiple_clips({file}, i);
  }
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(frame());
  ASSERT_NE(bank_->get_clip(5).get(), nullptr);
  ASSERT_NE(bank_->get_clip(5)->media, nullptr);

  const auto red_at_tile = [&](int place, const wxImage& picture, const t_rect4f& panel) {
    const t_rect4f r = bank_->places[static_cast<std::size_t>(place)]->clip.screen_rect;
    EXPECT_GT(r.x2 - r.x1, 4.0f) << "place " << place << " drawn";
    EXPECT_FALSE(r.y2 > panel.y1 && r.y1 < panel.y2 && r.x2 > panel.x1 && r.x1 < panel.x2)
        << "place " << place << " lies under the map's panel";
    // Left of the place's number, on its dimmed picture.
    const int x = static_cast<int>(r.x1 + 0.15f * (r.x2 - r.x1));
    const int y = picture.GetHeight() - 1 - static_cast<int>((r.y1 + r.y2) / 2.0f);
    const zvr_test::t_rgb seen = zvr_test::pixel(picture, x, y);
    return seen[0] > 90 && seen[1] < 50 && seen[2] < 50;
  };
  wxImage picture;
  for (const float pulled : {0.0f, 0.5f}) {
    SCOPED_TRACE(pulled);
    if (pulled > 0.0f) map_->panel.box.y1 = map_->panel.resize_limits.y1 * pulled;
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    ASSERT_EQ(map_->is_open(), pulled > 0.0f);
    ASSERT_TRUE(capture_canvas(picture));
    const t_rect4f panel = map_->panel.screen_rect;
    EXPECT_GT(panel.y2 - panel.y1, 10.0f);
    for (const int place : {0, 5}) EXPECT_TRUE(red_at_tile(place, picture, panel)) << "place " << place;
  }
}

}  // namespace
