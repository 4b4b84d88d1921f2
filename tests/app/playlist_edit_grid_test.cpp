// Editing the running program's playlist with the real pointer and keys
// (xdotool): three cells selected with a click and a Shift click and
// dragged two cues down move there, as the saved playlist file shows, and
// with Shift held at the release they are copied; the cell's context menu
// chosen from with the keyboard retypes the cell and edits the grid.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include <wx/filename.h>
#include <wx/utils.h>

#include "controls/control_drawing.h"
#include "core/matrix_stack.h"
#include "core/modal_answers.h"
#include "app/gl_canvas.h"
#include "playlist/playlist.h"
#include "playlist/playlist_item.h"
#include "widgets/widget_registry.h"
#include "playlist_stand.h"
#include "real_playlist_stand.h"
#include "test_environment.h"
#include "widgets/widget_resolver_links.h"

namespace {

using zvr_test::pump_events;

class RealPlaylistEditGrid : public zvr_test::real_playlist_stand_test {
 protected:
  void SetUp() override {
    open_playlist_stand();
    if (IsSkipped() || HasFatalFailure()) return;
    // Every cell a DMX cell whose value names its place.
    for (int j = 0; j < grid().column_count(); ++j)
      for (int q = 0; q < grid().cue_count(); ++q) {
        zvr_playlistitem& cell = at(j, q);
        cell.set_type(playlistitem_send_dmx);
        cell.DMXValue = 10 * j + q;
      }
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());  // drawn, so the pointer finds the cells
    canvas_->SetFocus();
    pump_events(50);
  }
  zvr_playlistitem& at(int column, int cue) { return *grid().get_item(column, cue); }
  bool point_at(const zvr_widget& w) { return move_to(screen_point_of(w, 0.5f, 0.5f)) && frame(); }
  // The key is held as an operator holds it, until the program sees it down.
  bool holding(const char* key, const std::function<bool()>& act) {
    if (!key) return act();
    if (!real({"keydown", key}, [] { return wxGetKeyState(WXK_SHIFT); })) return false;
    const bool ok = act();
    return real({"keyup", key}, [] { return !wxGetKeyState(WXK_SHIFT); }) && ok;
  }
  bool click(const zvr_widget& w, const char* key, const std::function<bool()>& delivered) {
    if (!point_at(w)) return false;
    return holding(key, [&] { return real({"click", "1"}, delivered); });
  }
  // Press on one cell, move over another with frames between, release
  // (with the key held at the release when asked).
  bool drag(const zvr_widget& from, const zvr_widget& to, const char* key, const std::function<bool()>& delivered) {
    if (!point_at(from)) return false;
    if (!real({"mousedown", "1"}, [] { return g_widgetregistry->active_widget.get() != nullptr; })) return false;
    if (!frame() || !move_to(screen_point_of(to, 0.4f, 0.5f)) || !frame()) return false;
    if (!move_to(screen_point_of(to, 0.5f, 0.5f)) || !frame()) return false;
    return holding(key, [&] { return real({"mouseup", "1"}, delivered); });
  }
  // Keys typed into the menu a second after it was asked for: the menu holds
  // the program while it is up, so they come from a process started before.
  bool menu_keys_later(const std::string& xdotool_keys) {
    done_mark_ = zvr_test::scratch_directory() + "/menu_keys_done";
    std::remove(done_mark_.c_str());
    const std::string line = "(sleep 1; xdotool " + xdotool_keys + "; touch '" + done_mark_ + "') >/dev/null 2>&1 &";
    return std::system(line.c_str()) == 0;
  }
  // The keys are all sent (so none reaches a later test's window).
  bool menu_keys_sent() {
    return zvr_test::pump_until([this] { return wxFileName::FileExists(wxString::FromUTF8(done_mark_)); }, 5000);
  }
  // The DMX value of each saved cell of the first container, by (column, cue).
  std::map<std::pair<int, int>, int> saved_cells() {
    std::map<std::pair<int, int>, int> cells;
    const wxString path = wxString::FromUTF8(zvr_test::scratch_directory()) + "/edited.zvrplaylist";
    EXPECT_TRUE(playlist_->save_file(wxFileName(path)));
    TiXmlDocument document;
    if (!document.LoadFile(path.utf8_string().c_str())) {
      ADD_FAILURE() << "the saved playlist does not read back";
      return cells;
    }
    // Columns in order, each with its cells in cue order.
    const TiXmlElement* container = document.RootElement()->FirstChildElement("ZorvanderPlaylistContainerVersion2");
    if (!container) {
      ADD_FAILURE() << "no container in the saved playlist";
      return cells;
    }
    int column = 0;
    for (const TiXmlElement* col = container->FirstChildElement("PlaylistContainerCol"); col;
         col = col->NextSiblingElement("PlaylistContainerCol"), ++column) {
      int cue = 0;
      for (const TiXmlElement* e = col->FirstChildElement("PlaylistItem"); e; e = e->NextSiblingElement("PlaylistItem"), ++cue) {
        int type = 0, value = -1;
        e->QueryIntAttribute("Type", &type);
        e->QueryIntAttribute("DMXValue", &value);
        cells[{column, cue}] = type == playlistitem_send_dmx ? value : -1;
      }
    }
    return cells;
  }

