// Editing a container's grid: the six edits on a 3 x 20 grid, the row
// comments that follow the rows, the removed cells' deferred deletion, the
// refusals and failures, and the undo steps around an edit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/text_buttons.h"
#include "log_capture.h"
#include "playlist/playlist.h"
#include "playlist_container_test_support.h"

using namespace zvr_pctest;

namespace {

class GridEditing : public container_test {
 protected:
  // 3 x 20, each cell's text naming its place, so moved cells can be told apart.
  zvr_playlistcontainer& grid() {
    // Makes the container on the first call and reuses it later. The texts are written anew on
    // each call, so take the grid once per test, before editing; later calls would hide moved
    // cells.
    zvr_playlistcontainer& c = container ? *container : make_container();
    for (int j = 0; j < c.column_count(); ++j)
      for (int q = 0; q < c.cue_count(); ++q) cell(j, q)->CellText = name(j, q);
    return c;
  }
  // The place a cell had at the start, as column/cue: "1/4" found at cue 5 has moved down by one.
  static wxString name(int column, int cue) { return wxString::Format("%d/%d", column, cue); }
  std::vector<std::string> comments() const {
    std::vector<std::string> out;
    for (const auto& c : container->row_comments) out.push_back(std::string(c->text.utf8_str()));
    return out;
  }
  // Every column as long as the comment list, every cell numbered by its place.
  void expect_rectangular_and_numbered(int columns, int cues) const {
    // The sizes are asserted first because the loops below index by them. A failed assertion
    // leaves this helper, not the calling test.
    ASSERT_EQ(container->column_count(), columns);
    ASSERT_EQ(container->row_comments.size(), static_cast<std::size_t>(cues));
    for (int j = 0; j < columns; ++j) {
      ASSERT_EQ(container->columns[static_cast<std::size_t>(j)].size(), static_cast<std::size_t>(cues));
      for (int q = 0; q < cues; ++q) {
        EXPECT_EQ(cell(j, q)->column, j);
        EXPECT_EQ(cell(j, q)->cue, q);
      }
    }
    // Comments share the numbering scheme of the rows, offset by 100: row 4's comment carries 104.
    for (int q = 0; q < cues; ++q) EXPECT_EQ(container->row_comments[static_cast<std::size_t>(q)]->child_index, 100 + q);
  }
  wxString text_at(int column, int cue) const { return cell(column, cue)->CellText; }
};

TEST_F(GridEditing, InsertCueAddsAnEmptyRowWithTheCommentAboveFollowedByPointOne) {
  zvr_playlistcontainer& c = grid();
  // The arguments are column, cue, insert (else remove), whole row, whole column. With both of the
  // last two false the edit concerns a single cell. For a whole row the column does not matter:
  // column 1 is named here, yet all three columns change.
  c.insert_or_remove(1, 4, true, true, false);
  expect_rectangular_and_numbered(3, 21);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(text_at(j, 3), name(j, 3));
    EXPECT_EQ(text_at(j, 4), "") << "a new cell in every column";
    EXPECT_EQ(text_at(j, 5), name(j, 4));
    EXPECT_EQ(text_at(j, 20), name(j, 19));
  }
  EXPECT_EQ(comments()[3], "4");
  // Comments start as the row number counted from 1, so the row above index 4 reads "4" and the
  // new one becomes "4.1".
  EXPECT_EQ(comments()[4], "4.1");
  EXPECT_EQ(comments()[5], "5");

  // At the top the new comment is numbered 1; the old first keeps its text.
  c.insert_or_remove(0, 0, true, true, false);
  EXPECT_EQ(comments()[0], "1");
  EXPECT_EQ(comments()[1], "1");
  EXPECT_EQ(text_at(2, 1), name(2, 0));
}

TEST_F(GridEditing, InsertCellShiftsOneColumnAndRetitlesItsRow) {
  zvr_playlistcontainer& c = grid();
  // Column 1 grows by one cell. The other two are given an empty cell at the bottom, which keeps
  // the columns equally long.
  c.insert_or_remove(1, 4, true, false, false);
  expect_rectangular_and_numbered(3, 21);
  EXPECT_EQ(text_at(1, 3), name(1, 3));
  EXPECT_EQ(text_at(1, 4), "");
  EXPECT_EQ(text_at(1, 5), name(1, 4));
  EXPECT_EQ(text_at(1, 20), name(1, 19));
  for (int j : {0, 2}) {
    EXPECT_EQ(text_at(j, 4), name(j, 4)) << "other columns stay where they were";
    EXPECT_EQ(text_at(j, 20), "") << "and get a new last cell";
  }
  // Cue 4's comment continues the row above; the new bottom row is numbered as the cue count.
  std::vector<std::string> expected;
  // Here q counts from 1, so q == 5 is the row at index 4. The comments below it do not shift,
  // since the edit was not in the first column.
  for (int q = 1; q <= 21; ++q) expected.push_back(q == 5 ? "4.1" : std::to_string(q));
  EXPECT_EQ(comments(), expected);

  // In the first column the comments move with the cells: the inserted one
  // continues the row above it (at the top, itself).
  c.row_comments[0]->text = "Intro";
  c.insert_or_remove(0, 0, true, false, false);
  expect_rectangular_and_numbered(3, 22);
  EXPECT_EQ(comments()[0], "1.1");
  EXPECT_EQ(comments()[1], "Intro");
  c.insert_or_remove(0, 3, true, false, false);
  EXPECT_EQ(comments()[2], "2");
  EXPECT_EQ(comments()[3], "2.1");
  EXPECT_EQ(comments()[4], "3");
}

