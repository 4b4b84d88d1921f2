#pragma once
#include <cstdint>

#include "controls/panel_resizer_pivot.h"
#include "controls/scrollbar.h"
#include "core/rect4f.h"
#include "core/scissor_state.h"
#include "widgets/widget.h"

// The container of editors and settings areas: a scroll bar at its right
// edge, a resize grip at its lower right corner (within limits), and clipping
// of GL drawing to its interior while the owner draws the content. The panel
// draws no content; owners read the scroll bar and lay out their own.
class zvr_panel : public zvr_widget {
 public:
  zvr_panel();
  ~zvr_panel() override;

  int32_t get_type_id() const override { return 22; }
  void set_x2(float x) override;
  void set_y2(float y) override;
  void set_box(float x1, float y1, float x2, float y2) override;
  void draw() override;
  // The grip's drags resize the panel; everything is passed on to the parent.
  void child_changed(float child_index, float value, float extra, float kind) override;

  // The scroll bar with the rectangle as its box, at the panel's right edge.
  void draw_scrollbar(float x1, float y1, float x2, float y2);
  // Saves the scissor state into saved_scissor and clips to the interior.
  void begin_clip();
  // Restores the state begin_clip saved.
  void end_clip();

  bool show_scrollbar = true;
  zvr_scrollbar scrollbar;
  zvr_scissorstate saved_scissor;
  zvr_panelresizerpivot resize_pivot;
  bool fix_width = false;
  bool fix_height = false;
  t_rect4f base_box{0.0f, 0.0f, 0.0f, 0.0f};
  t_rect4f resize_limits{-1000.0f, -1000.0f, 1000.0f, 1000.0f};
};
