/*
 * Drives the comment buttons of a container's rows: renumbering them, resizing their column and
 * sending the menu command. The number of rows is set before make_container builds the grid. The
 * tests act on one row's button and then look at the container, because an action on a single
 * comment reaches the whole column.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "playlist/cue_comment_button.h"
#include "playlist_container_test_support.h"

using namespace zvr_pctest;

namespace {

using CueCommentButton = container_test;

std::vector<std::string> comment_texts(const zvr_playlistcontainer& c) {
  std::vector<std::string> out;
  for (const zvr_wptr<zvr_editabletextbutton>& p : c.row_comments) out.push_back(p->text.ToStdString());
  return out;
}

zvr_playlistcuecomment& comment_of(zvr_playlistcontainer& c, std::size_t row) {
  return dynamic_cast<zvr_playlistcuecomment&>(*c.row_comments[row]);
}

// A numeric comment becomes its row's position counted from 1, not a running count of numbers: "7"
// in the fourth row turns into 4 although "Intro" stands before it. A leading blank or sign still
// counts as numeric, a trailing blank does not, and a number too large for 64 bits stays as it is.
TEST_F(CueCommentButton, ReIndexRenumbersTheNumericCommentsOnly) {
  struct {
    std::vector<std::string> before, after;
  } const cases[] = {
      {{"1", "2.5", "Intro", "7"}, {"1", "2", "Intro", "4"}},
      {{"3a", "1.2.3", "", "3 ", "-4", " 4", "+9", "."}, {"3a", "2", "", "3 ", "5", "6", "7", "."}},
      {{"12.1", "99999999999999999999", "x1"}, {"1", "99999999999999999999", "x1"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.before.size());
    set_grid_setting("cues", static_cast<int>(k.before.size()));
    zvr_playlistcontainer& c = make_container();
    for (std::size_t r = 0; r < k.before.size(); ++r) c.row_comments[r]->text = k.before[r];
    // Called on the third row, yet the rows above it are renumbered too.
    comment_of(c, 2).reindex_cues();
    EXPECT_EQ(comment_texts(c), k.after);
    EXPECT_EQ(undo_in_progress, 0);
  }
}

// The rows are handled from the top, so those before the gone one keep their new numbers and the
// one after it keeps "9". The undo counter must be back at 0 even though the call throws.
TEST_F(CueCommentButton, AGoneCommentEndsTheRenumberingThere) {
  set_grid_setting("cues", 4);
  zvr_playlistcontainer& c = make_container();
  for (auto& p : c.row_comments) p->text = "9";
  delete c.row_comments[2].get();
  EXPECT_THROW(comment_of(c, 0).reindex_cues(), std::runtime_error);
  EXPECT_EQ(c.row_comments[0]->text, "1");
  EXPECT_EQ(c.row_comments[1]->text, "2");
  EXPECT_EQ(c.row_comments[3]->text, "9");
  EXPECT_EQ(undo_in_progress, 0);
}

TEST_F(CueCommentButton, ResizingSetsTheCommentColumnWidthOfAtLeastOne) {
  zvr_playlistcontainer& c = make_container();
  comment_of(c, 4).on_box_changed(0.0f, 0.0f, 6.5f, 1.0f);
  EXPECT_DOUBLE_EQ(c.column_width(0), 6.5);
  EXPECT_EQ(c.column_widths.size(), 4u);
  // The width is right minus left, here 0.25, which is raised to 1. The neighbouring column keeps
  // its 9 units.
  comment_of(c, 4).on_box_changed(2.0f, 0.0f, 2.25f, 1.0f);
  EXPECT_DOUBLE_EQ(c.column_width(0), 1.0);
  EXPECT_DOUBLE_EQ(c.column_width(1), 9.0);
}

TEST_F(CueCommentButton, TheMenuHoldsOnlyReIndexCues) {
  const std::unique_ptr<wxMenu> menu = zvr_playlistcuecomment::build_context_menu();
  ASSERT_EQ(menu->GetMenuItemCount(), 1u);
  const wxMenuItem* item = menu->FindItemByPosition(0);
  EXPECT_EQ(item->GetId(), 20000);
  EXPECT_EQ(item->GetItemLabelText(), "Re-Index Cues");
  EXPECT_EQ(item->GetHelp(), "Re-Index Cues");

  // The menu command reaches the handler of the comment it was shown for.
  set_grid_setting("cues", 2);
  zvr_playlistcontainer& c = make_container();
  c.row_comments[1]->text = "5";
  wxCommandEvent command(wxEVT_MENU, 20000);
  comment_of(c, 0).ProcessEvent(command);
  EXPECT_EQ(c.row_comments[1]->text, "2");
}

}  // namespace
