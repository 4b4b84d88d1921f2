#include "app/view_unset_handler.h"

std::function<void()>& current_3D_view_unset_handler() {
  // Starts as a handler that does nothing, so a call before any 3D view
  // installed one is harmless.
  static std::function<void()> handler = [] {};
  return handler;
}

void reset_current_3D_view_unset_handler() { current_3D_view_unset_handler() = [] {}; }
