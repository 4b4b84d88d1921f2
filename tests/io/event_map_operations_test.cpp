// The map editor's list operations, on plain lists of lines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tinyxml.h>
#include <unistd.h>
#include <vector>

#include <wx/filename.h>

#include "io/event_map_operations.h"

namespace {

// Lines told apart by their receiver "r0", "r1", ...
t_editor_lines numbered(int count) {
  t_editor_lines lines;
  for (int i = 0; i < count; ++i) {
    lines.push_back(std::make_unique<t_eventmap>());
    lines.back()->receiver = wxString::Format("r%d", i);
  }
  return lines;
}

// Joins the row marks into one string, so a whole list order compares in one check. Mid(1) drops
// the leading "r"; a line with the default receiver loses its first character too and reads "no
// receiver]". Marks stay unambiguous only up to ten rows.
std::string order(const t_editor_lines& lines) {
  std::string s;
  for (const auto& l : lines) s += l->receiver.Mid(1).ToStdString();
  return s;
}

// The receiver is overwritten even when none is passed, so such a line has an empty receiver and
// not the default text of a new t_eventmap. Delta, time and script keep their defaults.
std::unique_ptr<t_eventmap> line_of(int32_t keyA, int32_t keyB, int32_t type, const char* receiver = "") {
  auto l = std::make_unique<t_eventmap>();
  l->keyA = keyA;
  l->keyB = keyB;
  l->type = type;
  l->receiver = receiver;
  return l;
}

// The lines are unique_ptrs, which a braced initializer list could not hand over, so the fold
// moves them in one by one, in argument order. An argument is empty afterwards.
template <class... T>
t_editor_lines list_of(T&&... lines) {
  t_editor_lines list;
  (list.push_back(std::move(lines)), ...);
  return list;
}

// The last number of each range matches the shift between shown and stored key that the reindex
// test expects: universe 2 is stored as keyA 1, while channel 10 stays 10.
t_output_address_format dmx_format() {
  t_output_address_format f;
  f.label_a = "Universe Index";
  f.label_b = "First DMX Channel";
  f.a = {1, 4, 1, -1};
  f.b = {1, 512, 1, 0};
  return f;
}

// Binary mode keeps the bytes as written, which the byte for byte comparison needs. A file that
// cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// The returned set is the selection after the move, so the editor can keep the same lines marked.
// If one selected row is at the edge it would have to cross, the whole selection stays, even rows
// with room to move: with {0, 5} and step -1, row 5 stays because of row 0.
TEST(EventMapOperations, MovesSelectedRowsAsABlock) {
  struct t_case {
    int32_t step;
    t_row_set selected;
    const char* order;
    t_row_set after;
    const char* why;
  };
  const t_case cases[] = {
      {-1, {0, 5}, "012345", {0, 5}, "row 0 leads upwards: nothing moves"},
      {+1, {2, 3}, "01423", {3, 4}, "a block of two moves down together"},
      {-1, {2, 3}, "02314", {1, 2}, "and up"},
      {+1, {1, 4}, "01234", {1, 4}, "row 4 leads downwards at the edge: no row moves"},
      {+1, {}, "01234", {}, "no selection"},
  };
  for (const t_case& c : cases) {
    // The length of the expected order also sets the number of rows: "012345" makes six, the
    // others five.
    auto lines = numbered(static_cast<int>(std::string(c.order).size()));
    const t_row_set after = move_selected_lines(lines, c.selected, c.step);
    EXPECT_EQ(order(lines), c.order) << c.why;
    EXPECT_EQ(after, c.after) << c.why;
  }
}

TEST(EventMapOperations, AddsDeletesAndCopiesAroundTheCurrentRow) {
  auto lines = numbered(4);
  // add_line returns the index of the new row. Four rows without a current one give 4; after row 2
  // the new row is 3 and the earlier addition moves on to 5.
  EXPECT_EQ(add_line(lines, io_no_key), 4) << "no current row appends";
  EXPECT_EQ(add_line(lines, 2), 3) << "after the current row";
  EXPECT_EQ(lines[3]->receiver, t_eventmap().receiver);
  EXPECT_EQ(lines[3]->type, io_action_pass);
  EXPECT_EQ(order(lines), "012no receiver]3no receiver]");

  // The indices refer to the list before any deletion: 3 and 5 are the two added rows, so removing
  // 3 must not shift the meaning of 5. Row 99 does not exist and is ignored.
  delete_selected_lines(lines, {3, 5, 99});
  EXPECT_EQ(order(lines), "0123");
  delete_selected_lines(lines, {});
  EXPECT_EQ(lines.size(), 4u);

  // DMX copies move to the next free channel; other devices copy the keys.
  struct t_case {
    int32_t type;
    bool dmx;
    int32_t keyB;
  };
  // The source line is at channel 7. Type 1 takes one channel, so its copy goes to 8; type 11
  // takes 7 and 8, so its copy goes to 9. Without the dmx flag the copy keeps 7.
  for (const t_case& c : {t_case{1, true, 8}, t_case{11, true, 9}, t_case{1, false, 7}}) {
    t_editor_lines two = list_of(line_of(0, 7, c.type, "a"), line_of(0, 20, 1, "b"));
    two[0]->script = "function on_trigger(v) {}";
    // Passed by reference: copy_line moves the current row on to the copy.
    int32_t current = 0;
    ASSERT_TRUE(copy_line(two, current, c.dmx));
    EXPECT_EQ(current, 1);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[1]->keyB, c.keyB) << "type " << c.type << " dmx " << c.dmx;
    EXPECT_EQ(two[1]->receiver, "a");
    EXPECT_EQ(two[1]->script, two[0]->script);
    EXPECT_NE(two[1].get(), two[0].get()) << "a record of its own";
    EXPECT_EQ(two[2]->receiver, "b") << "the copy goes right below";
  }
  // Without a current row there is nothing to copy: the call returns false and the four lines stay
  // as they were.
  int32_t none = io_no_key;
  EXPECT_FALSE(copy_line(lines, none, true));
  EXPECT_EQ(lines.size(), 4u);
}

