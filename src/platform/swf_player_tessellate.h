#pragma once
#include <vector>

#include "platform/swf_player_shape.h"

namespace zvr_platform {
namespace swf {

// Triangles of one colour, three points each, in the shape's twips.
struct mesh {
  rgba colour;
  std::vector<point> triangles;
};

// A shape ready to draw: its fills first, then its lines.
struct shape_meshes {
  std::vector<mesh> fills;
  std::vector<mesh> lines;
};

// Straight segments a fill may be cut into; a fill with more is not drawn,
// which bounds the work one shape can ask for.
constexpr std::size_t max_fill_segments = 1u << 14;

// Curves become straight segments no further than a quarter pixel from the
// curve; each fill is cut into horizontal slabs and filled by the non-zero
// rule over the edges that bound it (those with the fill on either side,
// the left ones turned round); each line segment becomes a quad of the
// line's width (at least a pixel) reaching half a width past its ends.
shape_meshes tessellate(const shape& source);

}  // namespace swf
}  // namespace zvr_platform
