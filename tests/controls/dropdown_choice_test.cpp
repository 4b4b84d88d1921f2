#include <gtest/gtest.h>

#include <memory>

#include <wx/arrstr.h>

#include "control_test_support.h"
#include "controls/dropdown_choice.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"

using namespace zvr_ctest;

namespace {

wxArrayString numbered(int n) {
  wxArrayString a;
  for (int i = 0; i < n; ++i) a.Add(wxString::Format("entry %d", i));
  return a;
}

class ChoiceTest : public registry_test {
 protected:
  void press_key(int code) {
    zvr_wxkeyevent e = key(2, code);
    choice.receive(e);
  }
  zvr_choice2 choice;
  recording_parent parent;
};

TEST_F(ChoiceTest, SetValueSelectsByIndexOrScaledIoValue) {
  wxArrayString entries = numbered(300);
  choice.set_elements(&entries);
  choice.set_parent(wp(&parent), 4);
  struct row {
    int divisor;
    float value;
    int selected;
  };
  const row rows[] = {{0, 0.5f, 128}, {1, 0.5f, 64}, {2, 0.5f, 0}, {0, 3.0f, 3}, {1, 3.0f, 3}, {0, 400.0f, 3}};
  for (const row& r : rows) {
    set_media_divisor(r.divisor);
    parent.notices.clear();
    choice.setValue(r.value);
    EXPECT_EQ(choice.selected, r.selected) << r.divisor << " " << r.value;
    ASSERT_EQ(parent.notices.size(), 1u) << "told also when out of range";
    EXPECT_EQ(parent.notices[0].kind, 1);
    EXPECT_EQ(parent.notices[0].value, 0.0f);
  }
  EXPECT_EQ(choice.shown_text.text, "entry 3");
}

TEST_F(ChoiceTest, ScrollBarOnlyWhenThereAreMoreEntriesThanRows) {
  wxArrayString ten = numbered(10);
  choice.set_elements(&ten);
  choice.set_visible_rows(4);
  EXPECT_TRUE(choice.scrollbar_used);
  EXPECT_FLOAT_EQ(choice.scrollbar.thumb_size, 0.4f);
  EXPECT_EQ(choice.rows.size(), 4u);
  choice.set_visible_rows(10);
  EXPECT_FALSE(choice.scrollbar_used);
  EXPECT_EQ(choice.rows.size(), 10u);
}

TEST_F(ChoiceTest, TypingSearchesAndTabCyclesTheMatches) {
  wxArrayString entries;
  for (const char* e : {"Cable", "Scale", "Camera", "Dome"}) entries.Add(e);
  choice.set_elements(&entries);
  choice.set_visible_rows(4);
  choice.selected = 3;
  choice.open_list();
  struct step {
    int code;
    const char* expected;
  };
  const step steps[] = {{'c', "Cable"},   {'a', "Cable"},       {WXK_TAB, "Scale"}, {WXK_TAB, "Camera"},
                        {WXK_TAB, "Cable"}, {WXK_BACK, "Cable"}, {WXK_BACK, "Cable"}};
  for (const step& s : steps) {
    press_key(s.code);
    EXPECT_EQ(entries[choice.selected], s.expected) << s.code;
  }
  EXPECT_TRUE(choice2_typed_text.empty());
  EXPECT_TRUE(choice2_keyboard_mode);

  {
    zvr_choice2 gone;
    gone.set_elements(&entries);
    gone.open_list();
    zvr_wxkeyevent c = key(2, 'c');
    gone.receive(c);
    EXPECT_EQ(choice2_typed_text, "c");
  }
  EXPECT_TRUE(choice2_typed_text.empty()) << "a list destroyed while open takes its typed text along";
}

TEST_F(ChoiceTest, ArrowKeysAndReturn) {
  wxArrayString entries = numbered(3);
  choice.set_elements(&entries);
  choice.set_visible_rows(3);
  choice.set_parent(wp(&parent), 0);
  choice.open_list();
  for (int code : {WXK_DOWN, WXK_LEFT, WXK_DOWN}) press_key(code);
  EXPECT_EQ(choice.selected, 2) << "stops at the last entry";
  for (int code : {WXK_UP, WXK_RIGHT, WXK_UP}) press_key(code);
  EXPECT_EQ(choice.selected, 0);
  EXPECT_TRUE(parent.notices.empty()) << "selecting alone tells nobody";
  press_key(WXK_RETURN);
  EXPECT_FALSE(choice.open);
  ASSERT_EQ(parent.notices.size(), 1u);
  EXPECT_EQ(parent.notices[0].kind, 1);
}

TEST_F(ChoiceTest, OpeningAndClosingWithoutChoosingKeepsTheSelection) {
  wxArrayString entries = numbered(10);
  choice.set_elements(&entries);
  choice.set_visible_rows(4);
  choice.select_index(6);
  choice.on_mouse(mouse(1));
  EXPECT_TRUE(choice.open);
  choice.scroll_offset = 2;  // the list was scrolled meanwhile
  choice.on_mouse(mouse(1));
  EXPECT_FALSE(choice.open);
  EXPECT_EQ(choice.selected, 6);
  EXPECT_EQ(choice.scroll_offset, 6.0f);
  EXPECT_EQ(choice.shown_text.text, "entry 6");

  choice.set_enabled(false);
  choice.on_mouse(mouse(1));
  EXPECT_FALSE(choice.open) << "a disabled choice does not open";
}

TEST_F(ChoiceTest, ClickingARowSelectsAndCloses) {
  wxArrayString entries = numbered(10);
  choice.set_elements(&entries);
  choice.set_visible_rows(4);
  choice.set_parent(wp(&parent), 2);
  choice.select_index(3);
  choice.on_mouse(mouse(1));
  choice.child_changed(42, 0, 0, -2);  // a move over the third row is passed on
  EXPECT_TRUE(choice.open);
  choice.child_changed(42, 0, 0, 1);
  EXPECT_FALSE(choice.open);
  EXPECT_EQ(choice.selected, 5);
  EXPECT_EQ(parent.kinds(), (std::vector<int>{-2, 1}));
  // A press on a widget elsewhere closes an open list; one inside it does not.
  choice.on_mouse(mouse(1));
  choice.list_rect[0] = 0;
  choice.list_rect[1] = 0;
  choice.list_rect[2] = 100;
  choice.list_rect[3] = 80;
  choice.on_mouse(mouse(5, 50, 40));
  EXPECT_TRUE(choice.open);
  choice.on_mouse(mouse(5, 150, 40));
  EXPECT_FALSE(choice.open);
}

TEST_F(ChoiceTest, WheelMovesTowardsTheFirstEntryWhenRotatedUp) {
  // The wheel needs the pointer over the choice; without a window nothing is hovered.
  wxArrayString entries = numbered(3);
  choice.set_elements(&entries);
  choice.select_index(1);
  wxMouseEvent e = wheel(120);
  EXPECT_EQ(choice.receive(e), 0);
  EXPECT_EQ(choice.selected, 1);
  EXPECT_FALSE(choice2_keyboard_mode);
}

TEST_F(ChoiceTest, Choice2ElementRoundTripsAndReadsFractions) {
  wxArrayString entries = numbered(5);
  auto original = std::make_unique<zvr_choice2>();
  original->set_elements(&entries);
  original->select_index(3);
  const std::string first = saved_xml(*original);
  EXPECT_NE(first.find("<Choice2 value=\"3\""), std::string::npos) << first;
  original.reset();
  zvr_choice2 copy;
  copy.set_elements(&entries);
  copy.set_parent(wp(&parent), 0);
  copy.load_xml(parse(first)->RootElement()->FirstChildElement(), 0);
  EXPECT_EQ(copy.selected, 3);
  EXPECT_EQ(saved_xml(copy), first);
  EXPECT_TRUE(parent.notices.empty());

  struct row {
    const char* xml;
    int selected;
  };
  const row rows[] = {{"<Choice2 elements=\"4\" value=\"0.5\"/>", 2},
                      {"<Choice2 value=\"3\"/>", 3},
                      {"<Choice2 value=\"9\"/>", 0}};
  for (const row& r : rows) {
    zvr_choice2 c;
    c.set_elements(&entries);
    c.load_xml(parse(r.xml)->RootElement(), 0);
    EXPECT_EQ(c.selected, r.selected) << r.xml;
  }
}

TEST_F(ChoiceTest, AllChoicesAreKnownAndRefreshed) {
  wxArrayString shared = numbered(2);
  zvr_choice2 other;
  choice.set_elements(&shared);
  other.set_elements(&shared);
  choice.set_visible_rows(3);
  other.set_visible_rows(3);
  EXPECT_EQ(zvr_choice2::all_choices.count(&choice), 1u);
  shared.Add("entry 2");
  for (zvr_choice2* c : zvr_choice2::all_choices) c->refresh_rows();
  EXPECT_EQ(other.rows[2]->text, "entry 2");
  EXPECT_EQ(choice.get_type_id(), 20);
}

class ChoiceDrawTest : public gl_test {};

TEST_F(ChoiceDrawTest, OpenListDrawsOneRowPerEntry) {
  zvr_choice2 choice;
  wxArrayString entries = numbered(3);
  choice.set_elements(&entries);
  choice.set_visible_rows(4);
  choice.on_mouse(mouse(1));
  matrix_translate(0.0f, 5.0f, 0.0f);  // owners place the choice by their transform
  gl_set_color(0.45f, 0.45f, 0.45f, 1.0f);
  choice.draw();
  // The first row is empty (three entries, four rows), so the entries cover the choice and two rows below.
  int drawn = 0;
  for (const zvr_wptr<zvr_textbutton>& row : choice.rows)
    if (!row->text.empty()) ++drawn;
  EXPECT_EQ(drawn, 3);
  EXPECT_GT(choice.list_rect[2] - choice.list_rect[0], 100.0f);
  EXPECT_NEAR(choice.list_rect[3] - choice.list_rect[1], 60.0f, 1.0f) << "three rows of 20 pixels";
}

}  // namespace
