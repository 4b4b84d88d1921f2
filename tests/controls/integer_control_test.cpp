/*
 * Drives a zvr_intcontrol through child notices, key events and mouse events, and reads the
 * outcome from its value, text and pool_text. A recording_parent collects what the control reports
 * upwards: kind 19 after a step, 18 after a drag. The double click test queues the dialog's answer
 * first, because the modal call runs and returns inside the event that opens it. Pool draws are
 * random, so they are checked over many repeats or with a pool that has one possible result.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <wx/defs.h>

#include "control_test_support.h"
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include "controls/integer_control.h"
#include "controls/integer_control_dialog.h"
#include "controls/integer_field.h"
#include "core/modal_answers.h"
#include "core/time_format.h"

using namespace zvr_ctest;

namespace {

// The range 0 to 10 with the value in the middle lets a test reach both limits in a few steps.
class IntControlTest : public registry_test {
 protected:
  void SetUp() override {
    registry_test::SetUp();
    control = std::make_unique<zvr_intcontrol>(1);
    control->label = control->shown_label = "Layers";
    control->min_value = 0;
    control->max_value = 10;
    control->value = 5;
    control->set_parent(wp(&parent), 8);
    control->update_text(19);
    // Setting up may already have told the parent, so the list is emptied and a test counts only
    // the notices it causes.
    parent.notices.clear();
  }
  void TearDown() override {
    // An answer left in the queue would be taken by a dialog of a later test. The control is
    // destroyed while the registry of the base fixture still stands.
    zvr_modal_answers::clear();
    control.reset();
    registry_test::TearDown();
  }
  void press(int code) {
    zvr_wxkeyevent e = key(2, code);
    control->receive(e);
  }
  recording_parent parent;
  std::unique_ptr<zvr_intcontrol> control;
};

TEST_F(IntControlTest, StepButtonsKeysAndWheel) {
  EXPECT_EQ(control->text, "Layers 5");
  control->child_changed(16, 0, 0, 1);  // "+"
  EXPECT_EQ(control->value, 6);
  control->child_changed(17, 0, 0, 2);  // "-" double click counts as a click
  control->child_changed(17, 0, 0, 0);  // a press does nothing
  EXPECT_EQ(control->value, 5);
  // Left and up both add a step (5 to 7), right and down both take one off (back to 5), and 'q'
  // changes nothing.
  press(WXK_LEFT);
  press(WXK_UP);
  EXPECT_EQ(control->value, 7);
  press(WXK_RIGHT);
  press(WXK_DOWN);
  press('q');
  EXPECT_EQ(control->value, 5);
  wxMouseEvent up = wheel(120);
  control->receive(up);
  EXPECT_EQ(control->value, 6);
  set_reverse_wheel(true);
  control->receive(up);
  EXPECT_EQ(control->value, 5);
  for (int i = 0; i < 20; ++i) control->child_changed(16, 0, 0, 1);
  EXPECT_EQ(control->value, 10) << "clamped";
  for (const t_notice& n : parent.notices) EXPECT_EQ(n.kind, 19);
  EXPECT_EQ(control->get_type_id(), 27);
}

TEST_F(IntControlTest, DisabledShowsDashesAndTellsNobody) {
  control->set_enabled(false);
  // The dashes replace the label as well as the number; only enabling again rebuilds the text and
  // sends the single notice.
  EXPECT_EQ(control->text, "---");
  EXPECT_TRUE(parent.notices.empty());
  control->set_enabled(true);
  EXPECT_EQ(control->text, "Layers 5");
  ASSERT_EQ(parent.notices.size(), 1u);
  EXPECT_EQ(parent.notices[0].kind, 19);
}

TEST_F(IntControlTest, PoolBlocksButtonsButNotKeys) {
  control->pool_text = "5";  // a number: no pool, overwritten by the value
  control->child_changed(16, 0, 0, 1);
  EXPECT_EQ(control->value, 6);
  EXPECT_EQ(control->pool_text, "6");
  control->pool_text = "1,2,3x7";
  control->value = 7;
  control->update_text(19);
  // With an active pool the text is the value and the pool in brackets, and the label is left out.
  EXPECT_EQ(control->text, "7 (1,2,3x7)");
  control->child_changed(16, 0, 0, 1);
  EXPECT_EQ(control->value, 7);
  press(WXK_UP);
  EXPECT_EQ(control->value, 8);
}

TEST_F(IntControlTest, DragMovesAtMostFiftyStepsOverSixHeights) {
  struct row {
    int step;
    int dy;
    int value;
  };
  // Screen height 20: six heights are 120 pixels.
  const row rows[] = {{1, 120, 10}, {1, 60, 10}, {1, -60, 0}, {1, 12, 6}, {5, 30, 5}, {5, 120, 10}};
  // The range holds 10 steps of 1, fewer than fifty, so 120 pixels span all of it: 12 pixels are
  // one step (5 to 6), 60 are five (5 to 10). With step 5 a drag of 30 pixels covers 2.5, less
  // than one step, and the value stays 5.
  for (const row& r : rows) {
    control->pool_text.clear();
    control->step = r.step;
    control->value = 5;
    control->on_mouse(mouse(0, 10, 100, {0, 90, 100, 110}));
    control->on_mouse(mouse(-1, 10, 100 + r.dy, {0, 90, 100, 110}));
    EXPECT_EQ(control->value, r.value) << r.step << " " << r.dy;
    EXPECT_EQ(control->value % r.step, 0);
  }
  // A drag reports kind 18, so a parent can tell it from the 19 of buttons and keys.
  EXPECT_EQ(parent.notices.back().kind, 18);
}

TEST_F(IntControlTest, PoolItemsThatDoNotFitAreSkipped) {
  struct row {
    const char* pool;
    std::set<int> possible;
  };
  const row rows[] = {
      {"", {0}},        {"x3", {0}},    {"3x", {0}},      {"a-4", {0}}, {"2-3-4", {0}},
      {"0x5", {0}},     {"7", {7}},     {"3x9", {9}},     {"2-4", {2, 3, 4}},
      {"5-4", {4, 5}},  // reversed: the bounds are swapped, nothing divides by zero
      {"5-2,x,9", {2, 3, 4, 5, 9}},
      {"1, 2 x 3, 4 - 5", {1, 3, 4, 5}},  // blanks around the numbers are allowed
      {"1,2,3,3x4,2-4,5x7-9", {1, 2, 3, 4, 7, 8, 9}},
  };
  for (const row& r : rows) {
    std::set<int> seen;
    // A pool without one usable item yields 0 instead of failing. In "5-2,x,9" only the "x" is
    // dropped and its neighbours still count.
    for (int i = 0; i < 300; ++i) seen.insert(zvr_intcontrol::random_from_pool(r.pool));
    for (int v : seen) EXPECT_TRUE(r.possible.count(v)) << r.pool << " gave " << v;
    if (r.possible.size() <= 5) {
      // With five equally likely entries, the chance that 300 draws miss a given one is 0.8 to the
      // power 300, practically nil, so the full set can be demanded.
      EXPECT_EQ(seen, r.possible) << r.pool;
    }
  }
}

TEST_F(IntControlTest, PoolEntriesAreEquallyLikely) {
  // "1,2x5": three entries, one of them 1.
  std::map<int, int> counts;
  for (int i = 0; i < 3000; ++i) ++counts[zvr_intcontrol::random_from_pool("1,2x5")];
  // A draw that chose between the two items first would give about 1500 each and fail. The
  // standard deviation here is about 26, so a margin of 150 does not fail by chance.
  EXPECT_NEAR(counts[1], 1000, 150);
  EXPECT_NEAR(counts[5], 2000, 150);
}

TEST_F(IntControlTest, DialogEntriesApply) {
  // The entry is type, text, display format. All three entries of "3x8" are 8, which makes the
  // random draw predictable.
  control->apply_entry({1, "3x8", 0});
  EXPECT_EQ(control->value, 8);
  EXPECT_EQ(control->pool_text, "3x8");
  EXPECT_TRUE(control->pool_active());
  control->apply_entry({0, "4", 0});
  EXPECT_EQ(control->value, 4);
  EXPECT_EQ(control->pool_text, "4");
  EXPECT_FALSE(control->pool_active());

  zvr_intcontrol time(2);
  // Leaves room for 1500 ms, which the limit of 10 used by the fixture would cut off.
  time.max_value = 100000;
  time.apply_entry({0, "1s 500ms", 1});
  EXPECT_EQ(time.value, 1500);
  EXPECT_EQ(time.display_format, 1);
  EXPECT_FALSE(time.pool_active()) << "time mode never has a pool";
}

TEST_F(IntControlTest, DoubleClickOpensTheSettingsDialog) {
  if (!zvr_test::have_display()) GTEST_SKIP() << "dialogs need a display";
  zvr_modal_answers::queue_result(wxID_OK);  // OK on the number as shown
  control->on_mouse(mouse(2));
  // OK on an untouched dialog still counts as an entry: the value stays 5, yet the parent gets a
  // 19. Cancel below sends none.
  EXPECT_EQ(control->value, 5);
  EXPECT_EQ(parent.notices.back().kind, 19);
  parent.notices.clear();
  zvr_modal_answers::queue_result(wxID_CANCEL);
  control->on_mouse(mouse(2));
  EXPECT_EQ(parent.kinds(), (std::vector<int>{2})) << "only the double click itself";
}

TEST_F(IntControlTest, SettingsDialogOffersTheFieldsOfItsMode) {
  if (!zvr_test::have_display()) GTEST_SKIP() << "dialogs need a display";
  struct row {
    bool pool, time;
    const char* pool_copy;  // what the control hands over: its pool while one is active
    bool number_shown, time_shown, pool_shown;
    int type;  // selected, and so the entry's type
    const char* entered;
  };
  const row rows[] = {
      {true, false, "", true, false, true, 0, "1500"},      // no pool yet: "Number"
      {true, false, "1-3,7", true, false, true, 1, "1-3,7"},  // an active pool is selected
      {false, true, "", false, true, false, 0, nullptr},    // time: the time field in the format
      {false, false, "", true, false, false, 0, "1500"},
  };
  for (const row& r : rows) {
    // Arguments after the parent window: pool allowed, time mode, display format, pool, minimum,
    // maximum, value.
    zvr_dialog_intcontrol d(nullptr, r.pool, r.time, 1, r.pool_copy, 0, 100000, 1500);
    EXPECT_EQ(d.GetTitle(), "Integer Settings");
    EXPECT_EQ(d.FindWindow(7000), d.type_choice);
    EXPECT_EQ(d.FindWindow(7003), d.format_choice);
    EXPECT_EQ(d.type_choice->IsShown(), r.pool);
    EXPECT_EQ(d.format_choice->IsShown(), r.time);
    EXPECT_EQ(d.number_field->IsShown(), r.number_shown);
    EXPECT_EQ(d.time_field->IsShown(), r.time_shown);
    EXPECT_EQ(d.pool_field->IsShown(), r.pool_shown);
    EXPECT_EQ(d.type_choice->GetSelection(), r.type) << r.pool_copy;
    // Only the field of the selected type takes input.
    EXPECT_EQ(d.pool_field->IsEnabled(), r.type == 1);
    EXPECT_EQ(d.time_field->IsEnabled(), r.type == 0 && r.time);
    EXPECT_EQ(d.number_field->IsEnabled(), r.type == 0 && !r.time);
    const t_intcontrol_entry e = d.entry();
    EXPECT_EQ(e.type, r.type);
    EXPECT_EQ(e.display_format, 1);
    // A null entered text marks the time row, where the untouched field must hold 1500 ms written
    // in format 1.
    EXPECT_EQ(e.text, r.entered ? wxString(r.entered) : format_time(1500, 1));
  }
}

}  // namespace
