// A cell under the mouse: pressing selects (Alt toggles, Shift spans a
// rectangle from the edited cell), dragging a selection over another cell
// shows where it would land or scrolls at the grid's edges, and releasing
// it moves it, copies it with Shift, refuses to leave the grid, or clears
// it over the lower-left panel, as one undo step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/modal_answers.h"
#include "playlist/playlist.h"
#include "playlist_container_test_support.h"

using namespace zvr_pctest;

namespace {

class lower_left_stand_in : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 3; }
};

class CellMouse : public container_test {
 protected:
  void SetUp() override {
    set_grid_setting("cols", 3);
    set_grid_setting("cues", 8);
    zvr_modal_answers::clear();
    playlist = std::make_unique<zvr_playlist>();
    c = playlist->containers.at(0).get();
    // Every cell a DMX cell whose value names its place.
    for (int j = 0; j < 3; ++j)
      for (int q = 0; q < 8; ++q) {
        zvr_playlistitem& cell = *c->get_item(j, q);
        cell.set_type(playlistitem_send_dmx);
        cell.DMXValue = 10 * j + q;
      }
    // The drag's grid area: x 40 .. 960, y 70 .. 880 of a 1000 x 1000 canvas.
    playlist->screen_rect = {0.0f, 0.0f, 1000.0f, 1000.0f};
    playlist->horizontal_scroll.screen_rect = {0.0f, 0.0f, 1000.0f, 50.0f};
    playlist->running_cue_time.screen_rect = {0.0f, 900.0f, 300.0f, 950.0f};
    playlist->history.clear();
  }
  void TearDown() override {
    g_widgetregistry->drop_target.release();
    playlist.reset();
    zvr_modal_answers::clear();
  }
  zvr_playlistitem& at(int column, int cue) { return *c->get_item(column, cue); }
  // One mouse event of the kind to the cell, with the widget under the pointer and the keys held.
  void mouse(zvr_playlistitem& cell, int32_t kind, zvr_widget* under = nullptr, bool shift = false,
             bool alt = false, int32_t x = 500, int32_t y = 500) {
    t_widget_mouse_event e{1000, 1000, x, y, 0.0f, 0.0f, 0.0f, 0.0f, kind, 0};
    g_widgetregistry->drop_target = under ? zvr_wptr<zvr_widget>(under) : zvr_wptr<zvr_widget>();
    cell.handle_mouse(e, {alt, shift});
    g_widgetregistry->drop_target.release();
  }
  void select_column_run(int column, int first, int last) {
    mouse(at(column, first), 0);
    mouse(at(column, last), 0, nullptr, true);
  }
  std::vector<int> values_of_column(int column) {
    std::vector<int> out;
    for (int q = 0; q < 8; ++q) out.push_back(at(column, q).Type == playlistitem_empty ? -1 : at(column, q).DMXValue);
    return out;
  }
  std::size_t steps() const { return playlist->history.size(); }

  std::unique_ptr<zvr_playlist> playlist;
  zvr_playlistcontainer* c = nullptr;
};

