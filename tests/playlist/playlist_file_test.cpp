// The playlist file: saved, loaded and saved again the same; the layout it
// writes; replace and insert modes and the older layout as a table of
// fixture files; damaged files refused with a note and nothing changed;
// saving through a temporary file.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "controls/spline_control.h"
#include "controls/text_buttons.h"
#include "log_capture.h"
#include "playlist_file_test_support.h"
#include "test_environment.h"

using namespace zvr_pftest;

namespace {

// Reads the file as raw bytes, with no newline translation, so two saves can be compared exactly.
// A file that cannot be opened gives an empty string, not an error, and two missing files would
// compare equal. Callers therefore assert that the save succeeded before they read.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder of its own per test, so that each sees only its files.
std::string scratch_folder(const std::string& name) {
  // The result of mkdir is ignored, so a folder that already exists is used again with whatever it
  // holds. Tests that count the files need a name no other test uses.
  const std::string dir = zvr_test::scratch_directory() + "/" + name;
  ::mkdir(dir.c_str(), 0755);
  return dir;
}

// Skips names that start with a dot, which drops "." and ".." but would also hide a dot file left
// behind. The order is the one readdir gives, unsorted, so compare either the count or a list of
// one name. A folder that cannot be opened gives an empty list.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

// Adds the cell filler for the round trip to the 3 x 4 playlist of the base fixture. The case
// tables below name this class in their check functions, which reach the grid through the public
// helpers of the base.
class PlaylistFile : public playlist_test {
 protected:
  // Settings away from a new cell's, different in every cell.
  static void fill(zvr_playlistitem& cell, int32_t type) {
    // The type goes first because set_type creates the curve of a timeline cell, which the last
    // step here fills. It may also set other fields, such as the preload index of a trigger cell,
    // so the test's own values have to come after it.
    cell.set_type(type);
    cell.StartDelay = 100 + type;
    cell.FadeInTime = 200 + type;
    cell.DMXChannel = type;
    cell.IOCommand = wxString::Format("command %d", type);
    cell.text = wxString::FromUTF8("Zelle \xc3\xa4 ") + wxString::Format("%d", type);
    cell.CellText = wxString::FromUTF8("\xe6\x97\xa5 ") + wxString::Format("%d", type);
    // Multiples of 0.125 are exact in binary and need at most three decimals, for example 0.375
    // for type 3, so going through text cannot change them by rounding.
    cell.FadeTargetValue = 0.125 * type;
    // Cells without a curve have a null pointer here and are skipped. The three points differ in
    // height, so a reload that fell back to the flat default curve would show in the comparison.
    if (cell.timeline_spline_control)
      cell.timeline_spline_control->set_points({{0.0, 0.2}, {0.4, 0.9}, {1.0, 0.3}}, cell.TimelineCurveType);
  }
};

// Saves a filled playlist, loads that file into a new playlist, saves again and compares the two
// files. Anything the loader drops or the writer changes on the second pass shows up as a
// difference in the text.
TEST_F(PlaylistFile, EveryCellTypeSavedLoadedAndSavedAgainGivesTheSameBytesUnderAnyLocale) {
  // Texts must stay UTF-8 even where the C library would convert to ASCII.
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  // The old locale's name was copied into a string first, because this call may overwrite the
  // buffer that setlocale returned.
  std::setlocale(LC_ALL, "C");
  box().resize(4, 4);  // 16 cells: types 0..12 and three more empty ones
  // Cells fill column by column: type 7 lands at column 1, cue 3, and type 12 at column 3, cue 0,
  // where it is looked up again after the reload.
  for (int32_t type = 0; type <= 12; ++type) fill(at(type / 4, type % 4), type);
  // Width index 0 belongs to the row comments, so index 1 is the first grid column. Its value must
  // appear in the file as ColWidth 11.5.
  box().sync_column_widths(1, 11.5);
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows, and "e" is one. Written together, the last escape would run on into the letter.
  box().row_comments[2]->text = wxString::FromUTF8("Gr\xc3\xbc\xc3\x9f" "e");
  pl().add_container();
  box(1).resize(1, 2);
  // An empty comment has to survive as empty. If the loader put the default row number "2" in its
  // place, the second file would differ.
  box(1).row_comments[1]->text = "";

  const std::string dir = scratch_folder("playlist_round_trip");
  const std::string first = dir + "/1.zvrplaylist";
  const std::string second = dir + "/2.zvrplaylist";
  ASSERT_TRUE(pl().save_file(wxFileName(first)));
  // A new playlist makes sure that what is saved next can only come from the first file. It is
  // built before the old one is destroyed, so some cells exist throughout the exchange.
  playlist = std::make_unique<zvr_playlist>();
  ASSERT_TRUE(pl().load_file(wxString(first), -1, -1));
  ASSERT_TRUE(pl().save_file(wxFileName(second)));
  std::setlocale(LC_ALL, locale.c_str());

  // The curve's pivots are numbered anew by the registry on every load.
  const std::string bytes = read_bytes(first);
  EXPECT_EQ(zvr_ctest::without_ids(read_bytes(second)), zvr_ctest::without_ids(bytes));
  EXPECT_EQ(pl().containers.size(), 2u);
  EXPECT_EQ(shape(1), (std::vector<std::size_t>{2}));
  EXPECT_EQ(at(3, 0).Type, 12);
  EXPECT_EQ(comments()[2], "Gr\xc3\xbc\xc3\x9f" "e");
  // Looks at the file itself: if both saves lost the special characters in the same way, the
  // comparison of the two files would still pass.
  EXPECT_NE(bytes.find("Gr\xc3\xbc\xc3\x9f" "e"), std::string::npos);
  // The root alone: no declaration before it.
  EXPECT_EQ(bytes.rfind("<zorvander_playlist_file ZorvanderPlaylistVersion2=\"3222\">", 0), 0u);
  EXPECT_NE(bytes.find("ColWidth=\"11.5\""), std::string::npos);
  // Only the two files: the temporary ones were renamed into place.
  EXPECT_EQ(names_in(dir).size(), 2u);
}

// Saves two containers straight into an XML tree, without a file, and walks the elements. The
// pointers taken below belong to root and stay valid as long as it does.
TEST_F(PlaylistFile, TheContainerElementHoldsColumnsThenRowComments) {
  box().resize(2, 2);
  box().column_widths.clear();  // no widths: the defaults are written
  // The emptied comment shows that an empty text is still written as an attribute with an empty
  // value, rather than left out.
  box().row_comments[1]->text = "";
  pl().add_container();
  box(1).clear();  // no columns, no comments
  TiXmlElement root("root");
  box().save_xml(&root);
  box(1).save_xml(&root);

  const TiXmlElement* c = root.FirstChildElement("ZorvanderPlaylistContainerVersion2");
  // Stops the test here when the element is missing, since the lines below dereference the
  // pointer.
  ASSERT_NE(c, nullptr);
  std::vector<std::string> order;
  for (const TiXmlElement* e = c->FirstChildElement(); e; e = e->NextSiblingElement()) order.push_back(e->Value());
  EXPECT_EQ(order, (std::vector<std::string>{"PlaylistContainerCol", "PlaylistContainerCol",
                                             "PlaylistContainerRowComment", "PlaylistContainerRowComment"}));
  const TiXmlElement* col = c->FirstChildElement("PlaylistContainerCol");
  // Compared as text, so the default must be written as "9" and not as "9.0".
  EXPECT_STREQ(col->Attribute("ColWidth"), "9");
  int cells = 0;
  for (const TiXmlElement* e = col->FirstChildElement("PlaylistItem"); e; e = e->NextSiblingElement()) ++cells;
  EXPECT_EQ(cells, 2);
  const TiXmlElement* rc = c->FirstChildElement("PlaylistContainerRowComment");
  EXPECT_STREQ(rc->Attribute("RowComment"), "1");
  EXPECT_STREQ(rc->Attribute("RowCommentWidth"), "4.5");
  const TiXmlElement* second = rc->NextSiblingElement();
  EXPECT_STREQ(second->Attribute("RowComment"), "");
  // One width serves the whole comment column, so just the first row comment carries it. Attribute
  // returns null for a name that is absent, unlike the empty string checked above.
  EXPECT_EQ(second->Attribute("RowCommentWidth"), nullptr);
  // The empty container writes an empty element.
  const TiXmlElement* empty = c->NextSiblingElement();
  // The container without columns must still leave its element, or a reload would come back with
  // one container fewer.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->FirstChild(), nullptr);
}

// Each case loads one fixture file into a new playlist and then runs its own check on the grid.
// Column and row give the place for the file's first cell when inserting.
TEST_F(PlaylistFile, ReplaceInsertAndOlderLayoutFilesBuildTheirGrids) {
  struct t_case {
    const char* file;
    int32_t column, row;  // -1: replace
    bool before_grid_20_rows;  // the playlist starts as 3 x 20 with comments "r0".."r19"
    const char* why;
    // An ASSERT inside one of these functions leaves just that function, so the loop below goes on
    // with its next case.
    std::function<void(PlaylistFile&)> check;
  };
  const std::vector<t_case> cases = {
      {"three_columns.zvrplaylist", -1, -1, false, "columns of 5, 8 and 2 cells are padded to 8",
       [](PlaylistFile& t) {
         // All columns grow to the longest one, here 8 cells. The first column's own cells end at
         // cue 4 and the third's at cue 1, so cues 5 and 2 are their first padding cells and must
         // be empty.
         EXPECT_EQ(t.shape(), (std::vector<std::size_t>{8, 8, 8}));
         EXPECT_EQ(t.at(0, 4).IOCommand, "a4");
         EXPECT_EQ(t.at(0, 5).Type, 0);
         EXPECT_EQ(t.at(1, 7).DMXChannel, 8);
         EXPECT_EQ(t.at(2, 2).Type, 0);
         EXPECT_EQ(t.comments(), (std::vector<std::string>{"Intro", "Verse", "Chorus", "4", "5", "6", "7", "8"}));
         // Replacing takes the row comment width from the file as well, at index 0. Index 2 is the
         // second grid column.
         EXPECT_DOUBLE_EQ(t.box().column_width(0), 6.0);
         EXPECT_DOUBLE_EQ(t.box().column_width(2), 8.5);
         EXPECT_EQ(t.pl().file_version, 3222);
       }},
      {"one_column_two_cells.zvrplaylist", 4, 0, false, "inserting past the last column appends empty columns",
       [](PlaylistFile& t) {
         // The grid had columns 0 to 2, so inserting at column 4 appends columns 3 and 4, and
         // column 3 stays empty. Two cells from row 0 fit into the 4 rows, so no rows are added.
         EXPECT_EQ(t.shape(), (std::vector<std::size_t>{4, 4, 4, 4, 4}));
         EXPECT_EQ(t.at(3, 0).Type, 0);
         EXPECT_EQ(t.at(4, 1).IOCommand, "inserted 1");
         EXPECT_EQ(t.at(4, 2).Type, 0);
         EXPECT_DOUBLE_EQ(t.box().column_width(5), 12.0);
         EXPECT_DOUBLE_EQ(t.box().column_width(0), 4.5) << "RowCommentWidth is not taken when inserting";
       }},
      {"one_column_two_cells.zvrplaylist", 0, 10, true, "inserting at row 10 replaces two cells, keeps comments",
       [](PlaylistFile& t) {
         // 10 + 2 = 12 is within the 20 rows, so the grid keeps its size and just cues 10 and 11
         // are exchanged.
         EXPECT_EQ(t.shape(), (std::vector<std::size_t>{20, 20, 20}));
         EXPECT_EQ(t.at(0, 9).IOCommand, "keep 9");
         EXPECT_EQ(t.at(0, 10).IOCommand, "inserted 0");
         EXPECT_EQ(t.at(0, 11).IOCommand, "inserted 1");
         EXPECT_EQ(t.at(0, 12).IOCommand, "keep 12");
         // An inserted cell must carry its place in this grid, not the one it had in the file,
         // where it was the first cell of the first column.
         EXPECT_EQ(t.at(0, 10).column, 0);
         EXPECT_EQ(t.at(0, 10).cue, 10);
         EXPECT_EQ(t.comments()[10], "r10");
         EXPECT_EQ(t.comments()[11], "r11");
       }},
      {"one_column_two_cells.zvrplaylist", 1, 25, true, "rows below the last one get cells and comments",
       [](PlaylistFile& t) {
         // Row 25 plus two cells makes 27 rows, in every column. Rows 20 to 24 fill the gap and
         // get their number counted from 1, so index 22 reads "23". Row 25 takes the file's
         // comment because it had none of its own.
         EXPECT_EQ(t.shape(), (std::vector<std::size_t>{27, 27, 27}));
         EXPECT_EQ(t.at(1, 26).IOCommand, "inserted 1");
         const std::vector<std::string> c = t.comments();
         ASSERT_EQ(c.size(), 27u);
         EXPECT_EQ(c[19], "r19");
         EXPECT_EQ(c[22], "23");
         EXPECT_EQ(c[25], "new 0");
       }},
      {"two_containers.zvrplaylist", 1, 0, false, "a second container is added and inserted into alike",
       [](PlaylistFile& t) {
         // The playlist had one container. The second is made with the default 3 x 4 grid and then
         // receives its cells at the same column and row as the first.
         ASSERT_EQ(t.pl().containers.size(), 2u);
         EXPECT_EQ(t.at(1, 0, 0).IOCommand, "first");
         EXPECT_EQ(t.shape(1), (std::vector<std::size_t>{4, 4, 4}));
         EXPECT_EQ(t.at(1, 0, 1).IOCommand, "second");
         EXPECT_EQ(t.at(0, 0, 1).Type, 0);
       }},
      {"other_element_names.zvrplaylist", -1, -1, false, "any child of a column is a cell",
       [](PlaylistFile& t) {
         // The child that yields an empty cell still takes up its slot, so the cell with channel
         // 12 stays at cue 2 and does not move up.
         EXPECT_EQ(t.shape(), (std::vector<std::size_t>{3}));
         EXPECT_EQ(t.at(0, 1).Type, 0);
         EXPECT_EQ(t.at(0, 2).DMXChannel, 12);
         EXPECT_EQ(t.comments(), (std::vector<std::string>{"1", "2", "3"}));
         EXPECT_DOUBLE_EQ(t.box().column_width(1), 9.0);
       }},
      {"no_containers.zvrplaylist", -1, -1, true, "a root of neither layout keeps the playlist",
       [](PlaylistFile& t) {
         // The load reports success here and leaves the grid alone, although the case asks for
         // replacing.
         EXPECT_EQ(t.shape(), (std::vector<std::size_t>{20, 20, 20}));
         EXPECT_EQ(t.at(0, 9).IOCommand, "keep 9");
       }},
      {"older_layout.zvrplaylist", -1, -1, false, "older cues become trigger, keystone and IO cells",
       [](PlaylistFile& t) {
         // One older cue becomes one row across three columns: the trigger in column 0, the
         // keystone in column 1 and the IO command in column 2. A part that the cue lacks leaves
         // an empty cell.
         EXPECT_EQ(t.shape(), (std::vector<std::size_t>{3, 3, 3}));
         EXPECT_EQ(t.pl().file_version, 0);
         const zvr_playlistitem& first = t.at(0, 0);
         EXPECT_EQ(first.Type, playlistitem_trigger);
         EXPECT_TRUE(first.ClearOnEnd);
         EXPECT_EQ(first.ClipPlayMode, "loop");
         EXPECT_EQ(first.FadeInTime, 500);
         EXPECT_EQ(first.FadeOutTime, 700);
         EXPECT_EQ(first.PreloadIndex, 4);
         EXPECT_EQ(first.ClipTriggerMode, "default");
         EXPECT_EQ(t.at(1, 0).Type, playlistitem_load_keystone);
         EXPECT_EQ(t.at(1, 0).KeystoneFilename, "/show/a.zvrkeystone2");
         EXPECT_EQ(t.at(2, 0).IOCommand, "lights up");
         // Missing numbers are 0, not the value read before them.
         const zvr_playlistitem& second = t.at(0, 1);
         EXPECT_EQ(second.FadeInTime, 300);
         EXPECT_EQ(second.FadeOutTime, 0);
         EXPECT_EQ(second.PreloadIndex, 0);
         EXPECT_EQ(second.ClipTriggerMode, "auto");
         EXPECT_EQ(second.ClipPlayMode, "");
         EXPECT_EQ(t.at(1, 1).Type, 0) << "a keystone file without \"zvrkeystone\" is no keystone cue";
         EXPECT_EQ(t.at(2, 1).Type, 0);
         EXPECT_EQ(t.at(0, 2).ClipTriggerMode, "manual");
         EXPECT_EQ(t.at(0, 2).FadeInTime, 0);
         EXPECT_EQ(t.comments(), (std::vector<std::string>{"Intro", "Verse", ""}));
       }},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.why);
    // Every case starts from a playlist of its own, so no case depends on the one before it.
    playlist = std::make_unique<zvr_playlist>();
    if (c.before_grid_20_rows) {
      box().resize(3, 20);
      for (int q = 0; q < 20; ++q) {
        at(0, q).IOCommand = wxString::Format("keep %d", q);
        box().row_comments[static_cast<std::size_t>(q)]->text = wxString::Format("r%d", q);
      }
    }
    // Stops the test when the load fails, so that a check does not index cells that were never
    // built.
    ASSERT_TRUE(pl().load_file(wxString(fixture(c.file)), c.column, c.row));
    EXPECT_EQ(pl().active_container, 0);
    c.check(*this);
  }
}

