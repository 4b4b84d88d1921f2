// A playlist column widened by its cell's right edge under the real pointer,
// slowly and in one burst: the column widens by the pointer's travel and no
// cell moves (the release that ends the edge drag lands over the next
// column's cell, as the frame before drew it, and is no drop there).
#include <gtest/gtest.h>

#include "burst_gestures.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "real_playlist_stand.h"
#include "test_environment.h"

namespace {

using zvr_test::pace;

class RealPlaylistColumnResize : public zvr_test::with_gestures<zvr_test::real_playlist_stand_test> {
 protected:
  void SetUp() override {
    open_playlist_stand();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(frame() && frame());  // drawn, so the pointer finds it
  }
};

TEST_F(RealPlaylistColumnResize, AnEdgeDragWidensTheColumnAndMovesNoCellAtHumanSpeedAsInABurst) {
  zvr_playlistcontainer& g = grid();
  ASSERT_GE(g.column_count(), 3);
  for (pace p : {pace::human, pace::burst}) {
    SCOPED_TRACE(zvr_test::name_of(p));
    const int cue = p == pace::human ? 1 : 2;
    zvr_playlistitem& cell = *g.get_item(0, cue);
    cell.set_type(playlistitem_send_dmx);
    cell.DMXChannel = 7;
    ASSERT_TRUE(frame() && frame());
    const double width = g.column_width(1);
    const float px = cell.screen_rect.x2 - cell.screen_rect.x1;
    ASSERT_GT(px, 30.0f) << "the cell is drawn";
    // 4 px inside the right edge, five moves of 12 px.
    const wxPoint from = screen_point_of(cell, 1.0f - 4.0f / px, 0.5f);
    ASSERT_TRUE(gesture(p, from, from + wxPoint(60, 0), 5));
    ASSERT_TRUE(frame());
    EXPECT_NEAR(g.column_width(1) - width, 60.0 * width / px, 0.15 * width) << "the column widens by the travel";
    EXPECT_EQ(g.get_item(0, cue)->Type, playlistitem_send_dmx) << "the cell stays in its column";
    EXPECT_EQ(g.get_item(0, cue)->DMXChannel, 7);
    EXPECT_NE(g.get_item(1, cue)->Type, playlistitem_send_dmx) << "nothing lands in the next column";
    // Back to the width before for the next pace.
    g.sync_column_widths(0, width);
    ASSERT_TRUE(frame() && frame());
    zvr_test::pump_events(600);  // no double click with the gesture before
  }
}

}  // namespace
