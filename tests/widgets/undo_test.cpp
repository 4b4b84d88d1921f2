#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "core/config.h"
#include "core/singleton.h"
#include "core/undoable.h"
#include "log_capture.h"
#include "test_environment.h"
#include "widgets/undo_group.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

// A widget with an undo history of its one number, as pivots and the
// navigator keep theirs.
class undoable_widget : public zvr_widget, public zvr_undoable<int> {
 public:
  int32_t get_type_id() const override { return 22; }
  int create_undo_snapshot() override { return state; }
  void restore_undo_snapshot(int snapshot) override {
    if (fail_restore) throw std::runtime_error("restore failed");
    state = snapshot;
  }
  void undo() override { zvr_undoable<int>::undo(); }
  void redo() override { zvr_undoable<int>::redo(); }

  // An interactive edit: the change, then its checkpoint.
  void edit(int v) {
    state = v;
    store_undo_checkpoint(respect_lock);
  }

  int state = 0;
  bool fail_restore = false;
};

int stack_empty_warnings(const zvr_test::log_capture& log) {
  int n = 0;
  for (const auto& r : log.records())
    n += r.text == "undo warning: stack empty!" && r.level == static_cast<wxLogLevel>(wxLOG_Debug);
  return n;
}

class UndoGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zvr_test::remove_config_files();
    cfg = Singleton<zvr_config>::request();
    g_widgetregistry = new zvr_widgetregistry;
    forget_groups();
    a = std::make_unique<undoable_widget>();
    b = std::make_unique<undoable_widget>();
    // The widgets' first checkpoints, made between user actions: a group of their own.
    a->edit(0);
    b->edit(0);
  }
  void TearDown() override {
    a.reset();
    b.reset();
    forget_groups();
    delete g_widgetregistry;
    Singleton<zvr_config>::release();
    zvr_test::remove_config_files();
  }
  static void forget_groups() {
    clear_undo_groups();
    current_undo_group().widgets.clear();
    current_undo_group().apply_to_survivors = 0;
  }
  // One user action (a mouse event) that edits both widgets.
  void edit_both(int va, int vb, int32_t flag = 0) {
    zvr_undo_group_scope action(flag);
    a->edit(va);
    b->edit(vb);
  }

  zvr_config* cfg = nullptr;
  std::unique_ptr<undoable_widget> a, b;
};

TEST_F(UndoGroupTest, OneActionIsOneGroupUndoneAndRedoneAcrossBothWidgets) {
  edit_both(1, 2);
  ASSERT_EQ(undo_groups().size(), 2u);  // the first checkpoints, then the action
  EXPECT_EQ(undo_groups().back().widgets.size(), 2u);
  EXPECT_TRUE(current_undo_group().empty());

  undo_last_group();  // Ctrl+Z
  EXPECT_EQ(a->state, 0);
  EXPECT_EQ(b->state, 0);
  EXPECT_EQ(undo_groups().size(), 1u);
  EXPECT_EQ(redo_groups().size(), 1u);

  redo_last_group();  // Ctrl+Shift+Z
  EXPECT_EQ(a->state, 1);
  EXPECT_EQ(b->state, 2);
  EXPECT_EQ(undo_groups().size(), 2u);
  EXPECT_TRUE(redo_groups().empty());
}

TEST_F(UndoGroupTest, EmptyStacksOnlyWarn) {
  zvr_test::log_capture log;
  redo_last_group();
  EXPECT_EQ(stack_empty_warnings(log), 1);
  close_undo_group();
  clear_undo_groups();  // as loading a show does
  undo_last_group();
  EXPECT_EQ(stack_empty_warnings(log), 2);
  EXPECT_EQ(a->state, 0);
  for (const auto& r : log.records())
    if (r.text == "undo warning: stack empty!") {
      EXPECT_EQ(r.function, "undo_redo_group");
    }
}

