/*
 * Feeds made-up wx key events to the keyboard device and checks the pairs it queues, along with
 * the texts it writes and reads for keys. In a pair, keyA holds the modifiers (1 for Shift, 2 for
 * Control, 3 for both) and keyB the key code. Events go through the same static dispatch to the
 * event receivers, wait in the device's queue, and reach values and map lines with the next frame.
 */
#include <gtest/gtest.h>

#include <memory>

#include "io/io_keyboard.h"
#include "io_test_support.h"

using namespace zvr_iotest;

namespace {

class IoKeyboard : public io_fixture {
 protected:
  // The base fixture comes first because it provides cfg. The stored keyboard map is removed
  // before the device is made, so that no earlier lines are present.
  void SetUp() override {
    io_fixture::SetUp();
    cfg->remove_section("/keyboardmappings/");
    keyboard = std::make_unique<zvr_iokeyboard>();
  }
  void TearDown() override {
    // The device goes while the fixture it was made in still stands.
    keyboard.reset();
    io_fixture::TearDown();
  }
  // kind: 0 down, 1 up, 2 character.
  void key(int32_t code, int32_t kind, bool shift = false, bool control = false) {
    wxKeyEvent e(kind == 1 ? wxEVT_KEY_UP : kind == 2 ? wxEVT_CHAR : wxEVT_KEY_DOWN);
    e.m_keyCode = code;
    e.SetShiftDown(shift);
    e.SetControlDown(control);
    zvr_wxkeyevent event(e, kind);
    zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>::dispatch(event);
  }
  std::size_t queued(int32_t a, int32_t b) const { return keyboard->queued_count(a, b); }
  // Dispatches one frame and gives the pair's value.
  float dispatched(int32_t a, int32_t b) {
    // Each call moves the clock on by 40 ms, so successive frames have rising times.
    frame(frame_ms += 40.0);
    return keyboard->get_value(a, b);
  }

