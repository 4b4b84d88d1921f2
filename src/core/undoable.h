#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "core/weak_pointer.h"

class zvr_widget;

// Raised while undo or redo restores a snapshot, shared by every history of
// every snapshot type. Main thread only, hence a plain integer.
extern int32_t undo_in_progress;

enum t_lockbehaviour : int32_t {
  respect_lock = 0,  // store nothing while a snapshot is being restored
  ignore_lock = 1,   // store even then (loading and rebuilding code)
};

// Told of every stored checkpoint with its owner; the undo groups install it
// so that the owner joins the group of the present user action.
using t_undo_checkpoint_hook = void (*)(const zvr_wptr<zvr_widget>& owner);
void zvr_set_undo_checkpoint_hook(t_undo_checkpoint_hook hook);

namespace zvr_undo_detail {
// "undo_steps" under "/performance/" (default 25).
uint32_t undo_steps_setting();
void report_checkpoint(const zvr_wptr<zvr_widget>& owner);
void log_redo_beyond_history();

// Keeps undo_in_progress raised for one restore, also when it throws.
class restore_guard {
 public:
  restore_guard() { ++undo_in_progress; }
  ~restore_guard() { --undo_in_progress; }
  restore_guard(const restore_guard&) = delete;
  restore_guard& operator=(const restore_guard&) = delete;
};
}  // namespace zvr_undo_detail

// The undo history an owner class gains by deriving from it: snapshots of T,
// newest at the front, `position` the one matching the present state. Owners
// map the widget's undo and redo onto undo() and redo(). Main thread only.
template <class T>
class zvr_undoable {
 public:
  zvr_undoable() = default;
  zvr_undoable(const zvr_undoable&) = delete;
  zvr_undoable& operator=(const zvr_undoable&) = delete;
  // Destroys the snapshots without telling discard_undo_snapshot.
  virtual ~zvr_undoable() = default;

  virtual T create_undo_snapshot() = 0;
  virtual void restore_undo_snapshot(T snapshot) = 0;
  virtual void discard_undo_snapshot(T snapshot) { (void)snapshot; }
  virtual bool can_undo() { return true; }
  virtual bool can_redo() { return true; }

  // Records the present state; the owner joins the undo group being collected.
  void store_undo_checkpoint(const zvr_wptr<zvr_widget>& owner, t_lockbehaviour lock) {
    if (undo_in_progress >= 1 && lock == respect_lock) return;
    if (position != 0) {
      // A new checkpoint after undo steps drops the steps that could be redone.
      const std::size_t k = std::min(static_cast<std::size_t>(position), history.size());
      for (std::size_t i = 0; i < k; ++i) discard_undo_snapshot(history[i]);
      history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(k));
      position = 0;
    }
    history.push_front(create_undo_snapshot());
    if (history.size() > zvr_undo_detail::undo_steps_setting()) {
      discard_undo_snapshot(history.back());
      history.pop_back();
    }
    zvr_undo_detail::report_checkpoint(owner);
  }

  // The same for the widget this history is part of; nothing when it is none.
  // Throws "No strong pointer yet" for a widget that is not registered. (W
  // only defers the cross-cast until the owner, which knows zvr_widget, uses it.)
  template <class W = zvr_widget>
  void store_undo_checkpoint(t_lockbehaviour lock) {
    W* self = dynamic_cast<W*>(this);
    if (!self) return;
    const zvr_wptr<zvr_widget> owner(self);
    store_undo_checkpoint(owner, lock);
  }

  void undo() {
    if (static_cast<std::size_t>(position) + 1 >= history.size()) return;
    if (!can_undo()) return;
    ++position;
    zvr_undo_detail::restore_guard guard;
    restore_undo_snapshot(history[static_cast<std::size_t>(position)]);
  }

  void redo() {
    if (position <= 0) {
      zvr_undo_detail::log_redo_beyond_history();
      return;
    }
    if (!can_redo()) return;
    --position;
    if (static_cast<std::size_t>(position) < history.size()) {
      zvr_undo_detail::restore_guard guard;
      restore_undo_snapshot(history[static_cast<std::size_t>(position)]);
    }
  }

  std::deque<T> history;  // newest first
  int32_t position = 0;   // index of the snapshot of the present state
};
