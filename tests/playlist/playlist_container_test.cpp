/*
 * Checks the container's grid through its members, without drawing anything: how the settings size
 * it, what a resize or clear throws away, and how cells, column widths, running cells and row
 * comments are looked up or numbered. Each test builds a container through the fixture, and cell
 * and wcell then address that container by column and cue, both counted from 0. Grid settings have
 * to be written before the container is built. Within a test the steps build on each other, so
 * later expectations depend on the state left by earlier ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "controls/text_buttons.h"
#include "playlist_container_test_support.h"
#include "widgets/widget.h"

using namespace zvr_pctest;

namespace {

using ContainerGrid = container_test;

TEST_F(ContainerGrid, NewContainerIsThreeColumnsOfTwentyCuesWithNumberedComments) {
  zvr_playlistcontainer& c = make_container();
  ASSERT_EQ(c.column_count(), 3);
  for (int col = 0; col < 3; ++col) {
    ASSERT_EQ(c.columns[col].size(), 20u);
    for (int q = 0; q < 20; ++q) {
      zvr_playlistitem* item = cell(col, q);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->column, col);
      EXPECT_EQ(item->cue, q);
      EXPECT_EQ(item->container, &c);
    }
  }
  ASSERT_EQ(c.row_comments.size(), 20u);
  for (int q = 0; q < 20; ++q) {
    const zvr_editabletextbutton& comment = *c.row_comments[q];
    // The text counts from 1 but child_index counts from 100: the comment of cue 0 reads "1" and
    // reports as 100, the last reads "20" and reports as 119.
    EXPECT_EQ(comment.text, wxString::Format("%d", q + 1));
    EXPECT_EQ(comment.parent.get(), static_cast<zvr_widget*>(&c));
    EXPECT_EQ(comment.child_index, 100 + q);
  }
  EXPECT_TRUE(c.column_widths.empty());
  EXPECT_EQ(c.current_cue, 0);
  EXPECT_EQ(c.last_played_cue, -33);
  EXPECT_FALSE(c.edited_cell);
  EXPECT_TRUE(c.selection.empty());
  EXPECT_EQ(c.get_type_id(), 25);
  ASSERT_NE(c.copy_element, nullptr);
  EXPECT_STREQ(c.copy_element->Value(), "temp_xml_for_copy_paste");
}

// In these cases current_cue starts at 0 when there is at least one column and two cues, as in 4 x
// 2; 3 x 1 and 0 x 7 start at -33.
TEST_F(ContainerGrid, ConfiguredSizeAndTheCurrentCueOfSmallGrids) {
  struct {
    int cols, cues;
    int current_cue;
  } const cases[] = {{2, 5, 0}, {4, 2, 0}, {3, 1, -33}, {0, 7, -33}, {2, 0, -33}, {-2, 5, -33}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.cols << " x " << k.cues);
    // Both settings are written before the container is made, because it takes its size from them
    // while being built.
    set_grid_setting("cols", k.cols);
    set_grid_setting("cues", k.cues);
    zvr_playlistcontainer& c = make_container();
    EXPECT_EQ(c.column_count(), std::max(k.cols, 0));
    // Cues are counted from the cells, so a grid without columns has none, yet its row comments
    // are still made: 0 x 7 gives a cue count of 0 and 7 comments. A negative column count acts as
    // 0.
    EXPECT_EQ(c.cue_count(), k.cols > 0 ? k.cues : 0);
    EXPECT_EQ(c.row_comments.size(), static_cast<std::size_t>(k.cues));
    EXPECT_EQ(c.current_cue, k.current_cue);
  }
}

TEST_F(ContainerGrid, ResizeAndClearDeleteTheOldCellsAndComments) {
  zvr_playlistcontainer& c = make_container();
  // Weak pointers go empty when their widget is deleted, so they can be tested after the resize,
  // where raw pointers would dangle.
  std::vector<zvr_wptr<zvr_widget>> old_widgets;
  for (const zvr_playlistcolumn& column : c.columns)
    for (const zvr_wptr<zvr_playlistitem>& p : column) old_widgets.emplace_back(p.get());
  for (const zvr_wptr<zvr_editabletextbutton>& p : c.row_comments) old_widgets.emplace_back(p.get());
  // Gives the container a width list, an edited cell and a selection, so that the checks after the
  // resize show these being reset and not just still unset.
  c.sync_column_widths(0, 5.0);
  c.show_item_properties(wcell(1, 3));

  c.resize(2, 4);
  for (const zvr_wptr<zvr_widget>& w : old_widgets) EXPECT_FALSE(w);
  EXPECT_EQ(c.column_count(), 2);
  EXPECT_EQ(c.cue_count(), 4);
  EXPECT_EQ(c.row_comments.size(), 4u);
  EXPECT_TRUE(c.column_widths.empty());
  EXPECT_FALSE(c.edited_cell);
  EXPECT_TRUE(c.selection.empty());
  EXPECT_EQ(c.current_cue, 0);
  std::vector<zvr_wptr<zvr_widget>> new_widgets;
  for (const zvr_playlistcolumn& column : c.columns)
    for (const zvr_wptr<zvr_playlistitem>& p : column) new_widgets.emplace_back(p.get());
  for (const zvr_wptr<zvr_editabletextbutton>& p : c.row_comments) new_widgets.emplace_back(p.get());

  // Moves these members off their reset values first; otherwise the checks after clear() could
  // pass without it doing anything.
  c.current_cue = 3;
  c.last_played_cue = 2;
  c.chased_timecodes.insert("00:00:10:00");
  c.clear();
  EXPECT_EQ(c.column_count(), 0);
  EXPECT_TRUE(c.row_comments.empty());
  EXPECT_EQ(c.current_cue, -33);
  EXPECT_EQ(c.last_played_cue, -33);
  EXPECT_TRUE(c.chased_timecodes.empty());
  for (const zvr_wptr<zvr_widget>& w : new_widgets) EXPECT_FALSE(w);
}

TEST_F(ContainerGrid, GetItemIsEmptyOutsideTheGrid) {
  zvr_playlistcontainer& c = make_container();
  struct {
    int column, cue;
    bool found;
  } const cases[] = {{0, 0, true}, {2, 19, true}, {-1, 0, false}, {3, 0, false},
                     {0, -1, false}, {0, 20, false}, {-33, -33, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.column << ", " << k.cue);
    EXPECT_EQ(static_cast<bool>(c.get_item(k.column, k.cue)), k.found);
  }
  // A grid whose first column is empty has no cells at all.
  std::vector<zvr_playlistcolumn> grid(2);
  // Column 1 really holds a cell at cue 0, but the lookup takes the number of cues from column 0,
  // which is empty, and so finds nothing.
  grid[1].push_back(wcell(0, 0));
  EXPECT_FALSE(zvr_playlistcontainer::get_item(grid, 1, 0));
  EXPECT_FALSE(zvr_playlistcontainer::get_item({}, 0, 0));
}

TEST_F(ContainerGrid, ColumnWidthsFollowTheWidthRule) {
  zvr_playlistcontainer& c = make_container();
  EXPECT_DOUBLE_EQ(c.column_width(0), 4.5);
  EXPECT_DOUBLE_EQ(c.column_width(1), 9.0);
  EXPECT_DOUBLE_EQ(c.column_width(7), 9.0);

  // The list holds the comment column at entry 0 and grid column n at entry n + 1. Setting column
  // 2 on an empty list therefore fills in the defaults 4.5, 9, 9, 9 and then writes 12 to entry 3;
  // column -1 is the comment column.
  c.sync_column_widths(2, 12.0);
  EXPECT_EQ(std::vector<double>(c.column_widths.begin(), c.column_widths.end()),
            (std::vector<double>{4.5, 9.0, 9.0, 12.0}));
  c.sync_column_widths(-1, 6.0);
  EXPECT_DOUBLE_EQ(c.column_width(0), 6.0);
  EXPECT_DOUBLE_EQ(c.column_width(3), 12.0);

  // With three columns the valid range is -1 to 2. A column outside it throws and leaves the list
  // at its four entries.
  EXPECT_THROW(c.sync_column_widths(3, 2.0), std::out_of_range);
  EXPECT_THROW(c.sync_column_widths(-2, 2.0), std::out_of_range);
  EXPECT_EQ(c.column_widths.size(), 4u);

  // A list of the wrong length is brought to columns + 1 first.
  c.column_widths.assign({7.0});
  // The odd 7.0 is not carried over: the list is rebuilt from the defaults before entry 1 gets
  // 3.0.
  c.sync_column_widths(0, 3.0);
  EXPECT_EQ(std::vector<double>(c.column_widths.begin(), c.column_widths.end()),
            (std::vector<double>{4.5, 3.0, 9.0, 9.0}));
}

TEST_F(ContainerGrid, RunningCellsAndTheTimeOfTheCurrentCue) {
  zvr_playlistcontainer& c = make_container();
  EXPECT_TRUE(c.running_cells_of_column(2).empty());
  EXPECT_EQ(c.running_cells.count(2), 1u);  // the lookup enters the column

  // With a current cue, the first column's cell of the cue before it gives the time, even 0.
  cell(1, 2)->Type = playlistitem_fade;
  // This cell is on the right cue but in the second column, so its 1500 must not show up as the
  // time.
  cell(1, 2)->FadeInTime = 1500;
  c.current_cue = 3;
  EXPECT_EQ(c.current_cue_time_ms(), 0);
  cell(0, 2)->Type = playlistitem_fade;
  cell(0, 2)->FadeInTime = 1500;
  EXPECT_EQ(c.current_cue_time_ms(), 1500);

  // Without one, the first running cell of the lowest column with any.
  c.current_cue = 0;
  EXPECT_EQ(c.current_cue_time_ms(), 0);
  cell(2, 7)->Type = playlistitem_fade;
  cell(2, 7)->FadeInTime = 700;
  cell(2, 7)->FadeOutTime = 0;
  c.running_cells[2].insert(wcell(2, 7));
  EXPECT_EQ(c.current_cue_time_ms(), 700);
  c.running_cells.clear();

  // A running cell that has gone empties the whole record.
  c.running_cells[0];  // an empty column is passed over
  c.running_cells[1].insert(wcell(1, 4));
  c.running_cells[2].insert(wcell(2, 4));
  // Deleting the cell directly empties the weak pointer still held in running_cells. The walk
  // meets it in column 1 before reaching column 2, and the live cell of column 2 is dropped from
  // the record as well.
  delete cell(1, 4);
  EXPECT_EQ(c.current_cue_time_ms(), 0);
  EXPECT_TRUE(c.running_cells.empty());
}

TEST_F(ContainerGrid, RowCommentsAreRenumberedAndAGoneOneIsNullPointer) {
  zvr_playlistcontainer& c = make_container();
  std::swap(c.row_comments[0], c.row_comments[5]);
  c.renumber_row_comments();
  // child_index follows the position in the list, while the text travels with the comment: the one
  // moved from place 0 to 5 now reports as 105 and still reads "1".
  EXPECT_EQ(c.row_comments[0]->child_index, 100);
  EXPECT_EQ(c.row_comments[5]->child_index, 105);
  EXPECT_EQ(c.row_comments[5]->text, "1");

  delete c.row_comments[7].get();
  try {
    c.renumber_row_comments();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Null pointer");
  }
}

TEST_F(ContainerGrid, AClickedRowCommentMakesItsCueCurrent) {
  zvr_playlistcontainer& c = make_container();
  struct {
    int child, kind;
    int current_cue;
  } const steps[] = {
      {104, 1, 4},   // a click on the comment of cue 4
      {119, 7, 4},   // other kinds change nothing
      {119, 13, 4},  // a text edit only stores an undo step
      {119, 1, 19},
      {100, 1, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.child << " kind " << s.kind);
    // The cue is the child index less 100, so 104 selects cue 4. The steps share one container,
    // which is why the two ignored kinds still expect the 4 set by the first click.
    c.child_changed(static_cast<float>(s.child), 0.0f, 0.0f, static_cast<float>(s.kind));
    EXPECT_EQ(c.current_cue, s.current_cue);
  }
  // The real comment reports the same way when it is released.
  c.row_comments[7]->on_mouse(t_widget_mouse_event{340, 200, 5, 5, 0, 0, 100, 20, 0, 0});
  c.row_comments[7]->on_mouse(t_widget_mouse_event{340, 200, 5, 5, 0, 0, 100, 20, 1, 0});
  EXPECT_EQ(c.current_cue, 7);
}

}  // namespace
