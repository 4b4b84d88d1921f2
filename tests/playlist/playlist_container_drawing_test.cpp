#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "gl/glsl_proxy.h"
#include "gl/shader_cache.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "gl_test_window.h"
#include "playlist/playlist.h"
#include "playlist_container_test_support.h"
#include "widget_frame.h"
#include "widgets/pick_list.h"

using namespace zvr_pctest;

namespace {

// 340 x 200 pixels show 17 x 10 units: one unit is 20 pixels. The container
// covers the window; its top row starts at the top edge.
class ContainerDrawing : public container_test {
 protected:
  static constexpr int width = 340, height = 200;
  void SetUp() override {
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    window = std::make_unique<zvr_test::gl_test_window>(width, height);
    if (!window->ok()) GTEST_SKIP() << "no GL window";
    zvr_test::begin_widget_frame(width, height);
  }
  void TearDown() override {
    // The shared shader goes with the last container, while the context still exists.
    container.reset();
    // Programs belong to this test's context: the next test makes its own.
    drop_shader_cache();
    window.reset();
  }
  zvr_playlistcontainer& make_drawn_container() {
    zvr_playlistcontainer& c = make_container();
    c.set_box(0.0f, 0.0f, 17.0f, 10.0f);
    return c;
  }
  void draw_frame(zvr_playlistcontainer& c) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    matrix_mode(GL_MODELVIEW);
    matrix_load_identity();
    pick_list_begin_frame(64);
    gl_set_color(0.0f, 0.0f, 0.3f, 1.0f);  // the container's own background
    c.draw();
    glFinish();
  }
  // The pixel at the centre of the unit square whose top left corner is (ux, uy) units below the top.
  std::array<uint8_t, 4> at_unit(float ux, float uy_from_top) const {
    return window->read_pixel(static_cast<int>(ux * 20.0f + 10.0f), static_cast<int>(height - uy_from_top * 20.0f - 10.0f));
  }
  static bool near(const std::array<uint8_t, 4>& p, int r, int g, int b) {
    return std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3;
  }
  std::unique_ptr<zvr_test::gl_test_window> window;
};

TEST_F(ContainerDrawing, CommentsAndCellsFillTheirRowsAndColumns) {
  zvr_playlistcontainer& c = make_drawn_container();
  cell(0, 0)->CellColor = {1.0f, 0.0f, 0.0f, 1.0f};
  cell(1, 2)->CellColor = {0.0f, 1.0f, 0.0f, 1.0f};
  cell(0, 9)->CellColor = {0.0f, 0.0f, 1.0f, 1.0f};
  c.current_cue = -33;  // no bracket in the way
  draw_frame(c);

  // Row comments: grey, 4.5 units wide, one per row.
  EXPECT_TRUE(near(at_unit(1, 0), 128, 128, 128));
  EXPECT_TRUE(near(at_unit(3, 9), 128, 128, 128));
  // Column 0 starts after the comments, column 1 nine units further.
  EXPECT_TRUE(near(at_unit(5, 0), 255, 0, 0));
  EXPECT_TRUE(near(at_unit(12.5f, 0), 255, 0, 0));
  EXPECT_FALSE(near(at_unit(13.5f, 0), 255, 0, 0));
  // Cells of odd columns are drawn a little darker (x 0.95 at alpha 0.95 over the background).
  EXPECT_TRUE(near(at_unit(14, 2), 0, 230, 4));
  EXPECT_FALSE(near(at_unit(14, 1), 0, 230, 4));
  EXPECT_TRUE(near(at_unit(5, 9), 0, 0, 255));
  // Rows are parted by a darker line along the top pixel row of every cell and comment.
  cell(0, 1)->CellColor = {1.0f, 0.0f, 0.0f, 1.0f};
  draw_frame(c);
  EXPECT_TRUE(near(window->read_pixel(150, 179), 153, 0, 0));
  EXPECT_TRUE(near(window->read_pixel(150, 178), 255, 0, 0));
  EXPECT_TRUE(near(window->read_pixel(40, 179), 77, 77, 77));
  // Every cell's box follows its column's width.
  EXPECT_FLOAT_EQ(cell(2, 19)->box.x2, 9.0f);
  EXPECT_FLOAT_EQ(c.row_comments[0]->box.x2, 4.5f);

  // A wider comment column moves the cells right.
  c.sync_column_widths(-1, 6.0);
  draw_frame(c);
  EXPECT_TRUE(near(at_unit(5, 0), 128, 128, 128));
  EXPECT_TRUE(near(at_unit(6.5f, 0), 255, 0, 0));
}

TEST_F(ContainerDrawing, TheBracketSurroundsTheRowBeforeTheCurrentCue) {
  zvr_playlistcontainer& c = make_drawn_container();
  for (auto& column : c.columns)
    for (auto& p : column) p->CellColor = {0.0f, 0.0f, 0.0f, 1.0f};
  c.current_cue = 3;
  draw_frame(c);
  // Row 2 spans 40..60 pixels below the top: its edges carry the marker grey across the cells.
  auto marker_rows = [&](int x) {
    std::vector<int> rows;
    for (int y = 0; y < height; ++y) {
      const auto p = window->read_pixel(x, y);
      if (near(p, 191, 191, 191)) rows.push_back(height - 1 - y);
    }
    return rows;
  };
  const std::vector<int> rows = marker_rows(200);
  ASSERT_FALSE(rows.empty());
  for (int r : rows) EXPECT_TRUE(std::abs(r - 40) <= 2 || std::abs(r - 60) <= 2) << r;
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](int r) { return std::abs(r - 40) <= 2; }));
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](int r) { return std::abs(r - 60) <= 2; }));
  // Open on its left: nothing over the row comments.
  EXPECT_TRUE(marker_rows(40).empty());
}

