#pragma once

namespace zvr_test {

// What the main canvas's viewport set-up leaves behind, for a test window of
// w x h pixels: canvas size and viewport, 17 units wide with y up (near -10,
// far 0), identity model-view, vertex arrays on.
void use_canvas_projection(int w, int h);

}  // namespace zvr_test
