#pragma once

namespace zvr_platform {

// A window the main thread keeps busy (a loader that reports progress)
// gets no event loop to show it: the toolkit holds a newly shown toplevel's
// drawing until the server's reply to its placement is handled, and lays
// out a changed bar only on its next frame. These two do that much now.
// Main thread.

// Handles the server's pending map, placement, exposure and state events of
// this native toplevel (no input, nothing of another window); the events of
// other windows stay queued in their order.
void take_native_window_events(void* native_toplevel);
// Runs a native widget's pending layout in its present place.
void allocate_native_widget_now(void* native_widget);

}  // namespace zvr_platform