  std::string done_mark_;
};

TEST_F(RealPlaylistEditGrid, ThreeCellsDraggedTwoCuesDownMoveAndWithShiftAreCopied) {
  ASSERT_TRUE(click(at(0, 1), nullptr, [this] { return grid().edited_cell.get() == &at(0, 1); }));
  ASSERT_TRUE(click(at(0, 3), "shift", [this] { return grid().selection.size() == 3u; }));
  ASSERT_TRUE(drag(at(0, 1), at(0, 3), nullptr, [this] { return at(0, 5).DMXValue == 3; }));
  const std::map<std::pair<int, int>, int> moved = saved_cells();
  const int expected[] = {0, -1, -1, 1, 2, 3, 6, 7};
  for (int q = 0; q < 8; ++q) EXPECT_EQ(moved.at({0, q}), expected[q]) << "cue " << q;
  EXPECT_EQ(grid().selection.size(), 3u) << "the moved cells stay selected";
  EXPECT_EQ(grid().edited_cell.get(), &at(0, 3));

  // The moved block one column right, Shift held as it is let go: copied.
  ASSERT_TRUE(drag(at(0, 3), at(1, 3), "shift", [this] { return at(1, 5).DMXValue == 3; }));
  const std::map<std::pair<int, int>, int> copied = saved_cells();
  for (int q = 3; q <= 5; ++q) {
    EXPECT_EQ(copied.at({1, q}), q - 2) << "cue " << q;
    EXPECT_EQ(copied.at({0, q}), q - 2) << "the source stays, cue " << q;
  }
  EXPECT_EQ(copied.at({1, 6}), 16);
}

TEST_F(RealPlaylistEditGrid, TheContextMenuChosenWithTheKeyboardActsOnTheCell) {
  zvr_playlistitem& target = at(1, 2);
  ASSERT_TRUE(point_at(target));
  // Home and End choose alike whichever entry the pointer rests on.
  ASSERT_TRUE(menu_keys_later("key Home key Return"));
  ASSERT_TRUE(real({"click", "3"}, [&] { return target.Type == playlistitem_trigger; }))
      << "the first entry, \"Trigger a preload clip\"";
  ASSERT_TRUE(menu_keys_sent());
  EXPECT_EQ(grid().edited_cell.get(), &target);
  EXPECT_EQ(at(0, 2).Type, playlistitem_send_dmx);

  // "Change playlist" is the third entry from the end; its third is "Insert cue".
  const int cues = grid().cue_count();
  ASSERT_TRUE(point_at(target));
  ASSERT_TRUE(menu_keys_later("key End key Up key Up key Right sleep 0.5 key Down key Down key Return"));
  ASSERT_TRUE(real({"click", "3"}, [&] { return grid().cue_count() == cues + 1; }));
  ASSERT_TRUE(menu_keys_sent());
  EXPECT_EQ(grid().row_comments[2]->text, "2.1");
  EXPECT_EQ(at(1, 3).Type, playlistitem_trigger) << "the retyped cell one row down";
  EXPECT_EQ(at(1, 2).Type, playlistitem_empty);
}

// "Insert cell" outside the first column: that column moves down from the
// cell, the grid gets a row at the bottom and the cell's row continues the
// comment of the row above.
TEST_F(RealPlaylistEditGrid, InsertCellInTheSecondColumnRetitlesTheCellsRow) {
  zvr_playlistitem& target = at(1, 2);
  const int cues = grid().cue_count();
  const std::string above = grid().row_comments[1]->text.utf8_string();
  ASSERT_TRUE(point_at(target));
  // "Change playlist" is the third entry from the end; its first is "Insert cell".
  ASSERT_TRUE(menu_keys_later("key End key Up key Up key Right sleep 0.5 key Return"));
  ASSERT_TRUE(real({"click", "3"}, [&] { return grid().cue_count() == cues + 1; }));
  ASSERT_TRUE(menu_keys_sent());
  EXPECT_EQ(grid().row_comments[2]->text, above + ".1");
  EXPECT_EQ(at(1, 2).Type, playlistitem_empty) << "the new cell";
  EXPECT_EQ(at(1, 3).DMXValue, 12) << "the column moved down from it";
  EXPECT_EQ(at(0, 2).DMXValue, 2) << "the first column stays";
  EXPECT_EQ(grid().row_comments.back()->text, std::to_string(cues + 1));
}

TEST_F(RealPlaylistEditGrid, ARightClickRightAfterAMoveOpensTheMenuOfTheCellItLandsOn) {
  zvr_playlistitem& left = at(0, 2);
  zvr_playlistitem& target = at(1, 2);
  ASSERT_TRUE(point_at(left));  // the last frame saw the pointer here
  const wxPoint p = screen_point_of(target, 0.5f, 0.5f);
  ASSERT_TRUE(menu_keys_later("key Home key Return"));
  const std::string move_and_click = "mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 3";
  const bool retyped = at_once({move_and_click}, [&] { return target.Type == playlistitem_trigger; });
  ASSERT_TRUE(menu_keys_sent());
  EXPECT_TRUE(retyped) << "the first entry of the target's menu, \"Trigger a preload clip\"";
  EXPECT_EQ(left.Type, playlistitem_send_dmx);
}

}  // namespace