TEST_F(GridEditing, RemoveCellPullsItsColumnUpAndTheCellIsDeletedAtTheNextFrame) {
  zvr_playlistcontainer& c = grid();
  const zvr_wptr<zvr_playlistitem> removed = wcell(2, 5);
  const std::vector<std::string> before = comments();
  // Column 2 is pulled up and filled with an empty last cell, so the grid stays at 20 rows. The
  // comments do not move, as they follow the first column alone.
  c.insert_or_remove(2, 5, false, false, false);
  expect_rectangular_and_numbered(3, 20);
  EXPECT_EQ(text_at(2, 4), name(2, 4));
  EXPECT_EQ(text_at(2, 5), name(2, 6));
  EXPECT_EQ(text_at(2, 18), name(2, 19));
  EXPECT_EQ(text_at(2, 19), "");
  EXPECT_EQ(text_at(1, 5), name(1, 5));
  EXPECT_EQ(comments(), before);
  // Out of the grid, alive until the registry's next pass.
  ASSERT_TRUE(removed);
  // The removal queues the cell, and this pass deletes it. The weak pointer turns false at that
  // moment, which is how the test sees it.
  g_widgetregistry->process_frame();
  EXPECT_FALSE(removed);
}

TEST_F(GridEditing, RemoveCueAndColumnsQueueEveryCellAndComment) {
  zvr_playlistcontainer& c = grid();
  const zvr_wptr<zvr_playlistitem> row_cell = wcell(1, 7);
  const zvr_wptr<zvr_editabletextbutton> comment = c.row_comments[7];
  // The row at index 7 goes in all columns together with its comment "8", so the next row's "9"
  // takes that index.
  c.insert_or_remove(1, 7, false, true, false);
  expect_rectangular_and_numbered(3, 19);
  EXPECT_EQ(text_at(1, 7), name(1, 8));
  EXPECT_EQ(comments()[7], "9");

  const zvr_wptr<zvr_playlistitem> column_cell = wcell(0, 3);
  // The cue number plays no part in a column edit. The old column 1 becomes column 0; cue 3 lies
  // above the removed row, so its name still fits.
  c.insert_or_remove(0, 3, false, false, true);
  expect_rectangular_and_numbered(2, 19);
  EXPECT_EQ(text_at(0, 3), name(1, 3));

  // Two columns are left, the old 1 and 2. The new one goes between them, and the old column 2 is
  // back at index 2.
  c.insert_or_remove(1, 0, true, false, true);
  expect_rectangular_and_numbered(3, 19);
  EXPECT_EQ(text_at(1, 0), "");
  EXPECT_EQ(text_at(2, 0), name(2, 0));

  // No frame was processed since the first edit, so the cells and the comment from both removals
  // are still alive, and one pass clears the whole queue.
  ASSERT_TRUE(row_cell && comment && column_cell);
  g_widgetregistry->process_frame();
  EXPECT_FALSE(row_cell);
  EXPECT_FALSE(comment);
  EXPECT_FALSE(column_cell);
}

TEST_F(GridEditing, ColumnEditsLeaveEveryWidthAtItsPlace) {
  zvr_playlistcontainer& c = grid();
  c.insert_or_remove(0, 0, false, false, true);  // 2 columns
  // Width 1 belongs to grid column 0, so three entries cover two columns. After the insertion the
  // new column 0 has the 12.0 of its place, and the old one, now at 1, takes 9.0.
  c.column_widths = {4.5, 12.0, 9.0};
  c.insert_or_remove(0, 2, true, false, true);
  ASSERT_EQ(c.column_count(), 3);
  EXPECT_EQ(std::vector<double>(c.column_widths.begin(), c.column_widths.end()), (std::vector<double>{4.5, 12.0, 9.0}));
  EXPECT_DOUBLE_EQ(c.column_width(1), 12.0) << "the new column 0";
  EXPECT_DOUBLE_EQ(c.column_width(2), 9.0) << "the old column 0";
}