// Keys are handed out in row order, and each line moves the next one on by its own width. From
// channel 10, types 1, 11, 1 get 10, 11 and 13, because the 16-bit line holds 11 and 12.
TEST(EventMapOperations, ReindexNumbersSixteenBitLinesTwoChannels) {
  struct t_case {
    std::vector<int32_t> types;
    int32_t universe, channel;
    std::vector<int32_t> keyB;
  };
  const t_case cases[] = {
      {{1, 11, 1}, 2, 10, {10, 11, 13}},
      {{11, 11, 1}, 1, 1, {1, 3, 5}},
      {{1, 1}, 4, 512, {512, 513}},  // not wrapped past the universe
  };
  for (const t_case& c : cases) {
    // Row 0 is left out of the selection, which is why case entry i is checked at row i + 1.
    t_editor_lines lines = list_of(line_of(3, 3, 1, "unselected"));
    t_row_set rows;
    for (int32_t t : c.types) {
      // The size before the push is the index the new line is about to get.
      rows.insert(static_cast<int32_t>(lines.size()));
      lines.push_back(line_of(0, 0, t, "x"));
    }
    reindex_lines(lines, rows, dmx_format(), c.universe, c.channel);
    for (std::size_t i = 0; i < c.types.size(); ++i) {
      EXPECT_EQ(lines[i + 1]->keyA, c.universe - 1);
      EXPECT_EQ(lines[i + 1]->keyB, c.keyB[i]);
      EXPECT_EQ(lines[i + 1]->type, c.types[i]) << "every other field stays";
    }
    EXPECT_EQ(lines[0]->keyB, 3) << "unselected rows keep their keys";
  }
}

TEST(EventMapOperations, ReadsSectionsInFileOrderAtAPosition) {
  TiXmlElement section("config0");
  const char* xml[] = {
      R"(<iomapline keyA="1" keyB="2" type="20" delta="0.5" time="300" receiver="/zvr/a"/>)",
      R"(<iomapline keyA="3" keyB="4" type="-5"/>)",
      R"(<other keyA="5" keyB="6" type="3" delta="0.25"/>)",
  };
  for (const char* x : xml) {
    TiXmlDocument doc;
    // Each fragment has a document of its own that ends with the loop pass. InsertEndChild stores
    // a copy, so the section does not point into it.
    doc.Parse(x);
    section.InsertEndChild(*doc.RootElement());
  }
  t_editor_lines lines = numbered(2);
  // The three elements go in before the old row 1, giving r0, the three read lines, r1. The return
  // value is the number of lines read, not the new size.
  EXPECT_EQ(read_map_lines(section, lines, 1), 3);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0]->receiver, "r0");
  EXPECT_EQ(lines[1]->type, 14) << "held within 0..14";
  EXPECT_EQ(lines[1]->receiver, "/zvr/a");
  EXPECT_DOUBLE_EQ(lines[1]->delta, 0.5);
  EXPECT_DOUBLE_EQ(lines[1]->time, 300.0);
  EXPECT_EQ(lines[2]->type, 0);
  EXPECT_EQ(lines[2]->receiver, "") << "no receiver attribute gives an empty one";
  EXPECT_EQ(lines[3]->keyB, 6) << "every element after the first line counts";
  EXPECT_EQ(lines[4]->receiver, "r1");

  EXPECT_EQ(read_map_lines(section, lines, 99), 3) << "a position past the end appends";
  EXPECT_EQ(lines.size(), 8u);
  // Here io_no_key means replace: the eight lines are dropped and only the three just read remain.
  // For add_line the same value means append.
  EXPECT_EQ(read_map_lines(section, lines, io_no_key), 3);
  EXPECT_EQ(lines.size(), 3u);
}

