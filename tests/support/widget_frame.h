#pragma once

namespace zvr_test {

// What the main canvas leaves behind before the widget pass, for a current
// context of w x h pixels: the GL state cache reset, canvas size and
// viewport, a 17-unit-wide projection with y up (near -10, far 10), identity
// model-view, the frame snapshot and scissor box, vertex arrays and blending on.
void begin_widget_frame(int width, int height);

}  // namespace zvr_test