TEST_F(CellMouse, PressesSelectToggleAndSpanARectangleFromTheEditedCell) {
  // Shift with no edited cell selects only the clicked cell.
  mouse(at(1, 2), 0, nullptr, true);
  EXPECT_EQ(c->edited_cell.get(), &at(1, 2));
  EXPECT_EQ(selected_positions(*c), (std::vector<std::pair<int, int>>{{1, 2}}));

  // Shift spans the rectangle to the edited cell, which stays edited.
  mouse(at(2, 4), 0, nullptr, true);
  EXPECT_EQ(selected_positions(*c), (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {1, 4}, {2, 2}, {2, 3}, {2, 4}}));
  EXPECT_EQ(c->edited_cell.get(), &at(1, 2));

  // Shift on a selected cell keeps the selection and makes that cell edited.
  mouse(at(2, 3), 0, nullptr, true);
  EXPECT_EQ(c->selection.size(), 6u);
  EXPECT_EQ(c->edited_cell.get(), &at(2, 3));

  // Alt takes a cell out of the selection and puts one in.
  mouse(at(1, 3), 0, nullptr, false, true);
  mouse(at(0, 7), 0, nullptr, false, true);
  EXPECT_EQ(selected_positions(*c), (std::vector<std::pair<int, int>>{{0, 7}, {1, 2}, {1, 4}, {2, 2}, {2, 3}, {2, 4}}));

  // A plain press: that cell alone; the drag offset starts at nothing.
  c->drag_offset[0] = 3;
  mouse(at(0, 0), 0);
  EXPECT_EQ(selected_positions(*c), (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(c->drag_offset[0], 0);
}

TEST_F(CellMouse, DraggingShowsTheLandingOffsetAndScrollsAtTheEdges) {
  select_column_run(0, 1, 3);
  mouse(at(0, 1), -1, &at(1, 3));
  EXPECT_EQ(c->drag_offset[0], 1);
  EXPECT_EQ(c->drag_offset[1], 2);
  EXPECT_TRUE(at(1, 3).hover_outline);
  mouse(at(0, 1), -1, playlist.get());
  EXPECT_EQ(c->drag_offset[0], 0) << "not over a cell";

  struct {
    int32_t x, y;
    float vertical, horizontal;
    const char* why;
  } const edges[] = {
      {500, 60, 0.475f, 0.5f, "below the area: down a step"},
      {30, 60, 0.475f, 0.5f, "below wins over left"},
      {500, 890, 0.525f, 0.5f, "above it: up a step"},
      {30, 500, 0.5f, 0.475f, "left of it"},
      {970, 500, 0.5f, 0.525f, "right of it"},
  };
  for (const auto& e : edges) {
    playlist->vertical_scroll.zvr_widget::setValue(0.5f);
    playlist->horizontal_scroll.zvr_widget::setValue(0.5f);
    c->drag_offset[1] = 7;
    mouse(at(0, 1), -1, &at(1, 3), false, false, e.x, e.y);
    EXPECT_NEAR(playlist->vertical_scroll.getValue(), e.vertical, 1e-5f) << e.why;
    EXPECT_NEAR(playlist->horizontal_scroll.getValue(), e.horizontal, 1e-5f) << e.why;
    EXPECT_EQ(c->drag_offset[1], 7) << "scrolling leaves the offset";
  }
}

TEST_F(CellMouse, ReleasingThreeCellsTwoCuesDownMovesThemOrWithShiftCopiesThem) {
  select_column_run(1, 1, 3);
  const std::size_t before = steps();
  mouse(at(1, 1), 1, &at(1, 3));
  EXPECT_EQ(values_of_column(1), (std::vector<int>{10, -1, -1, 11, 12, 13, 16, 17}));
  EXPECT_EQ(steps(), before + 1) << "one undo step for the whole drop";
  EXPECT_EQ(selected_positions(*c), (std::vector<std::pair<int, int>>{{1, 3}, {1, 4}, {1, 5}}));
  EXPECT_EQ(c->edited_cell.get(), &at(1, 3));
  EXPECT_EQ(c->drag_offset[1], 0);
  playlist->undo();
  EXPECT_EQ(playlist->containers.at(0)->get_item(1, 1)->DMXValue, 11);
  c = playlist->containers.at(0).get();

  select_column_run(2, 0, 2);
  mouse(at(2, 0), 1, &at(0, 4), true);
  EXPECT_EQ(values_of_column(2), (std::vector<int>{20, 21, 22, 23, 24, 25, 26, 27})) << "the sources stay";
  EXPECT_EQ(values_of_column(0), (std::vector<int>{0, 1, 2, 3, 20, 21, 22, 7}));
}

TEST_F(CellMouse, ADropThatWouldLeaveTheGridOrComesFromAnUnselectedCellChangesNothing) {
  select_column_run(0, 4, 6);
  zvr_modal_answers::queue_result(wxID_OK);
  playlist->history.clear();
  mouse(at(0, 4), 1, &at(0, 6));  // the last would land on cue 8 of 8
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the notice was shown";
  EXPECT_EQ(values_of_column(0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(c->selection.size(), 3u);
  EXPECT_EQ(steps(), 1u);

  // Pressed cell outside the selection: only the step.
  c->toggle_selection(c->get_item(0, 4));
  mouse(at(0, 4), 1, &at(2, 0));
  EXPECT_EQ(values_of_column(2), (std::vector<int>{20, 21, 22, 23, 24, 25, 26, 27}));
  EXPECT_EQ(values_of_column(0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(steps(), 3u);  // the toggle's and the drop's
}

TEST_F(CellMouse, ASelectionReleasedOverTheLowerLeftPanelIsCleared) {
  lower_left_stand_in panel;
  select_column_run(2, 5, 6);
  mouse(at(2, 5), 1, &panel);
  EXPECT_EQ(values_of_column(2), (std::vector<int>{20, 21, 22, 23, 24, -1, -1, 27}));
  // Released over any other widget: nothing.
  select_column_run(1, 0, 1);
  mouse(at(1, 0), 1, playlist.get());
  EXPECT_EQ(values_of_column(1), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17}));
}

}  // namespace
