#pragma once
#include <functional>

// What the "Reset View" entries of the 3D views call: the 3D mapping
// elements install their own handler by exchanging the callable. Never
// empty once reset. Main thread only.
std::function<void()>& current_3D_view_unset_handler();
// Installs a handler that does nothing.
void reset_current_3D_view_unset_handler();
