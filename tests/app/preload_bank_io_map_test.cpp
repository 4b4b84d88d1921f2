// The preload page of the running program with its IO map: the map's panel
// lies above the grid of places, collapsed or pulled open, and never over a
// place's tile; read back from the window.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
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
#include "widgets/widget_registry.h"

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

// The grip pulled down with the real pointer, shallow (the picture as wide
// as twice the panel's height) and deep (as wide as the panel): the keyboard
// picture is centred in the panel and starts at its top, nothing of its top
// rows above the panel.
TEST_F(RealPreloadBankIoMap, ThePulledOpenKeyboardPictureIsCentredAtThePanelsTop) {
  ASSERT_EQ(map_->device_choice.getValue(), 0.0f) << "the keyboard page";
  ASSERT_FALSE(map_->is_open());
  int pulled_before = 0;
  for (const int pull : {60, 360}) {
    SCOPED_TRACE(pull);
    const wxPoint grip = screen_point_of(map_->panel.resize_pivot, 0.5f, 0.5f);
    ASSERT_TRUE(at_once({"mousemove", "--sync", std::to_string(grip.x), std::to_string(grip.y), "mousedown", "1"},
                        [] { return g_widgetregistry->active_widget.get() != nullptr; }));
    for (int step = 1; step <= 4; ++step) {
      ASSERT_TRUE(move_to(grip + wxPoint(0, (pull - pulled_before) * step / 4)));
      ASSERT_TRUE(frame());
    }
    ASSERT_TRUE(real({"mouseup", "1"}, [] { return g_widgetregistry->active_widget.get() == nullptr; }));
    pulled_before = pull;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
    ASSERT_TRUE(map_->is_open());
    const t_iomap_page* page = map_->current_page();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->texture, 0u) << "the picture shows";

    wxImage picture;
    ASSERT_TRUE(capture_canvas(picture));
    // The picture's dark blue-grey, inside the panel (the panel's own grey,
    // the header and the grip are neutral or lighter).
    const t_rect4f s = map_->panel.screen_rect;
    int x1 = 1 << 20, x2 = -1, top = -1, bottom = 1 << 20;
    for (int y = static_cast<int>(s.y1) + 1; y < static_cast<int>(s.y2); ++y)
      for (int x = static_cast<int>(s.x1) + 1; x < static_cast<int>(s.x2); ++x) {
        const zvr_test::t_rgb c = zvr_test::pixel(picture, x, picture.GetHeight() - 1 - y);
        if (c[2] - c[0] < 4 || c[0] > 50) continue;
        x1 = std::min(x1, x);
        x2 = std::max(x2, x);
        top = std::max(top, y);
        bottom = std::min(bottom, y);
      }
    ASSERT_GE(x2, x1) << "the picture is drawn in the panel";
    const double pw = s.x2 - s.x1, ph = s.y2 - s.y1;
    const double w = std::min(pw, 2.0 * ph);
    const double h = w * page->height / page->width;
    EXPECT_NEAR(x2 - x1 + 1, w, 3.0) << "shown at the panel's width, or twice its height";
    EXPECT_NEAR((x1 + x2 + 1) / 2.0, (s.x1 + s.x2) / 2.0, 2.0) << "centred in the panel";
    EXPECT_NEAR(top + 1, s.y2, 2.0) << "its top at the panel's top";
    EXPECT_NEAR(top - bottom + 1, h, 3.0) << "whole, its top rows inside the panel";
  }
}

}  // namespace