  std::unique_ptr<zvr_iokeyboard> keyboard;
  double frame_ms = 0.0;
};

// Code 330 has no name in the table and is written as the plain character with that code, which
// still parses back to 330.
TEST_F(IoKeyboard, KeyTextsNameKeysAndParseBack) {
  struct {
    int32_t keyA, keyB;
    wxString text;
  } cases[] = {
      {0, 340, "(f1)"},
      {1, 340, "(shift+)(f1)"},
      {3, 97, "(shift+)(ctrl+)a"},
      {2, 341, "(ctrl+)(f2)"},
      {0, 49, "1"},
      {0, 32, "(space)"},
      {0, 392, "(numdivide)"},
      {0, 330, wxString(wxUniChar(330))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.utf8_str().data());
    EXPECT_EQ(keyboard->key_text(c.keyA, c.keyB), c.text);
    int32_t a = 0, b = 0;
    keyboard->parse_key_text(c.text, a, b);
    EXPECT_EQ(a, c.keyA);
    EXPECT_EQ(b, c.keyB);
  }
  // The pair -33/-33 stands for no key and has a text of its own.
  EXPECT_EQ(keyboard->key_text(-33, -33), "--/--");
  // Every modifier state of a few keys survives the round trip.
  for (int32_t a = 0; a <= 3; ++a)
    for (int32_t b : {8, 97, 122, 300, 323, 331, 363, 364}) {
      int32_t ra = -1, rb = -1;
      keyboard->parse_key_text(keyboard->key_text(a, b), ra, rb);
      EXPECT_EQ(ra, a) << b;
      EXPECT_EQ(rb, b) << a;
    }
}

// "(f99)" is in the form of a key name but matches none, so its first character, the bracket with
// code 40, is taken. A modifier alone gives keyA 1 and no key.
TEST_F(IoKeyboard, TextsThatNameNoKeyReadAsTheirFirstCharacter) {
  struct {
    const char* text;
    int32_t keyA, keyB;
  } cases[] = {{"(f99)", 0, 40}, {"a", 0, 97}, {"", 0, 0}, {"(shift+)", 1, 0}, {"abc", 0, 97}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The start values differ from all expected ones, so an output left unwritten fails the row.
    int32_t a = -33, b = -33;
    keyboard->parse_key_text(c.text, a, b);
    EXPECT_EQ(a, c.keyA);
    EXPECT_EQ(b, c.keyB);
  }
}

TEST_F(IoKeyboard, NamedKeysAreTheTableSorted) {
  const wxArrayString names = keyboard->named_keys();
  ASSERT_EQ(names.size(), 98u);
  EXPECT_EQ(names[0], "(add)");
  // The strict comparison rules out duplicates as well as disorder.
  for (std::size_t i = 1; i < names.size(); ++i) EXPECT_LT(names[i - 1], names[i]);
  EXPECT_EQ(keyboard->default_map_name(), "Keyboardmap_DE");
  EXPECT_EQ(keyboard->get_name(), "Keyboard");
}

// Five presses without a release make one event, and so do two releases. What counts is a change
// of the key's state.
TEST_F(IoKeyboard, AHeldKeyPostsOncePerChange) {
  for (int i = 0; i < 5; ++i) key('a', 0);  // auto-repeat presses
  EXPECT_EQ(queued(0, 97), 1u);
  EXPECT_FLOAT_EQ(dispatched(0, 97), 1.0f);
  key('a', 1);
  key('a', 1);
  EXPECT_EQ(queued(0, 97), 1u);
  EXPECT_FLOAT_EQ(dispatched(0, 97), 0.0f);
  key(WXK_F1, 0, true);
  EXPECT_EQ(queued(1, 340), 1u);
}

TEST_F(IoKeyboard, ModifiersAloneCharactersAndKioskModePostNothing) {
  key(WXK_SHIFT, 0, true);
  key(WXK_CONTROL, 0, false, true);
  key('a', 2);
  keyboard->kiosk_mode = true;
  key('b', 0);
  keyboard->kiosk_mode = false;
  frame(40.0);
  EXPECT_TRUE(keyboard->entries().empty());
  // The queues are summed, so a single event on any of the four pairs makes the check fail.
  EXPECT_EQ(queued(1, WXK_SHIFT) + queued(2, WXK_CONTROL) + queued(0, 97) + queued(0, 98), 0u);
}

// The release of a arrives without Shift and so names pair (0, 97), while the press was on (1,
// 97). Both pairs must go to 0, or (1, 97) would stay down and swallow the next Shift+a as a
// repeat.
TEST_F(IoKeyboard, AModifierLetGoBeforeItsKeyDoesNotLeaveTheKeyDown) {
  key('a', 0, true);  // shift+a down
  EXPECT_FLOAT_EQ(dispatched(1, 97), 1.0f);
  key(WXK_SHIFT, 1);  // shift up first
  key('a', 1);        // then a, without shift
  EXPECT_EQ(queued(1, 97), 1u) << "the shifted pair goes up too";
  EXPECT_EQ(queued(0, 97), 1u);
  EXPECT_FLOAT_EQ(dispatched(1, 97), 0.0f);
  key('a', 0, true);  // the next shifted press is a press, not a repeat
  EXPECT_FLOAT_EQ(dispatched(1, 97), 1.0f);
}

TEST_F(IoKeyboard, KeysDriveTheirLines) {
  // A line that passes the value on: key down gives 1 and key up gives 0.
  keyboard->apply_maplines(*map_of({{0, 97, "/zvr/render/level", 1}}));
  key('a', 0);
  frame(40.0);
  EXPECT_FLOAT_EQ(child("level").getValue(), 1.0f);
  key('a', 1);
  frame(80.0);
  EXPECT_FLOAT_EQ(child("level").getValue(), 0.0f);
}

}  // namespace
