// The exclusive receivers: queue order, consumption, errors, permanent
// receivers, changes from inside a walk; and real keys from the X server
// through the canvas's key handlers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/defs.h>

#include "core/undoable.h"
#include "input_test_window.h"
#include "widgets/key_event.h"
#include "widgets/mutual_exclusive_eventreceiver.h"

namespace {

using key_receiver_base = zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>;
using mouse_receiver_base = zvr_mutual_exclusive_eventreceiver<wxMouseEvent>;

// Shared by the key receivers of this file and not cleared between two sends, so a test that sends
// twice either clears it or expects both walks in one list.
std::vector<std::string> calls;  // names of the receivers called, in order

class key_receiver : public key_receiver_base {
 public:
  explicit key_receiver(std::string n, int32_t r = 0) : name(std::move(n)), result(r) {}
  // The call is recorded before the hook and the throw, so a receiver that fails or changes the
  // queue still shows up in calls. The result decides what follows: 0 consumes the event, 1 lets
  // it go on to the next receiver.
  int32_t receive(zvr_wxkeyevent& e) override {
    calls.push_back(name);
    seen.push_back({e.kind, e.GetKeyCode()});
    e.m_keyCode = -1;  // a receiver's own copy: the next one must not see this
    if (during) during();
    if (fail) throw std::runtime_error("receiver failed");
    return result;
  }
  std::string name;
  int32_t result;
  bool fail = false;
  std::function<void()> during;
  std::vector<std::pair<int, int>> seen;  // kind, key code
};

class mouse_receiver : public mouse_receiver_base {
 public:
  int32_t receive(wxMouseEvent& e) override {
    rotations.push_back(e.GetWheelRotation());
    return 0;
  }
  std::vector<int> rotations;
};

// Keeps the toolkit's event type in step with kind: 0 is key down, 1 is key up, 2 is a character.
zvr_wxkeyevent key_event(int code, int32_t kind) {
  wxKeyEvent e(kind == 2 ? wxEVT_CHAR : (kind == 1 ? wxEVT_KEY_UP : wxEVT_KEY_DOWN));
  e.m_keyCode = code;
  return zvr_wxkeyevent(e, kind);
}

void send(int code = 'x', int32_t kind = 0) { key_receiver_base::dispatch(key_event(code, kind)); }

// A copy with the front receiver first. A receiver may stand in it more than once, so tests
// compare the whole list and not just who is in it.
std::vector<key_receiver_base*> queue() {
  const auto& q = key_receiver_base::receiver_queue();
  return {q.begin(), q.end()};
}

// The queue and the permanent set are static and outlive a test. Each test therefore has to
// unregister its receivers or let them be destroyed; the checks in SetUp stop a test that would
// start with leftovers.
class ReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    ASSERT_TRUE(key_receiver_base::receiver_queue().empty());
    ASSERT_TRUE(key_receiver_base::permanent_receiver().empty());
  }
  void TearDown() override { calls.clear(); }
};

TEST_F(ReceiverTest, RegistrationPutsTheNewestRequestAtTheFront) {
  key_receiver a("a"), b("b");
  a.mutual_receiver_register_for_receiving();
  a.mutual_receiver_register_for_receiving();  // twice in a row: one front entry
  EXPECT_EQ(queue(), (std::vector<key_receiver_base*>{&a}));
  b.mutual_receiver_register_for_receiving();
  EXPECT_EQ(queue(), (std::vector<key_receiver_base*>{&b, &a}));
  a.mutual_receiver_register_for_receiving();  // back to the front, the old entry stays
  EXPECT_EQ(queue(), (std::vector<key_receiver_base*>{&a, &b, &a}));
  EXPECT_TRUE(key_receiver_base::is_front_receiver(&a));
  EXPECT_FALSE(key_receiver_base::is_front_receiver(&b));
  // One call removes both entries of a, turning [a, b, a] into [b].
  a.mutual_receiver_unregister();
  EXPECT_EQ(queue(), (std::vector<key_receiver_base*>{&b}));
  b.mutual_receiver_unregister();
  // With an empty queue nobody is at the front, and asking is still allowed.
  EXPECT_FALSE(key_receiver_base::is_front_receiver(&b));
}

