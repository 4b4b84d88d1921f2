#pragma once

// A rectangle of four floats, x1, y1, x2, y2.
struct t_rect4f {
  float x1, y1, x2, y2;
};
