#pragma once
#include <set>
#include <stdexcept>
#include <vector>

#include "controls/pivot.h"
#include "core/weak_pointer.h"

// Gives one kind of pivot (T derives from zvr_selectablepivot<T>) a selection
// of its own. Every change rebuilds zvr_pivot::selected_pivots from it, so
// the selected objects of that kind, and only they, are drawn yellow and
// dragged together. Alt makes a selection grow instead of being replaced.
// Main thread only.
template <class T>
class zvr_selectablepivot : public zvr_pivot {
 public:
  zvr_selectablepivot() : zvr_pivot(false) {}
  // Empties the whole selection of the class, so its entries are always live.
  ~zvr_selectablepivot() override { selection().clear(); }

  bool is_selected() const { return selection().count(self()) != 0; }

  // Without Alt an unselected object becomes the only one; a selected one
  // keeps the whole selection (so a drag moves all of it); with Alt it is added.
  void select() {
    const zvr_wptr<T> me = self();
    if (!selection().count(me) && !zvr_pivot::alt_held()) selection().clear();
    selection().insert(me);
    refresh_selection();
  }

  void deselect() {
    selection().erase(self());
    refresh_selection();
  }

  // The selection in address order.
  static std::vector<zvr_wptr<T>> get_selection() {
    return std::vector<zvr_wptr<T>>(selection().begin(), selection().end());
  }

  // Replaces the selection by the list (extends it while Alt is held), then
  // rebuilds zvr_pivot::selected_pivots from it. An empty pointer in the list
  // throws "Null pointer" before anything changes.
  static void set_selection(const std::vector<zvr_wptr<T>>& list) {
    for (const zvr_wptr<T>& p : list)
      if (!p) throw std::runtime_error("Null pointer");
    if (!zvr_pivot::alt_held()) selection().clear();
    for (const zvr_wptr<T>& p : list) selection().insert(p);
    const std::set<zvr_wptr<T>> copy = selection();
    zvr_pivot::selected_pivots.clear();
    for (const zvr_wptr<T>& p : copy) static_cast<zvr_pivot&>(*p).set_selected(true);
  }

  // Rebuilds zvr_pivot::selected_pivots from the unchanged selection.
  static void refresh_selection() {
    const std::vector<zvr_wptr<T>> current = get_selection();
    set_selection(current);
  }

 private:
  zvr_wptr<T> self() const { return zvr_wptr<T>(const_cast<T*>(static_cast<const T*>(this))); }

  // Created on first use and kept until exit; one per T.
  static std::set<zvr_wptr<T>>& selection() {
    static std::set<zvr_wptr<T>> entries;
    return entries;
  }
};