TEST_F(ReceiverTest, AZeroResultConsumesTheEvent) {
  key_receiver a("a", 0), b("b", 0);
  // The last to register is at the front, so b goes in first to stand behind a.
  b.mutual_receiver_register_for_receiving();
  a.mutual_receiver_register_for_receiving();
  send();
  EXPECT_EQ(calls, std::vector<std::string>{"a"});
  a.result = 1;
  calls.clear();
  send('q');
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
  // Each receiver got a copy of its own: a's change did not reach b.
  EXPECT_EQ(b.seen.back(), std::make_pair(0, static_cast<int>('q')));
  a.mutual_receiver_unregister();
  b.mutual_receiver_unregister();
}

TEST_F(ReceiverTest, AFailingReceiverIsDroppedAndTheEventStopsThere) {
  // With result 1 a would normally pass the event on; the exception is what keeps b from getting
  // the first one.
  key_receiver a("a", 1), b("b", 0);
  b.mutual_receiver_register_for_receiving();
  a.mutual_receiver_register_for_receiving();
  a.fail = true;
  EXPECT_NO_THROW(send());
  EXPECT_EQ(calls, std::vector<std::string>{"a"});
  EXPECT_EQ(queue(), (std::vector<key_receiver_base*>{&b}));
  // The list still holds "a" from the first event, so the "b" after it is the second event, which
  // now finds b at the front.
  send();
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
  b.mutual_receiver_unregister();
}

TEST_F(ReceiverTest, PermanentReceiversGetEveryEventBeforeTheQueue) {
  // The permanent receiver returns 0 as well, yet front is still called: the result of a permanent
  // receiver does not consume the event.
  key_receiver keyboard("keyboard", 0), front("front", 0);
  keyboard.mutual_receiver_register_for_receiving_permanent();
  keyboard.mutual_receiver_register_for_receiving_permanent();  // a set: once
  send();  // empty queue
  EXPECT_EQ(calls, std::vector<std::string>{"keyboard"});
  front.mutual_receiver_register_for_receiving();
  send();  // the front consumes it; the permanent one came first anyway
  EXPECT_EQ(calls, (std::vector<std::string>{"keyboard", "keyboard", "front"}));
  // Errors of a permanent receiver reach the caller.
  keyboard.fail = true;
  // Unlike a queued receiver's error, which the walk swallows. The throw also ends the dispatch
  // before the queue has its turn.
  EXPECT_THROW(send(), std::runtime_error);
  front.mutual_receiver_unregister();
}

TEST_F(ReceiverTest, DestroyingAReceiverTakesItOutOfEverything) {
  key_receiver keep("keep", 1);
  {
    key_receiver gone("gone", 1);
    gone.mutual_receiver_register_for_receiving();
    keep.mutual_receiver_register_for_receiving();
    gone.mutual_receiver_register_for_receiving();
    gone.mutual_receiver_register_for_receiving_permanent();
    // Two entries of gone and one of keep, since a repeated request is dropped only when the
    // receiver is already at the front.
    EXPECT_EQ(queue().size(), 3u);
  }
  // The destructor has taken out both queue entries and the permanent one; a pointer left behind
  // would be called by the send below.
  EXPECT_EQ(queue(), (std::vector<key_receiver_base*>{&keep}));
  EXPECT_TRUE(key_receiver_base::permanent_receiver().empty());
  send();
  EXPECT_EQ(calls, std::vector<std::string>{"keep"});
  keep.mutual_receiver_unregister();
}

TEST_F(ReceiverTest, AWalkSkipsReceiversThatLeftOrWentDuringIt) {
  // On the heap so that the hook can destroy it while the walk still has it ahead.
  auto doomed = std::make_unique<key_receiver>("doomed", 1);
  key_receiver first("first", 1), left("left", 1), last("last", 1), newcomer("newcomer", 1);
  last.mutual_receiver_register_for_receiving();
  doomed->mutual_receiver_register_for_receiving();
  left.mutual_receiver_register_for_receiving();
  first.mutual_receiver_register_for_receiving();  // [first, left, doomed, last]
  // The first send reaches first, skips left and doomed, and ends at last. The queue is then
  // [first, last], and newcomer goes in front of it.
  first.during = [&] {
    left.mutual_receiver_unregister();
    doomed.reset();
    first.mutual_receiver_register_for_receiving();     // already at the front: no change
    newcomer.mutual_receiver_register_for_receiving();  // not part of this walk
  };
  send();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "last"}));
  EXPECT_EQ(queue(), (std::vector<key_receiver_base*>{&newcomer, &first, &last}));
  // Left in place, the hook would run again in the second send. As newcomer is at the front by
  // then, first and newcomer would both be added once more.
  first.during = nullptr;
  calls.clear();
  send();
  EXPECT_EQ(calls, (std::vector<std::string>{"newcomer", "first", "last"}));
  for (key_receiver* r : {&first, &last, &newcomer}) r->mutual_receiver_unregister();
}