// Runs each bad file against the same playlist, which must come through all of them unchanged.
// Column -1 tries replacing, any other column inserting. The huge grid is listed both ways because
// the cell limit has to hold for each.
TEST_F(PlaylistFile, DamagedFilesAreRefusedWithANoteAndChangeNothing) {
  const struct {
    const char* file;
    int32_t column;
    const char* note;
  } cases[] = {
      {"bad_truncated.zvrplaylist", -1, "PL003"},
      {"bad_not_xml.zvrplaylist", -1, "PL003"},
      {"bad_empty.zvrplaylist", -1, "PL003"},
      {"missing.zvrplaylist", -1, "PL003"},
      {"bad_root.zvrplaylist", -1, "no \"zorvander_playlist_file\" element"},
      {"bad_version.zvrplaylist", -1, "ZorvanderPlaylistVersion2 is not a number"},
      {"bad_width_text.zvrplaylist", -1, "ColWidth is not a width: \"wide\""},
      {"bad_width_nan.zvrplaylist", -1, "ColWidth is not a width"},
      {"bad_width_negative.zvrplaylist", -1, "RowCommentWidth is not a width"},
      {"bad_huge_grid.zvrplaylist", -1, "more than 16384 cells"},
      {"bad_huge_grid.zvrplaylist", 2, "more than 16384 cells"},
      {"bad_many_containers.zvrplaylist", -1, "more than 256 containers"},
      {"bad_older_number.zvrplaylist", -1, "\"fadeintime\" of a playlistelement is not a number"},
      {"bad_older_overflow.zvrplaylist", -1, "\"preloadnumber\" of a playlistelement is not a number"},
      {"older_layout.zvrplaylist", 0, "a file of the older layout cannot be inserted"},
  };
  // Marks a cell, a comment and the version, so that a playlist silently reset to its defaults
  // would not pass as unchanged.
  at(1, 2).set_type(playlistitem_send_dmx);
  at(1, 2).DMXChannel = 42;
  box().row_comments[0]->text = "kept";
  pl().file_version = 1234;
  // The address is kept as well as the text, so that a container rebuilt with equal contents also
  // counts as a change.
  const zvr_playlistcontainer* const original = &box();
  const std::string before = grid_text();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A new capture per case keeps a note from an earlier file from satisfying this one.
    zvr_test::log_capture log;
    EXPECT_FALSE(pl().load_file(wxString(fixture(c.file)), c.column, 0));
    EXPECT_TRUE(log.contains(c.note)) << "no note \"" << c.note << "\"";
    EXPECT_TRUE(log.contains(fixture(c.file)));
    ASSERT_EQ(pl().containers.size(), 1u);
    EXPECT_EQ(&box(), original);
    EXPECT_EQ(grid_text(), before);
    EXPECT_EQ(pl().file_version, 1234);
  }
}

