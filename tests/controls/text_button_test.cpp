#include <gtest/gtest.h>

#include <wx/defs.h>

#include "control_test_support.h"
#include "controls/text_buttons.h"
#include "core/gl_state_cache.h"
#include "core/modal_answers.h"
#include "core/process_state.h"

using namespace zvr_ctest;

namespace {

class TextButtonTest : public registry_test {
 protected:
  void TearDown() override {
    zvr_modal_answers::clear();
    registry_test::TearDown();
  }
};

TEST_F(TextButtonTest, LongLabelsAreShortenedOrScrolled) {
  const wxString forty(40, 'a');
  const wxString alphabet = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  struct row {
    wxString label;
    int budget;
    int32_t scroll_ms;
    wxString shown;
  };
  const row rows[] = {
      {forty, 15, -1, wxString(14, 'a') + ".."},                  // start and ".."
      {"/media/show/clip1.mov", 15, -1, "clip1.mov"},              // the last path part
      {"/media/show/clips/a-very-long-name.mov", 10, -1, "a-very-lo.."},
      {"short", 15, -1, "short"},
      {alphabet, 15, 1200, alphabet.Mid(0, 15)},                   // still for the first second
      {alphabet, 15, 1750, alphabet.Mid(3, 15)},                   // then one step every 250 ms
      {alphabet, 15, 100000, alphabet.Mid(25, 15)},                // and stops at the end
      {"/a/b/c/long-file-name.txt", 10, 2000, "/c/long-fi"},       // scrolling shows the whole path
      {"abc", 1, -1, "a.."},                                       // the budget is at least 2
  };
  for (const row& r : rows)
    EXPECT_EQ(zvr_textbutton::fitted_label(r.label, r.budget, r.scroll_ms), r.shown) << r.label << " " << r.scroll_ms;
}

TEST_F(TextButtonTest, MeasuredLabelsAreCutOnlyWhereTheyDoNotFit) {
  // Ten pixels a character, a dot four: a cut label with its ".." fits too.
  const auto width = [](const wxString& t) {
    double w = 0.0;
    for (const wxUniChar c : t) w += c == '.' ? 4.0 : 10.0;
    return w;
  };
  const wxString alphabet = "abcdefghijklmnopqrstuvwxyz";
  struct row {
    wxString label;
    double room;
    int32_t scroll_ms;
    wxString shown;
  };
  const row rows[] = {
      {"still.png", 90.0, -1, "still.png"},             // fits whole: no cut whatever its length
      {"Item trigger mode", 120.0, -1, "Item trigge.."},  // the longest start that fits with ".."
      {"/media/show/movie.mov", 90.0, -1, "movie.mov"},   // else the last path part when that fits
      {"/media/show/a-long-name.mov", 60.0, -1, "a-lon.."},
      {"Active Track", 5.0, -1, "A.."},                   // never less than one character
      {alphabet, 100.0, 1200, alphabet.Mid(0, 10)},       // scrolling: still for the first second
      {alphabet, 100.0, 1750, alphabet.Mid(3, 10)},       // then a character every 250 ms
      {alphabet, 100.0, 100000, alphabet.Mid(16, 10)},    // and stops with the end in sight
      {"short", 100.0, 5000, "short"},                    // a label that fits never scrolls
  };
  for (const row& r : rows)
    EXPECT_EQ(zvr_textbutton::fitted_label(r.label, r.room, width, r.scroll_ms), r.shown) << r.label << " " << r.room;
}

TEST_F(TextButtonTest, ToggleableTextButtonReportsOnceWithTheNewValue) {
  recording_parent parent;
  zvr_toggleabletextbutton b;
  b.setValue(0.7f);
  b.set_parent(wp(&parent), 6);
  b.on_mouse(mouse(1));
  EXPECT_EQ(b.getValue(), 0.0f);
  ASSERT_EQ(parent.notices.size(), 1u);
  EXPECT_EQ(parent.notices[0].kind, 1);
  EXPECT_EQ(parent.notices[0].value, 0.0f);
  EXPECT_EQ(b.get_type_id(), 11);
  b.on_mouse(mouse(1));
  EXPECT_EQ(b.getValue(), 1.0f);
  const std::string first = saved_xml(b);
  EXPECT_NE(first.find("<Choice value=\"1\""), std::string::npos) << first;
}

TEST_F(TextButtonTest, ForwardingButtonScalesIoValues) {
  struct row {
    int divisor;
    float given;
    float reported;
  };
  const row rows[] = {{0, 0.5f, 128.0f}, {1, 0.5f, 64.0f}, {2, 0.5f, 0.5f}, {0, 3.0f, 3.0f}};
  for (const row& r : rows) {
    set_media_divisor(r.divisor);
    recording_parent parent;
    zvr_internalvalueforwarding_textbutton b;
    b.set_parent(wp(&parent), 1);
    b.setValue(r.given);
    ASSERT_EQ(parent.notices.size(), 1u);
    EXPECT_FLOAT_EQ(parent.notices[0].value, r.reported) << r.divisor << " " << r.given;
    EXPECT_EQ(parent.notices[0].kind, 4);
  }
}

TEST_F(TextButtonTest, OneCharacterButtons) {
  zvr_deletebutton d;
  zvr_addbutton a;
  zvr_subtractbutton s;
  zvr_minimizebutton m;
  EXPECT_EQ(d.text, "x");
  EXPECT_EQ(a.text, "+");
  EXPECT_EQ(s.text, "-");
  EXPECT_EQ(m.text, "_");
  EXPECT_EQ(d.font_size, 36);
  EXPECT_EQ(d.alignment, 1);
}

TEST_F(TextButtonTest, FileNameButtonTakesTheChosenFile) {
  if (!zvr_test::have_display()) GTEST_SKIP() << "dialogs need a display";
  recording_parent parent;
  zvr_filenamebutton b("*.png");
  EXPECT_EQ(b.prompt, "Choose a file of type  *.png");
  b.set_parent(wp(&parent), 2);
  zvr_modal_answers::queue_file("/tmp/picture.png");
  b.on_mouse(mouse(2));
  EXPECT_EQ(b.text, "/tmp/picture.png");
  EXPECT_EQ(parent.kinds(), (std::vector<int>{13, 2}));

  parent.notices.clear();
  zvr_modal_answers::queue_file("");        // cancelled
  zvr_modal_answers::queue_result(wxID_YES);  // "Clear filename?"
  b.on_mouse(mouse(2));
  EXPECT_TRUE(b.text.empty());
  EXPECT_EQ(parent.kinds(), (std::vector<int>{13, 2}));

  parent.notices.clear();
  zvr_modal_answers::queue_file("");  // cancelled on an empty name: no question
  b.on_mouse(mouse(2));
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  EXPECT_EQ(parent.kinds(), (std::vector<int>{2}));
}

TEST_F(TextButtonTest, EditableTextButtonEditsThroughTheDialog) {
  recording_parent parent;
  zvr_editabletextbutton b;
  b.text = "old";
  b.set_parent(wp(&parent), 0);
  zvr_modal_answers::queue_result(wxID_OK);
  zvr_modal_answers::queue_file("new text");
  b.on_mouse(mouse(2));
  EXPECT_EQ(b.text, "new text");
  EXPECT_EQ(parent.kinds(), (std::vector<int>{12, 13})) << "the double click itself is not passed on";
  parent.notices.clear();
  zvr_modal_answers::queue_result(wxID_CANCEL);
  b.on_mouse(mouse(2));
  EXPECT_EQ(b.text, "new text");
  EXPECT_EQ(parent.kinds(), (std::vector<int>{12}));
}

class TextButtonDrawTest : public gl_test {};

TEST_F(TextButtonDrawTest, EmptyTextDrawsOnlyTheBackgroundAndSizesFollowTheScreen) {
  zvr_textbutton b;
  b.set_box(1, 1, 6, 2);
  gl_set_color(0.5f, 0.5f, 0.5f, 1.0f);
  b.draw();
  EXPECT_NEAR(pixel(60, 30)[0], 128, 2);
  EXPECT_FALSE(b.scrolling);

  // 20 pixels square: size 24; 12 pixels square: font size 24 but drawn at 14.
  zvr_deletebutton d;
  // The size follows the screen rectangle of the frame before.
  d.set_box(1, 1, 2, 2);
  d.draw();
  d.draw();
  EXPECT_EQ(d.font_size, 24);
  d.set_box(1, 1, 1.55f, 2);  // 11 pixels wide
  d.draw();
  d.draw();
  EXPECT_EQ(d.font_size, 18);
}

}  // namespace
