#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvr_platform {
namespace swf {

class byte_reader;

struct rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct point {
  float x = 0.0f, y = 0.0f;
};

// A placement's transform: x' = a x + c y + tx, y' = b x + d y + ty (twips).
struct matrix {
  float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;
  point apply(point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // This transform after `inner`: (this ∘ inner)(p) = this(inner(p)).
  matrix operator*(const matrix& inner) const;
  // The inverse; false (and identity) when the transform has no inverse.
  bool invert(matrix& out) const;
};

// A placement's colour change: each channel × multiply / 256 + add, clamped.
struct color_transform {
  int16_t multiply[4] = {256, 256, 256, 256};  // r, g, b, a
  int16_t add[4] = {0, 0, 0, 0};
  rgba apply(rgba colour) const;
  // This change after `inner`.
  color_transform operator*(const color_transform& inner) const;
  // The change that turns every colour into `colour`.
  static color_transform constant(rgba colour);
};

struct gradient_stop {
  uint8_t ratio = 0;  // 0..255 along the gradient
  rgba colour;
};

// One fill. Gradients map their square (-16384..16384 twips on both axes)
// and bitmaps their pixels into the shape through `placement`.
struct fill_style {
  enum class kind : uint8_t { solid, linear, radial, bitmap };
  kind type = kind::solid;
  rgba colour;  // solid
  matrix placement;
  std::vector<gradient_stop> stops;  // gradients, ratios as read
  uint8_t spread = 0;                // gradients: 0 pad, 1 reflect, 2 repeat
  uint16_t bitmap = 0;               // bitmaps: the character id
  bool repeat = true;                // bitmaps: tiled, else the edge pixels run on
  bool smooth = true;                // bitmaps: filtered, else nearest pixel
  bool drawn = true;                 // false for a gradient with no stops
};

struct line_style {
  uint16_t width = 0;  // twips; 0 is a hairline
  rgba colour;
};

// One edge with the styles on its two sides and its line: indices into the
// shape's style lists, 1-based, 0 for none.
struct edge {
  point from, control, to;
  bool curved = false;
  uint32_t fill0 = 0;  // on the left of the edge's direction
  uint32_t fill1 = 0;  // on the right
  uint32_t line = 0;
};

// A parsed DefineShape 1 to 4, or a font's glyph: every style table the shape
// names (later tables appended to the earlier ones) and its edges.
struct shape {
  uint16_t id = 0;
  int32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;  // bounds, twips
  std::vector<fill_style> fills;
  std::vector<line_style> lines;
  std::vector<edge> edges;
};

// Edges one shape may have; a shape with more is refused.
constexpr std::size_t max_shape_edges = 1u << 16;

// Reads a RECT, MATRIX, CXFORM (with_alpha: CXFORMWITHALPHA), RGB or RGBA at
// the reader's position; the reader fails on short input.
void read_rect(byte_reader& reader, int32_t& x_min, int32_t& x_max, int32_t& y_min, int32_t& y_max);
matrix read_matrix(byte_reader& reader);
color_transform read_color_transform(byte_reader& reader, bool with_alpha);
rgba read_colour(byte_reader& reader, bool with_alpha);

// The body of a shape tag (code 2, 22, 32 or 83). False when the body is cut
// short, names an unknown fill type, or has too many edges.
bool parse_shape(const uint8_t* body, std::size_t size, int tag_code, shape& out);

// The shape records from the fill and line bit counts on, into `result`
// whose first style tables are already read; tag code 0 reads no new style
// tables (glyphs and the end shape of a morph have none).
bool read_shape_records(byte_reader& reader, int tag_code, shape& result);

// A font's glyph: a SHAPE record list whose one fill (index 1) is white.
bool parse_glyph(const uint8_t* body, std::size_t size, shape& out);

}  // namespace swf
}  // namespace zvr_platform