TEST_F(PlaylistFile, AnInsertThatFailsOnTheWayChangesNothing) {
  // A grid with a slot whose cell is gone cannot be copied for the way
  // back, so the insert stops before it changes anything.
  at(0, 0).IOCommand = "first";
  // The gap is in column 2 while the insert goes to column 0, so it is the copy of the whole grid
  // that fails and not the insertion itself.
  zvr_playlistcolumn& column = box().columns[2];
  // release() empties the slot without deleting the cell, so this raw pointer is the way to put it
  // back afterwards.
  zvr_playlistitem* cell = column[3].get();
  column[3].release();
  zvr_test::log_capture log;
  EXPECT_FALSE(pl().load_file(wxString(fixture("one_column_two_cells.zvrplaylist")), 0, 0));
  EXPECT_TRUE(log.contains("Null pointer"));
  EXPECT_EQ(at(0, 0).IOCommand, "first");
  EXPECT_EQ(shape(), (std::vector<std::size_t>{4, 4, 4}));
  EXPECT_EQ(pl().file_version, zvr_playlist::initial_file_version);
  // The grid gets its cell back before the playlist is taken down.
  column[3] = zvr_wptr<zvr_playlistitem>(cell);
}

// Covers replacing and inserting. The undo step belongs to the menu command around the load; a
// checkpoint stored here too would make one command take two undos.
TEST_F(PlaylistFile, ALoadStoresNoCheckpointsOfItsOwn) {
  ASSERT_TRUE(pl().load_file(wxString(fixture("three_columns.zvrplaylist")), -1, -1));
  ASSERT_TRUE(pl().load_file(wxString(fixture("one_column_two_cells.zvrplaylist")), 0, 2));
  EXPECT_TRUE(pl().history.empty());
}

