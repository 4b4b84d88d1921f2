#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/swf_player_shape.h"

namespace zvr_platform {
namespace swf {

// A DefineMorphShape or DefineMorphShape2 character: a shape at its start
// and at its end, style for style and edge for edge; a placement's ratio
// picks the shape between them.
struct morph_shape {
  uint16_t id = 0;
  std::vector<std::pair<fill_style, fill_style>> fills;  // start, end
  std::vector<std::pair<line_style, line_style>> lines;
  std::vector<edge> start_edges;  // with the style indices
  std::vector<edge> end_edges;    // the geometry only
};

// The body of tag 46 or 84. False when it is cut short or names an unknown fill type.
bool parse_morph_shape(const uint8_t* body, std::size_t size, int tag_code, morph_shape& out);

// The shape at `ratio` (0 the start, 65535 the end): points, colours,
// gradient stops and fill placements taken linearly between the two.
// Edges past the shorter of the two lists are left out.
shape morph_at(const morph_shape& morph, uint16_t ratio);

}  // namespace swf
}  // namespace zvr_platform
