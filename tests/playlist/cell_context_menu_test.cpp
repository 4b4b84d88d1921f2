// The cell's context menu: its entries and their order, and what each kind
// of command does to the selection (types, grid edits, clearing, colour,
// text, copy and paste), each as one undo step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "core/modal_answers.h"
#include "playlist/playlist.h"
#include "playlist_container_test_support.h"

using namespace zvr_pctest;

namespace {

// Sends menu commands straight to cells through on_menu_command, without a window, and reads the
// outcome from the cells, the container's selection and the length of the undo history. Commands
// that open a dialog take their answers from zvr_modal_answers, so a test queues these before the
// command. Copy and paste also depend on the pressed widget in the global registry, which the test
// sets by hand.
class CellContextMenu : public container_test {
 protected:
  void SetUp() override {
    // The grid size has to be set before the playlist is built; the tests use cells up to (2, 7).
    set_grid_setting("cols", 3);
    set_grid_setting("cues", 8);
    zvr_modal_answers::clear();
    playlist = std::make_unique<zvr_playlist>();
    c = playlist->containers.at(0).get();
    playlist->history.clear();
  }
  void TearDown() override {
    // The registry is global and may still point at a cell of this test, so its pointers are let
    // go before the playlist is destroyed.
    g_widgetregistry->pressed_widget.release();
    g_widgetregistry->copy_source.release();
    playlist.reset();
    zvr_modal_answers::clear();
  }
  zvr_playlistitem& at(int column, int cue) { return *c->get_item(column, cue); }
  // The cells as a selection, the first of them edited.
  void select(const std::vector<std::pair<int, int>>& cells) {
    // The list must not be empty, and its cells should differ, since the later ones are toggled
    // into the selection.
    c->select_item_at(cells.front().first, cells.front().second);
    for (std::size_t i = 1; i < cells.size(); ++i) c->toggle_selection(c->get_item(cells[i].first, cells[i].second));
  }
  std::size_t steps() const { return playlist->history.size(); }