TEST_F(PlaylistFile, AFailedSaveLeavesThePreviousFileWhole) {
  const std::string dir = scratch_folder("playlist_failed_save");
  const std::string path = dir + "/kept.zvrplaylist";
  ASSERT_TRUE(pl().save_file(wxFileName(path)));
  // Taken after a good save, as the state that both failures below must leave in place.
  const std::string saved = read_bytes(path);
  {
    // A cell slot without its cell ends the save before anything is written.
    zvr_playlistcolumn& column = box().columns[0];
    zvr_playlistitem* cell = column[1].get();
    column[1].release();
    zvr_test::log_capture log;
    EXPECT_FALSE(pl().save_file(wxFileName(path)));
    EXPECT_TRUE(log.contains("Could not save playlist"));
    // The slot is filled again so that the next failure can come from nothing but the missing
    // folder.
    column[1] = zvr_wptr<zvr_playlistitem>(cell);
  }
  {
    zvr_test::log_capture log;
    EXPECT_FALSE(pl().save_file(wxFileName(dir + "/no_such_folder/x.zvrplaylist")));
    EXPECT_TRUE(log.contains("Could not save playlist"));
  }
  EXPECT_EQ(read_bytes(path), saved);
  // A temporary file left by either failure would appear as a second name. With one name expected,
  // the unsorted listing can be compared directly.
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"kept.zvrplaylist"}));
}

}  // namespace
