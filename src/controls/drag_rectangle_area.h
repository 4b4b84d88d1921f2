#pragma once
#include "core/rect4f.h"
#include "widgets/widget.h"

// A widget base for areas in which the operator drags out a selection
// rectangle. Derived classes call on_mouse from their mouse handling and
// draw_drag_rectangle from their drawing.
class zvr_draggeablearea : public zvr_widget {
 public:
  ~zvr_draggeablearea() override;

  // Press starts a one-pixel rectangle, drag moves its end, release keeps it.
  void on_mouse(const t_widget_mouse_event& event) override;
  // The rectangle, while the widget is pressed, in the widget's units.
  void draw_drag_rectangle();

  t_rect4f drag_rect_pixels{0.0f, 0.0f, 0.0f, 0.0f};    // window pixels, corners ordered
  t_rect4f drag_rect_relative{0.0f, 0.0f, 0.0f, 0.0f};  // 0 ... 1 across the screen rectangle
  t_rect4f drag_rect_units{0.0f, 0.0f, 0.0f, 0.0f};     // widget units from the box origin

  // One drag start and end shared by every drag area (window pixels).
  static float drag_start_x, drag_start_y, drag_end_x, drag_end_y;
};