// Takes lines through the commit element and back, then checks that text which cannot be stored
// stops the commit as a whole.
TEST(EventMapOperations, CommitKeepsScriptsOrRefusesThem) {
  t_editor_lines lines = list_of(line_of(1, 2, 3, "/zvr/render/opacity"), line_of(1, 3, 1, "/zvr/b"));
  lines[0]->delta = 0.5;
  lines[0]->time = 200;
  // The umlaut and the quotes test the script's encoding as well as its attribute.
  lines[0]->script = wxString::FromUTF8("function on_trigger(v) { print(\"größer\"); }");
  std::vector<int32_t> bad;
  auto element = build_commit_element(lines, bad);
  ASSERT_TRUE(element);
  EXPECT_TRUE(bad.empty());
  EXPECT_EQ(std::string(element->Value()), "unused_vehicle");
  const TiXmlElement* first = element->FirstChildElement("iomapline");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->NextSiblingElement("iomapline")->Attribute("script"), nullptr)
      << "an empty script writes no attribute";
  t_editor_lines back;
  read_map_lines(*element, back, io_no_key);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]->script, lines[0]->script) << "the script comes back unchanged";
  EXPECT_DOUBLE_EQ(back[0]->delta, 0.5);
  EXPECT_EQ(back[0]->receiver, "/zvr/render/opacity");

  // A lone surrogate has no UTF-8 form: the script would be lost, so the
  // whole commit is refused and the row named.
  lines[1]->script = wxString("x = 1; // ") + wxUniChar(0xD800);
  EXPECT_FALSE(script_text_convertible(lines[1]->script));
  EXPECT_FALSE(build_commit_element(lines, bad));
  // Only the row from this call is listed, and further down only row 0, so bad is filled afresh by
  // each call and not added to.
  EXPECT_EQ(bad, std::vector<int32_t>{1});
  // With the script emptied row 1 is valid again, which leaves the receiver of row 0 as the single
  // reason for the next refusal.
  lines[1]->script.clear();
  lines[0]->receiver += wxUniChar(0xDFFF);
  EXPECT_FALSE(build_commit_element(lines, bad)) << "nor is a receiver dropped";
  EXPECT_EQ(bad, std::vector<int32_t>{0});
}

TEST(EventMapOperations, HtmlExportIsTheTableByteForByteAndEscaped) {
  // The caller supplies the text of the first column. This one shows keyA counted from 1, so the
  // keys 0 and 10 become "1/10", and a line without keys becomes "-/-".
  const t_key_text key_text = [](int32_t a, int32_t b) {
    if (a == io_no_key) return wxString("-/-");
    return wxString::Format("%d/%d", a + 1, b);
  };
  const std::string head =
      "<table border=\"1\" width=\"100%\" style=\"border-collapse: collapse; border: solid;\"><colgroup>"
      "<col width=\"1*\"><col width=\"1*\"><col width=\"1*\"><col width=\"4*\"></colgroup>\n"
      "<tr> <th>Action</th> <th>Receiver</th> <th>Type</th> <th>Comment</th></tr>";
  // The second line has markup in its receiver, which must come out escaped, and type 14, whose
  // type cell is expected to be empty.
  t_editor_lines lines = list_of(line_of(0, 10, 3, "/zvr/render/opacity"),
                                 line_of(io_no_key, io_no_key, 14, "<script>alert(\"x&y\")</script>"),
                                 line_of(1, 1, 12));
  lines[2]->receiver = wxString::FromUTF8("/zvr/\xC3\xA4");
  const std::string expected = head +
                               "<tr>\n<td>1/10</td><td>/zvr/render/opacity</td><td>go to</td><td>  </td></tr>\n"
                               "<tr>\n<td>-/-</td><td>&lt;script&gt;alert(&quot;x&amp;y&quot;)&lt;/script&gt;</td>"
                               "<td></td><td>  </td></tr>\n"
                               "<tr>\n<td>2/1</td><td>/zvr/\xC3\xA4</td><td>trigger a button on press</td>"
                               "<td>  </td></tr>\n"
                               "</table>\n";
  // The process id keeps test runs going on at the same time from writing to one file.
  const std::string path = "/tmp/zvr_event_map_" + std::to_string(getpid()) + ".htm";
  ASSERT_TRUE(write_event_map_html(path, event_map_html(lines, key_text)));
  EXPECT_EQ(read_file(path), expected);
  ASSERT_TRUE(write_event_map_html(path, event_map_html({}, key_text)));
  EXPECT_EQ(read_file(path), head + "</table>\n") << "no lines: the table start, the header and the end";
  wxRemoveFile(path);
  // A folder that does not exist makes the write fail, and the failure has to reach the caller as
  // false.
  EXPECT_FALSE(write_event_map_html("/nonexistent-folder/x.htm", "x"));
}
