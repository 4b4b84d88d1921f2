// "Print Playlist": the HTML of a playlist against a golden file, the
// escaping of what operators type, and the insertion point's ranges.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/modal_answers.h"
#include "playlist/playlist_file_commands.h"
#include "playlist/playlist_print.h"
#include "playlist_file_test_support.h"
#include "test_environment.h"

using namespace zvr_pftest;

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PlaylistPrint : public playlist_test {};

TEST_F(PlaylistPrint, TheGridPrintsAsTheGoldenFileWithEveryTextEscaped) {
  at(0, 0).CellColor = {1.0f, 0.0f, 0.0f, 1.0f};
  at(0, 0).text = "<b>&x";
  at(1, 1).CellColor = {0.5f, 1.0f, 0.0f, 1.0f};
  at(1, 1).text = wxString::FromUTF8("\"Grüße\" 'zwei'");
  box().row_comments[0]->text = "<script>alert(1)</script>";
  // The last cue without a comment: an empty grey cell.
  zvr_editabletextbutton* last = box().row_comments.back().get();
  box().row_comments.pop_back();
  delete last;
  pl().add_container();
  box(1).resize(0, 0);  // no columns: one col entry, no rows

  const fs::path file = fs::path(zvr_test::scratch_directory()) / "print.htm";
  ASSERT_TRUE(write_playlist_print(wxString::FromUTF8(file.string().c_str()), playlist_print_html(pl())));
  EXPECT_EQ(read(file), read(fixture("print_golden.htm")));
}

TEST_F(PlaylistPrint, ColourDigitsTruncate) {
  EXPECT_EQ(html_colour_digits(1, 0, 0), "FF0000");
  EXPECT_EQ(html_colour_digits(0.5f, 0.5f, 0.5f), "7F7F7F");
  EXPECT_EQ(html_colour_digits(0.45f, 0.45f, 0.45f), "727272");
  EXPECT_EQ(html_colour_digits(0, 0, 1.0f / 255.0f), "000001");
}

TEST_F(PlaylistPrint, InsertionRangesEndJustPastTheSmallestContainer) {
  int columns = 0, rows = 0;
  insertion_ranges(pl(), columns, rows);
  EXPECT_EQ(columns, 4);
  EXPECT_EQ(rows, 5);
  pl().add_container();
  box(1).resize(2, 9);
  insertion_ranges(pl(), columns, rows);
  EXPECT_EQ(columns, 3) << "the smaller container's columns";
  EXPECT_EQ(rows, 5) << "the smaller container's cues";
  // A queued answer past the range is held to it, as the spin control would.
  zvr_modal_answers::clear();
  for (const int answer : {static_cast<int>(wxID_OK), 9, 0}) zvr_modal_answers::queue_result(answer);
  int column = 0, row = 0;
  ASSERT_TRUE(ask_insertion_point(column, row, columns, rows));
  EXPECT_EQ(column, 3);
  EXPECT_EQ(row, 1);
  pl().containers.clear();
  insertion_ranges(pl(), columns, rows);
  EXPECT_FALSE(ask_insertion_point(column, row, columns, rows)) << "no container: nothing to ask, nothing changes";
}

}  // namespace
