#pragma once
#include <cstdint>

#include "widgets/widget.h"

// The four small buttons in a route's box. The route lives with the widget
// core, below the controls library, so it carries buttons of its own that
// behave as the controls' buttons do towards a parent: every mouse event is
// passed on as child_changed (child index, value, 0, kind). Main thread.
class zvr_route_button : public zvr_widget {
 public:
  enum class t_symbol : int32_t { pause = 0, maximize = 1, minimize = 2, remove = 3 };

  explicit zvr_route_button(t_symbol shown);
  ~zvr_route_button() override;

  int32_t get_type_id() const override { return 1; }
  // A release flips the pause button's state before the parent is told.
  void on_mouse(const t_widget_mouse_event& event) override;
  // The background in the current colour, then the symbol.
  void draw() override;

  const t_symbol symbol;
  // Pause button: true while the route runs; the bars turn dark red when false.
  bool toggle_state = true;
};
