#pragma once

// The main canvas's viewport as setup_viewport set it last (x, y, width,
// height in pixels), read by the registry's frame snapshot and the text
// renderer's screen projection. Main thread only.
struct t_viewport4f {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

const t_viewport4f& canvas_viewport();
void set_canvas_viewport(float x, float y, float width, float height);