  std::unique_ptr<zvr_playlist> playlist;
  // Owned by the playlist, so not valid after playlist.reset().
  zvr_playlistcontainer* c = nullptr;
};

std::vector<int> ids_of(const wxMenu& menu) {
  std::vector<int> out;
  // Separators become 0, so one list shows both the order of the commands and where the groups are
  // split.
  for (const wxMenuItem* item : menu.GetMenuItems()) out.push_back(item->IsSeparator() ? 0 : item->GetId());
  return out;
}

TEST_F(CellContextMenu, TheMenuHoldsEveryCommandOnceInItsGroups) {
  const std::unique_ptr<wxMenu> menu = at(0, 0).build_context_menu();
  const std::vector<int> top = ids_of(*menu);
  ASSERT_EQ(top.size(), 18u);
  EXPECT_EQ(std::vector<int>(top.begin(), top.begin() + 11),
            (std::vector<int>{20000, 20001, 20002, 20003, 20010, 20011, 20018, 0, 20019, 20020, 0}));
  EXPECT_EQ(std::vector<int>(top.end() - 2, top.end()), (std::vector<int>{20021, 20022}));
  const struct {
    std::size_t position;
    const char* label;
    std::vector<int> ids;
  } submenus[] = {
      {11, "IO Command", {20004, 20006, 20007, 20005}},
      {12, "Conditions", {20008, 20009}},
      {14, "Change playlist", {20012, 20014, 20013, 20015, 20016, 20017}},
  };
  for (const auto& s : submenus) {
    // Submenus are found by position, then compared by label and by the ids inside them.
    const wxMenuItem* item = menu->FindItemByPosition(s.position);
    ASSERT_TRUE(item->IsSubMenu()) << s.label;
    EXPECT_EQ(item->GetItemLabelText(), s.label);
    EXPECT_EQ(ids_of(*item->GetSubMenu()), s.ids) << s.label;
  }
  EXPECT_EQ(menu->FindItem(20002)->GetHelp(), "Use this to stop and remove all running clips ");
  EXPECT_EQ(menu->FindItem(20019)->GetItemLabel(), "Copy\tCTRL+C");
  EXPECT_EQ(menu->FindItem(20010)->GetHelp(), "");
}

TEST_F(CellContextMenu, ATypeCommandRetypesTheSelectionOrOnlyTheUnselectedCellItWasOpenedOn) {
  select({{0, 1}, {1, 1}, {2, 5}});
  // Three cells change below, but the history may grow by one step only.
  const std::size_t before = steps();
  at(1, 1).on_menu_command(zvr_playlistitem::menu_dmx);
  for (auto p : {std::pair{0, 1}, {1, 1}, {2, 5}}) EXPECT_EQ(at(p.first, p.second).Type, playlistitem_send_dmx);
  EXPECT_EQ(c->selection.size(), 3u);
  EXPECT_EQ(steps(), before + 1);

  // Opened on a cell outside the selection: that cell alone (there is no
  // window here, so the menu itself does not show).
  at(2, 7).show_context_menu();
  at(2, 7).on_menu_command(zvr_playlistitem::menu_fade);
  EXPECT_EQ(at(2, 7).Type, playlistitem_fade);
  EXPECT_EQ(at(0, 1).Type, playlistitem_send_dmx);
  EXPECT_EQ(c->edited_cell.get(), &at(2, 7));

  // A timeline keeps its curve under the cell.
  at(2, 7).on_menu_command(zvr_playlistitem::menu_timeline);
  ASSERT_EQ(at(2, 7).Type, playlistitem_timeline);
  EXPECT_TRUE(at(2, 7).timeline_spline_control);
}

TEST_F(CellContextMenu, TheGridEntriesEditAtTheCellsPlace) {
  // Inserting a single cell makes the whole grid one cue longer, 8 to 9, while removing one keeps
  // 8 cues.
  const struct {
    int32_t id;
    int columns, cues;
    bool column_one_shifted;
    const char* why;
  } entries[] = {
      {zvr_playlistitem::menu_insert_cell, 3, 9, true, "a cell before (1, 4)"},
      {zvr_playlistitem::menu_remove_cell, 3, 8, true, "column 1 pulled up"},
      {zvr_playlistitem::menu_insert_cue, 3, 9, false, "a row before 4"},
      {zvr_playlistitem::menu_remove_cue, 3, 7, false, "row 4 gone"},
      {zvr_playlistitem::menu_insert_column, 4, 8, false, "a column before 1"},
      {zvr_playlistitem::menu_remove_column, 2, 8, false, "column 1 gone"},
  };
  for (const auto& e : entries) {
    // The entry before may have left another size, such as 4 columns, so each starts again from 3
    // by 8.
    c->resize(3, 8);
    zvr_playlistitem& marked = at(1, 5);
    marked.CellText = "marked";
    at(1, 4).on_menu_command(e.id);
    EXPECT_EQ(c->column_count(), e.columns) << e.why;
    EXPECT_EQ(c->cue_count(), e.cues) << e.why;
    if (e.column_one_shifted) {
      EXPECT_NE(c->get_item(1, 5)->CellText, "marked") << e.why;
    }
  }
}

TEST_F(CellContextMenu, ColourTextAndClearReachEverySelectedCell) {
  const std::vector<std::pair<int, int>> four{{0, 0}, {0, 1}, {1, 0}, {2, 3}};
  select(four);
  // Red is in the high byte: 0x33, 0x66 and 0x99 are 51, 102 and 153, which over 255 give 0.2, 0.4
  // and 0.6. Alpha is not part of the number and is expected to be 1.
  zvr_modal_answers::queue_result(0x336699);
  at(0, 1).on_menu_command(zvr_playlistitem::menu_color);
  for (auto p : four) {
    const t_color4f& k = at(p.first, p.second).CellColor;
    EXPECT_NEAR(k.r, 0x33 / 255.0f, 1e-6);
    EXPECT_NEAR(k.g, 0x66 / 255.0f, 1e-6);
    EXPECT_NEAR(k.b, 0x99 / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(k.a, 1.0f);
  }
  EXPECT_FLOAT_EQ(at(1, 1).CellColor.r, 0.45f) << "unselected cells keep theirs";

  // The text dialog takes two answers, the button and then the text; the cancel further down
  // queues the button alone.
  zvr_modal_answers::queue_result(wxID_OK);
  zvr_modal_answers::queue_file("Opening");
  at(0, 1).on_menu_command(zvr_playlistitem::menu_change_text);
  for (auto p : four) EXPECT_EQ(at(p.first, p.second).CellText, "Opening");

  // A cancel changes nothing and still stores a step.
  const std::size_t before = steps();
  zvr_modal_answers::queue_result(wxID_CANCEL);
  at(0, 1).on_menu_command(zvr_playlistitem::menu_change_text);
  EXPECT_EQ(at(2, 3).CellText, "Opening");
  EXPECT_EQ(steps(), before + 1);

  at(2, 3).on_menu_command(zvr_playlistitem::menu_clear);
  for (auto p : four) EXPECT_EQ(at(p.first, p.second).CellText, "");
  // One step from the cancelled text change and one from clearing all four cells.
  EXPECT_EQ(steps(), before + 2);
}

TEST_F(CellContextMenu, PasteNeedsAnotherCellPressedAndPutsTheBlockThere) {
  select({{1, 3}, {2, 5}});
  at(1, 3).CellText = "a";
  at(2, 5).CellText = "b";
  // The command reads which cell was pressed from the registry, so the test sets it as a click
  // would.
  g_widgetregistry->pressed_widget = zvr_wptr<zvr_widget>(&at(1, 3));
  at(1, 3).on_menu_command(zvr_playlistitem::menu_copy);
  at(1, 3).on_menu_command(zvr_playlistitem::menu_paste);
  EXPECT_EQ(at(0, 0).CellText, "") << "the copy source itself pastes nothing";

  c->select_item_at(0, 0);
  g_widgetregistry->pressed_widget = zvr_wptr<zvr_widget>(&at(0, 0));
  at(0, 0).on_menu_command(zvr_playlistitem::menu_paste);
  // The first copied cell lands on (0, 0) and the other keeps its distance: (2, 5) - (1, 3) = (1,
  // 2).
  EXPECT_EQ(at(0, 0).CellText, "a");
  EXPECT_EQ(at(1, 2).CellText, "b");
}

}  // namespace
