#pragma once
#include <cstdint>
#include <deque>
#include <map>

#include "core/weak_pointer.h"

class zvr_widget;

// The widgets that stored an undo checkpoint during one user action. Weak
// pointers only: a group never keeps a widget alive. Ordered by address; an
// entry whose widget is gone stays (it tells that the group lost a member),
// and a new widget at a reused address gets an entry of its own.
struct t_undo_group {
  std::multimap<const zvr_widget*, zvr_wptr<zvr_widget>> widgets;
  // 1: undo the surviving widgets when one is gone; 0: discard such a group.
  int32_t apply_to_survivors = 0;
  // Some checkpoint of it was stored outside a zvr_undo_baseline_scope: the
  // action changed the show.
  bool changes = false;

  // No effect when the widget is already a live member.
  void add(const zvr_wptr<zvr_widget>& w);
  bool empty() const { return widgets.empty(); }
  bool lost_a_member() const;
};

using t_undo_group_queue = std::deque<t_undo_group>;  // newest at the back

// Process-wide groups, main thread only.
t_undo_group& current_undo_group();
t_undo_group_queue& undo_groups();
t_undo_group_queue& redo_groups();

// Moves a non-empty current group onto the undo stack; the flag stays.
void close_undo_group();
// How many user actions changed something (groups closed with `changes`) so far.
uint64_t closed_undo_group_count();

// Checkpoints stored while one lives record the state as it stands (a page
// shown, a press that moved nothing), for later steps to come back to: they
// join the group as any other, but make no change of the show of it. Main
// thread, nested freely.
class zvr_undo_baseline_scope {
 public:
  zvr_undo_baseline_scope();
  ~zvr_undo_baseline_scope();
  zvr_undo_baseline_scope(const zvr_undo_baseline_scope&) = delete;
  zvr_undo_baseline_scope& operator=(const zvr_undo_baseline_scope&) = delete;
};

// Moves one group from source to destination, calling op on its widgets in
// address order. Groups that lost a member with flag 0 are dropped and the
// next older one is taken. Errors of a widget end it silently.
void undo_redo_group(t_undo_group_queue& destination, t_undo_group_queue& source,
                     void (zvr_widget::*op)());
// The Undo and Redo commands.
void undo_last_group();
void redo_last_group();

// Loading a show forgets every group, the one being collected too.
void clear_undo_groups();

// Encloses the handling of one user action: closes the group before it, and at
// its end (also when the action throws) sets the group's flag and closes it.
class zvr_undo_group_scope {
 public:
  explicit zvr_undo_group_scope(int32_t apply_to_survivors);
  ~zvr_undo_group_scope();
  zvr_undo_group_scope(const zvr_undo_group_scope&) = delete;
  zvr_undo_group_scope& operator=(const zvr_undo_group_scope&) = delete;

 private:
  int32_t flag;
};
