#pragma once
#include <cstdint>

#include "controls/pivot.h"

// The grip in a panel's lower right corner: a standalone pivot whose pick box
// of width_px by height_px pixels lies left of its x position, under a 15 by
// 15 pixel picture from the skin. Each drag step is reported to the panel
// (child_changed with kind -1), which resizes itself. It never takes part in undo.
class zvr_panelresizerpivot : public zvr_pivot {
 public:
  zvr_panelresizerpivot();
  ~zvr_panelresizerpivot() override;

  // Events outside the canvas are dropped, whatever their kind.
  void on_mouse(const t_widget_mouse_event& event) override;
  // Leaves the matrix translated by -width_px pixels: the caller saves and restores it.
  void draw() override;
  void undo() override {}
  void redo() override {}

  double width_px = 15.0;
  double height_px = 15.0;
};
