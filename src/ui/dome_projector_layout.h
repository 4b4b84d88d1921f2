#pragma once
#include <vector>

#include <wx/string.h>

// The projector layout of the dome projection wizard: an n by n grid whose
// cells are empty or hold a projector number 1..n, numbered by clicks.
// Main thread.
class zvr_dome_projector_layout {
 public:
  // n by n, every cell empty, then row 0 numbered 1..n (the linear layout).
  void reset(int projectors);
  // A click on (row, column): with all n numbered, or on a numbered cell,
  // the grid is cleared first; then the cell takes the next number.
  void click(int row, int column);
  // A double click: cleared, numbering starts over.
  void clear();

  // The number in a cell, 0 when empty; out of the grid 0.
  int at(int row, int column) const;
  int size() const { return n_; }
  int numbered() const { return count_; }

  // The check of Finish. On success columns and rows are the layout's extent;
  // otherwise message and caption say why (the page stays).
  struct t_verdict {
    bool accepted = false;
    int columns = 0;
    int rows = 0;
    wxString message;
    wxString caption;
  };
  t_verdict finish() const;

 private:
  void number(int row, int column);
  int n_ = 0;
  int count_ = 0;
  std::vector<int> cells_;  // row-major, n_ * n_
};