TEST_F(UndoGroupTest, NewEditAfterUndoEmptiesTheRedoStack) {
  zvr_test::log_capture log;
  edit_both(1, 2);
  undo_last_group();
  ASSERT_EQ(redo_groups().size(), 1u);
  {
    zvr_undo_group_scope action(0);
    a->edit(5);
  }
  EXPECT_TRUE(redo_groups().empty());
  redo_last_group();
  EXPECT_EQ(stack_empty_warnings(log), 1);
  EXPECT_EQ(a->state, 5);
}

TEST_F(UndoGroupTest, ActionWithoutCheckpointsLeavesTheStacks) {
  close_undo_group();
  const std::size_t undo_before = undo_groups().size();
  { zvr_undo_group_scope key_down(0); }
  EXPECT_EQ(undo_groups().size(), undo_before);
  EXPECT_TRUE(redo_groups().empty());
}

// Checkpoints of the state as it stands (a page shown, a press that moved
// nothing) are undo steps but no change of the show; an action with any
// other checkpoint is one.
TEST_F(UndoGroupTest, OnlyActionsWithACheckpointOutsideABaselineCountAsChanges) {
  close_undo_group();
  const uint64_t before = closed_undo_group_count();
  const std::size_t steps = undo_groups().size();
  {
    zvr_undo_group_scope shown(0);
    const zvr_undo_baseline_scope as_it_stands;
    a->edit(a->state);
  }
  EXPECT_EQ(undo_groups().size(), steps + 1) << "the step stays";
  EXPECT_EQ(closed_undo_group_count(), before);
  {
    zvr_undo_group_scope moved(0);
    {
      const zvr_undo_baseline_scope as_it_stands;
      a->edit(a->state);
    }
    b->edit(3);
  }
  EXPECT_EQ(closed_undo_group_count(), before + 1);
  // A show loaded forgets the action being collected, its mark too.
  b->edit(4);
  clear_undo_groups();
  {
    const zvr_undo_baseline_scope as_it_stands;
    a->edit(a->state);
  }
  close_undo_group();
  EXPECT_EQ(closed_undo_group_count(), before + 1);
}

TEST_F(UndoGroupTest, GroupWithADeletedWidget) {
  struct {
    int32_t flag;
    std::size_t undo_after;
    const char* why;
  } cases[] = {
      {0, 1, "discarded: the group before it is undone instead"},
      {1, 2, "applied to the survivor, then redoable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    forget_groups();
    a = std::make_unique<undoable_widget>();
    b = std::make_unique<undoable_widget>();
    a->edit(0);
    b->edit(0);
    { zvr_undo_group_scope first(0); a->edit(1); }
    edit_both(2, 3, c.flag);
    b.reset();
    undo_last_group();
    EXPECT_EQ(a->state, 1);
    EXPECT_EQ(undo_groups().size(), c.undo_after);
    ASSERT_EQ(redo_groups().size(), 1u);
    // With flag 0 the older group went to the redo stack, with flag 1 the newest.
    EXPECT_EQ(redo_groups().back().apply_to_survivors, c.flag);
    b = std::make_unique<undoable_widget>();
  }
}

TEST_F(UndoGroupTest, ScopeClosesItsGroupWhenTheActionThrows) {
  close_undo_group();
  const std::size_t before = undo_groups().size();
  try {
    zvr_undo_group_scope action(1);
    a->edit(4);
    throw std::runtime_error("handler failed");
  } catch (const std::runtime_error&) {
  }
  ASSERT_EQ(undo_groups().size(), before + 1);
  EXPECT_EQ(undo_groups().back().apply_to_survivors, 1);
  EXPECT_EQ(current_undo_group().apply_to_survivors, 1);  // the flag stays
}

TEST_F(UndoGroupTest, FailingUndoEndsTheCommandAndLosesTheGroup) {
  edit_both(1, 2);
  a->fail_restore = true;
  undo_last_group();
  EXPECT_EQ(undo_groups().size(), 1u);
  EXPECT_TRUE(redo_groups().empty());
}

}  // namespace
