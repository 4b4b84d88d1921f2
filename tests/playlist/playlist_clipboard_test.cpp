// Copying selected cells and pasting them on the edited cell: where they
// land, what falls off the grid, and that a paste is one undo step.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "playlist_file_test_support.h"

using namespace zvr_pftest;

namespace {

class PlaylistClipboard : public playlist_test {
 protected:
  void SetUp() override {
    playlist_test::SetUp();
    box().resize(3, 14);
    for (int j = 0; j < 3; ++j)
      for (int q = 0; q < 14; ++q) at(j, q).IOCommand = wxString::Format("%d,%d", j, q);
    at(1, 3).set_type(playlistitem_io_command);
    at(1, 3).IOCommand = "copied A";
    at(2, 5).set_type(playlistitem_send_dmx);
    at(2, 5).IOCommand = "copied B";
    at(2, 5).DMXChannel = 9;
  }
  // Selects exactly these cells, the first one the edited cell.
  void select(const std::vector<std::pair<int, int>>& cells) {
    box().select_item_at(cells.front().first, cells.front().second);
    for (std::size_t i = 1; i < cells.size(); ++i)
      box().toggle_selection(box().get_item(cells[i].first, cells[i].second));
  }
};

TEST_F(PlaylistClipboard, ABlockLandsWithItsCornerOnTheEditedCellInOneUndoStep) {
  select({{1, 3}, {2, 5}});
  box().copy_selection();
  EXPECT_EQ(box().copy_origin[0], 1);
  EXPECT_EQ(box().copy_origin[1], 3);
  box().select_item_at(0, 10);
  pl().history.clear();
  pl().store_undo_checkpoint_if_enabled(respect_lock);
  const std::string before = grid_text();

  EXPECT_TRUE(box().paste_selection());
  EXPECT_EQ(at(0, 10).IOCommand, "copied A");
  EXPECT_EQ(at(0, 10).Type, playlistitem_io_command);
  EXPECT_EQ(at(1, 12).IOCommand, "copied B");
  EXPECT_EQ(at(1, 12).DMXChannel, 9);
  EXPECT_EQ(at(1, 12).column, 1) << "a pasted cell keeps its place";
  EXPECT_EQ(at(1, 12).cue, 12);
  EXPECT_EQ(at(0, 12).IOCommand, "0,12");
  EXPECT_EQ(at(1, 10).IOCommand, "1,10");
  // The edited cell was selected already: pasting onto it toggles it out.
  EXPECT_EQ(zvr_pctest::selected_positions(box()), (std::vector<std::pair<int, int>>{{1, 12}}));

  ASSERT_EQ(pl().history.size(), 2u);
  pl().undo();
  EXPECT_EQ(grid_text(), before);
}

TEST_F(PlaylistClipboard, APasteOfManyCellsPushesOutNoMoreThanOneOldStep) {
  (*settings)->set_int("/performance/", "undo_steps", 3);
  select({{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}});
  box().copy_selection();
  box().select_item_at(2, 0);
  pl().history.clear();
  for (const char* m : {"old 1", "old 2", "old 3"}) {
    box().row_comments[0]->text = m;
    pl().store_undo_checkpoint_if_enabled(respect_lock);
  }
  EXPECT_TRUE(box().paste_selection());
  EXPECT_EQ(at(2, 4).IOCommand, "0,4");
  ASSERT_EQ(pl().history.size(), 3u);
  EXPECT_EQ(std::string(pl().history[1][0].row_comments[0].utf8_str()), "old 3");
  EXPECT_EQ(std::string(pl().history[2][0].row_comments[0].utf8_str()), "old 2");
}

TEST_F(PlaylistClipboard, WhatFallsOffTheGridOrHasNothingToPasteChangesNothing) {
  // A block reaching past the last column and cue lands only where cells are.
  select({{1, 3}, {2, 5}});
  box().copy_selection();
  box().select_item_at(2, 12);
  EXPECT_TRUE(box().paste_selection());
  EXPECT_EQ(at(2, 12).IOCommand, "copied A");
  EXPECT_EQ(at(2, 13).IOCommand, "2,13");

  // Copying with nothing selected empties the buffer; a paste then reports
  // true, changes nothing and stores no step.
  box().selection.clear();
  box().copy_selection();
  EXPECT_EQ(box().copy_element->FirstChild(), nullptr);
  EXPECT_EQ(box().copy_origin[0], 3);
  EXPECT_EQ(box().copy_origin[1], 14);
  box().select_item_at(0, 0);
  pl().history.clear();
  const std::string now = grid_text();
  EXPECT_TRUE(box().paste_selection());
  EXPECT_EQ(grid_text(), now);
  EXPECT_TRUE(pl().history.empty());

  // Without an edited cell there is nowhere to paste.
  box().show_item_properties(zvr_wptr<zvr_playlistitem>());
  EXPECT_FALSE(box().paste_selection());
}

TEST_F(PlaylistClipboard, CuttingEmptiesTheCellsAfterSavingThem) {
  TiXmlElement buffer("temp_xml_for_copy_paste");
  buffer.InsertEndChild(TiXmlElement("left over"));
  zvr_playlistcontainer::copy_items_to_xml(buffer, {box().get_item(2, 5)}, true);
  const TiXmlElement* saved = buffer.FirstChildElement();
  ASSERT_NE(saved, nullptr);
  EXPECT_STREQ(saved->Value(), "PlaylistItem");
  EXPECT_STREQ(saved->Attribute("DMXChannel"), "9");
  EXPECT_EQ(saved->NextSiblingElement(), nullptr);
  EXPECT_EQ(at(2, 5).Type, playlistitem_empty);
  EXPECT_EQ(at(2, 5).IOCommand, "");
  // An empty slot in the cells is the weak pointer's error.
  EXPECT_THROW(zvr_playlistcontainer::copy_items_to_xml(buffer, {zvr_wptr<zvr_playlistitem>()}, false),
               std::runtime_error);
}

}  // namespace