// Each event type instantiates the template with static members of its own, so a wheel event never
// meets the key receiver, although both are registered.
TEST_F(ReceiverTest, TheMouseInstanceHasItsOwnQueue) {
  mouse_receiver wheel;
  key_receiver keys("keys", 0);
  wheel.mutual_receiver_register_for_receiving();
  keys.mutual_receiver_register_for_receiving();
  wxMouseEvent e(wxEVT_MOUSEWHEEL);
  e.m_wheelRotation = -120;
  mouse_receiver_base::dispatch(e);
  EXPECT_EQ(wheel.rotations, std::vector<int>{-120});
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(queue(), (std::vector<key_receiver_base*>{&keys}));
  wheel.mutual_receiver_unregister();
  keys.mutual_receiver_unregister();
}

TEST(KeyEventTest, CopiesKeepTheKindAndTheToolkitFields) {
  wxKeyEvent e(wxEVT_KEY_DOWN);
  e.m_keyCode = WXK_LEFT;
  e.m_controlDown = true;
  // Kind 1 deliberately disagrees with the key down type of the event, which shows that the two
  // are kept separately and neither is derived from the other.
  const zvr_wxkeyevent k(e, 1);
  const zvr_wxkeyevent copy(k);
  EXPECT_EQ(copy.kind, 1);
  EXPECT_EQ(copy.GetKeyCode(), WXK_LEFT);
  EXPECT_TRUE(copy.ControlDown());
  EXPECT_EQ(copy.GetEventType(), wxEVT_KEY_DOWN);
}

TEST(KeyEventTest, LettersAreLoweredForKeyDownAndUpOnly) {
  struct {
    int code;
    int lowered;
  } const cases[] = {{'A', 'a'}, {'Z', 'z'}, {'a', 'a'}, {'@', '@'}, {'[', '['}, {WXK_LEFT, WXK_LEFT}};
  // '@' (64) and '[' (91) are the codes just outside 'A' to 'Z' (65 to 90), so a range that is off
  // by one at either end fails here.
  for (const auto& c : cases) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = c.code;
    zvr_lower_letter_key_code(e);
    EXPECT_EQ(e.GetKeyCode(), c.lowered) << c.code;
  }
}

// ---- real keys through the canvas handlers ----

class RealKeyTest : public ReceiverTest {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    ReceiverTest::SetUp();
    w = std::make_unique<zvr_itest::input_window>();
    ASSERT_TRUE(w->ok());
    // Keys go to the window under the pointer.
    ASSERT_TRUE(w->move_to(100, 100));
  }
  // The receivers are locals of the test body and are gone by now, so the window and its registry
  // outlive them.
  void TearDown() override { w.reset(); }

  // Events of the receiver other than modifier keys.
  static std::vector<std::pair<int, int>> without_modifiers(const key_receiver& r) {
    // The X server sends a modifier as a key of its own, so shift+a also brings a down and an up
    // of Shift, which would get in the way of an exact comparison.
    std::vector<std::pair<int, int>> out;
    for (const auto& s : r.seen)
      if (s.second != WXK_SHIFT && s.second != WXK_CONTROL && s.second != WXK_ALT) out.push_back(s);
    return out;
  }

  std::unique_ptr<zvr_itest::input_window> w;
};

TEST_F(RealKeyTest, ShiftALowersKeyDownAndUpAndTheCharacterKeepsItsCode) {
  key_receiver keyboard("keyboard", 0);
  keyboard.mutual_receiver_register_for_receiving_permanent();
  ASSERT_TRUE(w->key("shift+a"));
  // key() returns after the first key up it sees, while this combination makes two, so the events
  // are waited for separately.
  ASSERT_TRUE(zvr_test::pump_until([&] { return without_modifiers(keyboard).size() >= 3; }));
  EXPECT_EQ(without_modifiers(keyboard),
            (std::vector<std::pair<int, int>>{{0, 'a'}, {2, 'A'}, {1, 'a'}}));
}

