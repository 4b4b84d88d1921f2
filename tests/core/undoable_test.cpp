/*
 * Drives the undo history through a small owner whose whole state is one int, and checks which
 * snapshots are kept, restored and discarded. A change sets the state and stores a checkpoint,
 * which puts a snapshot at the front of the history; undo raises the position towards older
 * entries and redo lowers it. The fixture keeps one settings store alive, because the step limit
 * is set there, and counts reported checkpoints through a global hook. The restore lock
 * undo_in_progress is shared between owners, so it has to be back at 0 after a restore, even one
 * that throws.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/singleton.h"
#include "core/undoable.h"
#include "log_capture.h"
#include "test_environment.h"

namespace {

// An owner whose whole state is one number; it records what the history tells it.
class counter : public zvr_undoable<int> {
 public:
  int create_undo_snapshot() override { return state; }
  // The snapshot is recorded first, so a restore that throws still shows up in the list while the
  // state keeps its old value. The callback also runs before the assignment, so a checkpoint
  // stored from inside it captures the state from before the restore.
  void restore_undo_snapshot(int snapshot) override {
    restored.push_back(snapshot);
    if (during_restore) during_restore();
    if (throw_on_restore) throw std::runtime_error("restore failed");
    state = snapshot;
  }
  void discard_undo_snapshot(int snapshot) override { discarded.push_back(snapshot); }
  bool can_undo() override { return undo_allowed; }

  // A change the owner wants undoable: the new state, then its checkpoint.
  void change_to(int v, t_lockbehaviour lock = respect_lock) {
    // The state has to be set before the checkpoint, because the snapshot is a copy of it.
    // Swapped, the history would hold the previous value.
    state = v;
    store_undo_checkpoint(zvr_wptr<zvr_widget>(), lock);
  }

  int state = 0;
  bool undo_allowed = true;
  bool throw_on_restore = false;
  std::function<void()> during_restore;
  std::vector<int> restored;
  std::vector<int> discarded;
};

// Lives outside the fixture because the hook is a free function; SetUp zeroes it so that counts do
// not carry over between tests.
int checkpoints_reported = 0;
void count_checkpoint(const zvr_wptr<zvr_widget>&) { ++checkpoints_reported; }

class UndoableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removed before the store is requested, so that an undo_steps value left by an earlier run
    // cannot replace the default of 25.
    zvr_test::remove_config_files();
    cfg = Singleton<zvr_config>::request();  // one store for the whole test
    checkpoints_reported = 0;
    zvr_set_undo_checkpoint_hook(&count_checkpoint);
  }
  void TearDown() override {
    zvr_set_undo_checkpoint_hook(nullptr);
    Singleton<zvr_config>::release();
    zvr_test::remove_config_files();
  }
  zvr_config* cfg = nullptr;
};

std::vector<int> snapshots(const counter& c) { return std::vector<int>(c.history.begin(), c.history.end()); }

// Both the text and the level must match: the same text logged at another level counts as 0.
int redo_warnings(const zvr_test::log_capture& log) {
  int n = 0;
  for (const auto& r : log.records())
    n += r.text == "Warning: template <class T> class zvr_undoable::redo() - redo beyond history" &&
         r.level == static_cast<wxLogLevel>(wxLOG_Debug);
  return n;
}

TEST_F(UndoableTest, HistoryKeepsAtMostUndoStepsAndDiscardsTheOldestOnce) {
  counter c;
  for (int i = 1; i <= 25; ++i) c.change_to(i);
  EXPECT_EQ(c.history.size(), 25u);
  EXPECT_TRUE(c.discarded.empty());
  c.change_to(26);
  EXPECT_EQ(c.history.size(), 25u);
  EXPECT_EQ(c.discarded, std::vector<int>{1});
  EXPECT_EQ(c.history.front(), 26);
  EXPECT_EQ(c.history.back(), 2);
  EXPECT_EQ(checkpoints_reported, 26);

  // Lowering the setting trims one snapshot per checkpoint, not all at once.
  cfg->set_int("/performance/", "undo_steps", 20);
  // Adding 27 makes 26 entries and dropping snapshot 2 makes 25 again, so the history stays above
  // the new limit of 20.
  c.change_to(27);
  EXPECT_EQ(c.history.size(), 25u);
  EXPECT_EQ(c.discarded, (std::vector<int>{1, 2}));
}

TEST_F(UndoableTest, ZeroUndoStepsKeepsNothing) {
  zvr_test::log_capture log;
  cfg->set_int("/performance/", "undo_steps", 0);
  counter c;
  c.change_to(1);
  c.change_to(2);
  EXPECT_TRUE(c.history.empty());
  EXPECT_EQ(c.discarded, (std::vector<int>{1, 2}));
  c.undo();
  c.redo();
  EXPECT_TRUE(c.restored.empty());
  EXPECT_EQ(c.state, 2);
  EXPECT_EQ(redo_warnings(log), 1);
}

TEST_F(UndoableTest, NewCheckpointAfterUndoDropsTheRedoSteps) {
  counter c;
  c.change_to(1);
  c.change_to(2);
  c.change_to(3);
  c.undo();
  c.undo();
  EXPECT_EQ(c.position, 2);
  EXPECT_EQ(c.state, 1);
  // The history is 3, 2, 1 with the position on 1. The entries in front of the position go before
  // 7 is added, which leaves 7, 1.
  c.change_to(7);
  EXPECT_EQ(c.discarded, (std::vector<int>{3, 2}));  // newest first
  EXPECT_EQ(snapshots(c), (std::vector<int>{7, 1}));
  EXPECT_EQ(c.position, 0);
}

TEST_F(UndoableTest, UndoAndRedoWalkTheHistoryAndStopAtItsEnds) {
  zvr_test::log_capture log;
  counter c;
  c.change_to(1);
  c.change_to(2);
  c.change_to(3);
  c.undo();
  c.undo();
  c.undo();  // at the oldest snapshot: silently nothing
  EXPECT_EQ(c.restored, (std::vector<int>{2, 1}));
  EXPECT_EQ(c.position, 2);
  c.redo();
  c.redo();
  EXPECT_EQ(c.state, 3);
  EXPECT_EQ(c.position, 0);
  EXPECT_EQ(redo_warnings(log), 0);
  c.redo();
  EXPECT_EQ(c.state, 3);
  // Two undos restore 2 and 1, two redos restore 2 and 3; the undo and the redo past the ends add
  // nothing.
  EXPECT_EQ(c.restored, (std::vector<int>{2, 1, 2, 3}));
  EXPECT_EQ(redo_warnings(log), 1);

  counter empty;
  empty.undo();
  EXPECT_TRUE(empty.restored.empty());
}

TEST_F(UndoableTest, RestoringIgnoresRespectfulCheckpointsButRecordsForcedOnes) {
  counter c, other;
  c.change_to(1);
  c.change_to(2);
  const int reported_before = checkpoints_reported;
  c.during_restore = [&] {
    EXPECT_EQ(undo_in_progress, 1);
    other.change_to(5, respect_lock);  // another widget: ignored as well
  };
  c.undo();
  EXPECT_TRUE(other.history.empty());
  EXPECT_EQ(checkpoints_reported, reported_before);
  EXPECT_EQ(undo_in_progress, 0);

  // A forced checkpoint during a restore is a new checkpoint: the redo step goes.
  c.during_restore = [&] { c.store_undo_checkpoint(zvr_wptr<zvr_widget>(), ignore_lock); };
  // The history becomes 3, 1. The undo moves to 1, then the forced checkpoint drops the old 3 and
  // stores a new one. That makes two reports: one for this change, one from inside the restore.
  c.change_to(3);
  c.undo();  // restores 1 ... and stores the state it had then (3)
  EXPECT_EQ(c.position, 0);
  EXPECT_EQ(checkpoints_reported, reported_before + 2);
  EXPECT_EQ(c.history.front(), 3);
}

TEST_F(UndoableTest, RefusedOrFailingUndoKeepsTheLockBalanced) {
  counter c;
  c.change_to(1);
  c.change_to(2);
  c.undo_allowed = false;
  c.undo();
  EXPECT_EQ(c.position, 0);
  EXPECT_TRUE(c.restored.empty());

  c.undo_allowed = true;
  c.throw_on_restore = true;
  EXPECT_THROW(c.undo(), std::runtime_error);
  EXPECT_EQ(c.position, 1);  // moved although the restore failed
  // If the lock stayed raised after the exception, later checkpoints that respect it would be
  // ignored.
  EXPECT_EQ(undo_in_progress, 0);
  EXPECT_THROW(c.redo(), std::runtime_error);
  EXPECT_EQ(c.position, 0);
  EXPECT_EQ(undo_in_progress, 0);
}

}  // namespace