TEST_F(ContainerDrawing, TheCommentOfTheCurrentCueIsGreenWhileItsCellHasTime) {
  zvr_playlistcontainer& c = make_drawn_container();
  c.current_cue = 3;
  draw_frame(c);
  EXPECT_TRUE(near(at_unit(1, 2), 128, 128, 128));
  cell(0, 2)->Type = playlistitem_fade;
  cell(0, 2)->FadeInTime = 1000;
  draw_frame(c);
  EXPECT_TRUE(near(at_unit(1, 2), 26, 153, 26));
  EXPECT_TRUE(near(at_unit(1, 1), 128, 128, 128));
  EXPECT_TRUE(near(at_unit(1, 3), 128, 128, 128));
}

// The playlist's scroll bars move the grid: vertical 1 shows the first row, 0 the last rows;
// horizontal 0 the first column, 1 the right end.
TEST_F(ContainerDrawing, ThePlaylistsScrollBarsMoveTheGrid) {
  zvr_playlist playlist;
  zvr_playlistcontainer& c = *playlist.containers[0];
  c.set_box(0.0f, 0.0f, 17.0f, 10.0f);
  c.current_cue = -33;
  ASSERT_EQ(c.cue_count(), 20);
  c.get_item(0, 0)->CellColor = {1.0f, 0.0f, 0.0f, 1.0f};
  c.get_item(0, 10)->CellColor = {0.0f, 1.0f, 0.0f, 1.0f};
  c.get_item(2, 0)->CellColor = {0.0f, 0.0f, 1.0f, 1.0f};
  struct {
    float vertical, horizontal;
    float ux, uy;      // a unit square that shows the colour
    float not_ux;      // one on the same row that does not
    int r, g, b;
  } const cases[] = {
      {1.0f, 0.0f, 5, 0, 14, 255, 0, 0},   // first row on top, first column after the comments
      {0.0f, 0.0f, 5, 0, 14, 0, 255, 0},   // scrolled by rows - height = 10: row 10 on top
      {0.5f, 0.0f, 5, 5, 14, 0, 255, 0},   // half way: row 10 five rows down
      {1.0f, 1.0f, 8, 0, 7, 0, 0, 255},    // 31.5 units wide: moved left by 14.5, column 2 at 8..17
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.vertical << ", " << k.horizontal);
    playlist.vertical_scroll.zvr_widget::setValue(k.vertical);
    playlist.horizontal_scroll.zvr_widget::setValue(k.horizontal);
    draw_frame(c);
    EXPECT_TRUE(near(at_unit(k.ux, k.uy), k.r, k.g, k.b));
    EXPECT_TRUE(near(at_unit(16, k.uy), k.r, k.g, k.b) == (k.b == 255));
    EXPECT_FALSE(near(at_unit(k.not_ux, k.uy), k.r, k.g, k.b));
  }
}

TEST_F(ContainerDrawing, TwoSelectedCellsGetAnAnimatedOutline) {
  zvr_playlistcontainer& c = make_drawn_container();
  for (auto& column : c.columns)
    for (auto& p : column) p->CellColor = {0.0f, 0.0f, 0.5f, 1.0f};
  c.current_cue = -33;
  c.select_item_at(0, 1);
  draw_frame(c);
  // One selected cell: no outline, the cell's colour up to the comment column.
  EXPECT_TRUE(near(window->read_pixel(91, 150), 0, 0, 128));

  c.toggle_selection(wcell(1, 3));
  ASSERT_NE(zvr_playlistcontainer::outline_shader(), nullptr);
  ASSERT_TRUE(zvr_playlistcontainer::outline_shader()->valid());
  // The outline runs from the top of row 1 to the bottom of row 3, over columns 0 and 1.
  auto outline_pixels = [&](int frame) {
    frame_counter = frame;
    draw_frame(c);
    std::vector<std::array<uint8_t, 4>> column;
    for (int y = 200 - 20 - 2; y > 200 - 80 + 2; --y) column.push_back(window->read_pixel(90, y));
    return column;
  };
  const auto first = outline_pixels(100);
  int light = 0, dark = 0;
  for (const auto& p : first) {
    if (near(p, 255, 255, 255)) ++light;
    if (near(p, 25, 25, 25)) ++dark;
  }
  EXPECT_GT(light, 5);
  EXPECT_GT(dark, 5);
  EXPECT_EQ(light + dark, static_cast<int>(first.size()));
  // The dashes move with the frame counter.
  EXPECT_NE(outline_pixels(108), first);
  // Inside the outline the cells show as before.
  EXPECT_TRUE(near(at_unit(8, 2), 0, 0, 128));
}

}  // namespace
