#pragma once

namespace zvr_fuzz {

// What the main canvas leaves behind before the widget pass, for a current
// context of w x h pixels: canvas size and viewport, a 17-unit-wide
// projection with y up, the frame snapshot and scissor box, vertex arrays and
// blending on; the frame cleared, identity model-view, an empty pick list.
void begin_canvas_frame(int width, int height);

}  // namespace zvr_fuzz