TEST_F(GridEditing, AnEditEmptiesTheSelectionAndAPositionOutsideTheGridChangesNothing) {
  zvr_playlistcontainer& c = grid();
  c.select_item_at(0, 1);
  c.toggle_selection(wcell(1, 1));
  ASSERT_EQ(c.selection.size(), 2u);
  // Leaves the grid at 3 x 21, which sets the limits for the table below: cells at cues 0 to 20,
  // and columns 0 to 2.
  c.insert_or_remove(0, 2, true, true, false);
  EXPECT_TRUE(c.selection.empty());

  struct {
    int column, cue;
    bool insert, row, whole_column;
    const char* why;
  } const outside[] = {
      {5, 0, false, false, false, "remove a cell of no column"},
      {0, 21, false, false, false, "remove a cell below the last"},
      {0, 22, true, true, false, "insert a cue beyond the end"},
      {-1, 0, true, false, true, "insert a column before the first"},
      {3, 0, false, false, true, "remove a column beyond the last"},
      {1, 40, true, false, false, "insert a cell beyond a column's end"},
  };
  for (const auto& e : outside) {
    (*settings)->set_string("/stability/", "lasterror", "");  // no repetition limit between cases
    zvr_test::log_capture log;
    // A refused edit empties the selection too, so it is filled again before each case; otherwise
    // the check would pass without meaning anything.
    c.select_item_at(0, 0);
    c.insert_or_remove(e.column, e.cue, e.insert, e.row, e.whole_column);
    EXPECT_TRUE(log.contains("S016: Cannot change playlist")) << e.why;
    EXPECT_TRUE(c.selection.empty()) << e.why;
    expect_rectangular_and_numbered(3, 21);
  }
  EXPECT_EQ(text_at(2, 20), name(2, 19));
}

// With the playlist around the container: its undo history.
class GridEditingUndo : public container_test {
 protected:
  void SetUp() override {
    // The grid size has to be in the settings before the playlist is made, because its container
    // is built from them.
    set_grid_setting("cols", 3);
    set_grid_setting("cues", 20);
    playlist = std::make_unique<zvr_playlist>();
    c = playlist->containers.at(0).get();
    for (int j = 0; j < 3; ++j)
      for (int q = 0; q < 20; ++q) c->get_item(j, q)->CellText = wxString::Format("%d/%d", j, q);
    // Building the playlist may already have stored states; the tests count from an empty history.
    playlist->history.clear();
  }
  void TearDown() override { playlist.reset(); }
  // Looks the container up afresh, so the checks after an undo or redo do not rely on c still
  // being the same object.
  zvr_playlistcontainer& box() { return *playlist->containers.at(0); }
  // Every cell's text and every comment, column by column.
  std::vector<std::string> picture() {
    std::vector<std::string> out;
    for (const auto& column : box().columns)
      for (const auto& cell : column) out.push_back(std::string(cell->CellText.utf8_str()));
    // The "#" keeps a comment from being taken for a cell text when two pictures are compared.
    for (const auto& comment : box().row_comments) out.push_back("#" + std::string(comment->text.utf8_str()));
    return out;
  }

  std::unique_ptr<zvr_playlist> playlist;
  zvr_playlistcontainer* c = nullptr;
};

TEST_F(GridEditingUndo, InsertCueAtFourThenUndoRestoresTheGrid) {
  const std::vector<std::string> before = picture();
  c->insert_or_remove(0, 4, true, true, false);
  // The later state is what redo returns to, so both sides of the edit are kept.
  EXPECT_EQ(playlist->history.size(), 2u) << "the state before and after the edit";
  ASSERT_EQ(box().cue_count(), 21);
  playlist->undo();
  EXPECT_EQ(box().cue_count(), 20);
  EXPECT_EQ(picture(), before);
  playlist->redo();
  EXPECT_EQ(box().cue_count(), 21);
  EXPECT_EQ(box().row_comments[4]->text, "4.1");
}

TEST_F(GridEditingUndo, RemovingTheLastCueOrColumnIsRefusedAndStoresNothing) {
  set_grid_setting("cols", 1);
  set_grid_setting("cues", 1);
  // Replaces the 3 x 20 playlist from SetUp with one of a single cell. The pointer c belongs to
  // the old one and is not used from here on.
  playlist = std::make_unique<zvr_playlist>();
  zvr_playlistcontainer& one = *playlist->containers.at(0);
  one.select_item_at(0, 0);
  playlist->history.clear();
  const zvr_wptr<zvr_playlistitem> only = one.get_item(0, 0);
  // The flag picks the edit: true removes the cue, false the column. Both would leave no cell at
  // all.
  for (const bool row : {true, false}) {
    zvr_test::log_capture log;
    one.insert_or_remove(0, 0, false, row, !row);
    EXPECT_TRUE(log.contains("S017: Cannot create empty playlist"));
    EXPECT_EQ(one.column_count(), 1);
    EXPECT_EQ(one.cue_count(), 1);
    EXPECT_EQ(one.get_item(0, 0), only);
    // Unlike a position outside the grid, this refusal comes before the selection is emptied and
    // before a state is stored.
    EXPECT_EQ(one.selection.size(), 1u) << "the selection stays too";
    EXPECT_TRUE(playlist->history.empty());
  }
}

}  // namespace
