// The Playlist menu's file commands with the operator's answers queued:
// load and clear store one undo step; insert puts the file at the chosen
// point and leaves the playlist's own file as it was.
#include <gtest/gtest.h>

#include <wx/defs.h>

#include "core/modal_answers.h"
#include "playlist/playlist_file_commands.h"
#include "playlist_file_test_support.h"

using namespace zvr_pftest;

namespace {

class PlaylistFileCommands : public playlist_test {
 protected:
  void SetUp() override {
    playlist_test::SetUp();
    zvr_modal_answers::clear();
  }
  void TearDown() override {
    zvr_modal_answers::clear();
    playlist_test::TearDown();
  }
};

TEST_F(PlaylistFileCommands, LoadAndClearAreOneUndoStepEach) {
  zvr_modal_answers::queue_file(wxString(fixture("three_columns.zvrplaylist")));
  EXPECT_TRUE(playlist_load_command(pl()));
  EXPECT_EQ(shape(), (std::vector<std::size_t>{8, 8, 8}));
  EXPECT_EQ(pl().history.size(), 1u);

  pl().add_container();
  box(1).resize(5, 7);
  const std::size_t steps = pl().history.size();
  playlist_clear_command(pl());
  EXPECT_EQ(shape(0), (std::vector<std::size_t>{4, 4, 4}));
  EXPECT_EQ(shape(1), (std::vector<std::size_t>{4, 4, 4}));
  EXPECT_EQ(comments(0), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(pl().history.size(), steps + 1);
}

TEST_F(PlaylistFileCommands, InsertGoesToTheChosenPointAndKeepsThePlaylistsFile) {
  const wxFileName own("/show/own.zvrplaylist");
  pl().current_file = own;
  zvr_modal_answers::queue_file(wxString(fixture("one_column_two_cells.zvrplaylist")));
  for (const int answer : {static_cast<int>(wxID_OK), 2, 3}) zvr_modal_answers::queue_result(answer);
  EXPECT_TRUE(playlist_insert_command(pl()));
  EXPECT_EQ(at(1, 2).IOCommand, "inserted 0");
  EXPECT_EQ(at(1, 3).IOCommand, "inserted 1");
  EXPECT_EQ(pl().current_file, own) << "a later save would overwrite the inserted file";
  EXPECT_EQ(pl().history.size(), 1u);

  // Cancelled at the insertion point: nothing changes.
  const std::string now = grid_text();
  zvr_modal_answers::queue_file(wxString(fixture("three_columns.zvrplaylist")));
  zvr_modal_answers::queue_result(wxID_CANCEL);
  EXPECT_FALSE(playlist_insert_command(pl()));
  EXPECT_EQ(grid_text(), now);
  EXPECT_EQ(pl().current_file, own);
}

}  // namespace
