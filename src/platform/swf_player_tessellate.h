#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/swf_player_bitmap.h"
#include "platform/swf_player_shape.h"

namespace zvr_platform {
namespace swf {

// How a mesh is coloured: flat, by a gradient ramp or by a bitmap. A
// gradient or bitmap is looked up at `to_paint` of each point: for a linear
// gradient x runs from -1 to 1 along the ramp, for a radial one the distance
// from (0, 0) runs from 0 to 1; a bitmap spans 0..1 on both axes.
struct paint {
  fill_style::kind type = fill_style::kind::solid;
  rgba colour;
  matrix to_paint;
  std::shared_ptr<const bitmap> image;  // the ramp (256 × 1) or the bitmap
  uint8_t spread = 0;                   // gradients: 0 pad, 1 reflect, 2 repeat
  bool repeat = true;                   // bitmaps
  bool smooth = true;
};

// Triangles of one paint, three points each, in the shape's twips.
struct mesh {
  rgba colour;  // the flat colour (a gradient's last stop)
  paint fill;
  std::vector<point> triangles;
};

// A shape ready to draw: its fills first, then its lines.
struct shape_meshes {
  std::vector<mesh> fills;
  std::vector<mesh> lines;
};

// The bitmap characters a shape's bitmap fills name.
using bitmap_table = std::map<uint16_t, std::shared_ptr<const bitmap>>;

// Straight segments a fill may be cut into; a fill with more is not drawn,
// which bounds the work one shape can ask for.
constexpr std::size_t max_fill_segments = 1u << 14;

// The 256 colours of a gradient's stops, each stop's colour held before the
// first and after the last.
std::shared_ptr<const bitmap> gradient_ramp(const std::vector<gradient_stop>& stops);

// Curves become straight segments no further than a quarter pixel from the
// curve; each fill is cut into horizontal slabs and filled by the non-zero
// rule over the edges that bound it (those with the fill on either side,
// the left ones turned round); each line segment becomes a quad of the
// line's width (at least a pixel) reaching half a width past its ends. A
// bitmap fill whose bitmap is not in `bitmaps`, or whose placement cannot be
// inverted, is not drawn.
shape_meshes tessellate(const shape& source, const bitmap_table* bitmaps = nullptr);

}  // namespace swf
}  // namespace zvr_platform