TEST_F(RealKeyTest, ArrowsAndDigitsReachTheFrontReceiver) {
  // Both would consume, but slider registers last and is at the front, so behind must see nothing
  // at all.
  key_receiver slider("slider", 0), behind("behind", 0);
  behind.mutual_receiver_register_for_receiving();
  slider.mutual_receiver_register_for_receiving();
  ASSERT_TRUE(w->key("Up"));
  ASSERT_TRUE(w->key("5"));
  ASSERT_TRUE(w->key("KP_7"));
  ASSERT_TRUE(zvr_test::pump_until([&] {
    // Counts key ups (kind 1), one for each of the three keys sent.
    int ups = 0;
    for (const auto& s : slider.seen) ups += s.first == 1;
    return ups >= 3;
  }));
  // Each key comes as key down and key up, and whichever of them (or the
  // character event) carries its code, the front receiver has it.
  auto saw = [&](int kind, int code) {
    for (const auto& s : slider.seen)
      if (s.first == kind && s.second == code) return true;
    return false;
  };
  EXPECT_TRUE(saw(0, WXK_UP));
  EXPECT_TRUE(saw(1, WXK_UP));
  EXPECT_TRUE(saw(0, '5'));
  EXPECT_TRUE(saw(2, '5'));
  // The keypad key is reported as a digit or as Home, depending on Num Lock, so either code will
  // do.
  EXPECT_TRUE(saw(0, WXK_NUMPAD7) || saw(0, WXK_NUMPAD_HOME));
  EXPECT_TRUE(behind.seen.empty());
  slider.mutual_receiver_unregister();
  behind.mutual_receiver_unregister();
}

// A key receiver that is also an undoable widget: every key down it handles
// is one change of its value.
class stepping_widget : public zvr_widget,
                        public key_receiver_base,
                        public zvr_undoable<double> {
 public:
  int32_t get_type_id() const override { return 22; }
  int32_t receive(zvr_wxkeyevent& e) override {
    // Only the key down counts; the key up and any character event of the same press leave the
    // value and the undo stacks alone.
    if (e.kind == 0 && e.GetKeyCode() == WXK_UP) {
      // 0.125 is exact in binary, so the tests can compare values with ==.
      value += 0.125;
      // Stored after the change, so the checkpoint holds the new value. The one before it is what
      // undo goes back to, which is why the test stores one for 0.0 at the start.
      store_undo_checkpoint(respect_lock);
    }
    return 0;
  }
  double create_undo_snapshot() override { return value; }
  void restore_undo_snapshot(double v) override { value = v; }
  // The base has to be named here: a plain undo() would call this override again without end.
  void undo() override { zvr_undoable<double>::undo(); }
  void redo() override { zvr_undoable<double>::redo(); }
};

TEST_F(RealKeyTest, EachKeyDownIsOneUndoGroupAndOtherKeysLeaveTheStacksAlone) {
  stepping_widget a, b;
  a.store_undo_checkpoint(respect_lock);
  b.store_undo_checkpoint(respect_lock);
  // Closes the group with the two starting checkpoints and then clears the stacks, so that the
  // count below starts from zero while both widgets keep 0.0 to return to.
  close_undo_group();
  clear_undo_groups();
  a.mutual_receiver_register_for_receiving_permanent();
  b.mutual_receiver_register_for_receiving_permanent();
  ASSERT_TRUE(w->key("Up"));
  ASSERT_TRUE(zvr_test::pump_until([&] { return a.value > 0.0 && b.value > 0.0; }));
  // Both widgets changed within one key down, whose handler opens a single undo group scope, so
  // there is one group with two widgets. The key up has a scope too, but nothing changes in it and
  // no group is added.
  ASSERT_EQ(undo_groups().size(), 1u);
  EXPECT_EQ(undo_groups().back().widgets.size(), 2u);
  ASSERT_TRUE(w->key("x"));
  EXPECT_EQ(undo_groups().size(), 1u);
  // Reaches undo_last_group through the frame's accelerator table, not through the receivers. One
  // undo takes the whole group back, so a and b both go from 0.125 to 0.0, and the redo below
  // returns both.
  ASSERT_TRUE(w->key("ctrl+z"));
  ASSERT_TRUE(zvr_test::pump_until([&] { return a.value == 0.0; }));
  EXPECT_EQ(b.value, 0.0);
  ASSERT_TRUE(w->key("ctrl+shift+z"));
  ASSERT_TRUE(zvr_test::pump_until([&] { return a.value == 0.125; }));
  EXPECT_EQ(b.value, 0.125);
}

}  // namespace
