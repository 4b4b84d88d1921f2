/*
 * Numbers the cells of an n by n grid in click order and judges whether the result is a solid
 * rectangle. count_ is both the amount of numbered cells and the last number given, so clear()
 * resets it together with the cells. finish() changes nothing and returns at the first rule
 * broken.
 */
#include "ui/dome_projector_layout.h"

#include <wx/translation.h>

void zvr_dome_projector_layout::reset(int projectors) {
  n_ = projectors > 0 ? projectors : 0;
  clear();
  for (int c = 0; c < n_; ++c) number(0, c);
}

void zvr_dome_projector_layout::clear() {
  cells_.assign(static_cast<size_t>(n_) * static_cast<size_t>(n_), 0);
  count_ = 0;
}

// Expects an empty cell inside the grid: nothing is checked here, and overwriting a number would
// leave count_ above the cells really numbered.
void zvr_dome_projector_layout::number(int row, int column) {
  cells_[static_cast<size_t>(row) * static_cast<size_t>(n_) + static_cast<size_t>(column)] = ++count_;
}

void zvr_dome_projector_layout::click(int row, int column) {
  if (row < 0 || column < 0 || row >= n_ || column >= n_) return;
  if (count_ >= n_ || at(row, column) != 0) clear();
  number(row, column);
}

int zvr_dome_projector_layout::at(int row, int column) const {
  if (row < 0 || column < 0 || row >= n_ || column >= n_) return 0;
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(n_) + static_cast<size_t>(column)];
}

zvr_dome_projector_layout::t_verdict zvr_dome_projector_layout::finish() const {
  t_verdict v;
  if (count_ != n_) {
    v.message = wxString::Format("%s%d", wxGetTranslation("Projector count must be: "), n_);
    v.caption = wxGetTranslation("Projectors missing");
    return v;
  }
  if (at(0, 0) == 0) {
    v.message = wxGetTranslation("Projector count must start at top left field ");
    v.caption = wxGetTranslation("Projectors missarangement");
    return v;
  }
  int last_row = 0, last_column = 0;
  for (int c = 0; c < n_; ++c)
    for (int r = 0; r < n_; ++r) {
      if (at(r, c) == 0) continue;
      // A numbered cell needs its left and upper neighbours numbered too. With n = 3, cells (0,
      // 0), (0, 1) and (1, 2) fail because (1, 1) is empty.
      if ((c > 0 && at(r, c - 1) == 0) || (r > 0 && at(r - 1, c) == 0)) {
        v.message = wxGetTranslation("Projector layout has gaps");
        v.caption = wxGetTranslation("Projector layout gaps");
        return v;
      }
      if (r > last_row) last_row = r;
      if (c > last_column) last_column = c;
    }
  // The maps are one rectangle of tiles: a layout that leaves part of its
  // extent empty (an L) would leave a projector out or a hole in the maps.
  for (int r = 0; r <= last_row; ++r)
    for (int c = 0; c <= last_column; ++c)
      if (at(r, c) == 0) {
        // With n = 3, cells (0, 0), (0, 1) and (1, 0) pass the gap test, yet (1, 1) is empty
        // within the 2 x 2 extent.
        v.message = wxString::Format(
            "S082: %s (%d x %d)", wxGetTranslation("Projector layout must fill a rectangle of columns and rows"),
            last_column + 1, last_row + 1);
        v.caption = wxGetTranslation("Projector layout gaps");
        return v;
      }
  v.accepted = true;
  v.columns = last_column + 1;
  v.rows = last_row + 1;
  return v;
}
