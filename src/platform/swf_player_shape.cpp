// Shape tags: style tables and edge records, and the small records they share
// with the placement tags.
#include "platform/swf_player_shape.h"

#include <algorithm>
#include <cmath>

#include "platform/swf_player_bytes.h"

namespace zvr_platform {
namespace swf {

namespace {

constexpr int k_define_shape = 2;
constexpr int k_define_shape3 = 32;
constexpr int k_define_shape4 = 83;

// Clamped before narrowing, as a bare cast would wrap: 300 would become 44 instead of 255.
uint8_t clamp_channel(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }
int16_t clamp_factor(long value) { return static_cast<int16_t>(std::clamp(value, -32768L, 32767L)); }

bool has_alpha(int tag_code) { return tag_code == k_define_shape3 || tag_code == k_define_shape4; }

// A style count: one byte, 0xFF meaning a 16-bit count follows (DefineShape2 on).
uint32_t read_count(byte_reader& reader, int tag_code) {
  // In a DefineShape tag 0xFF is simply the count 255, and reading two more bytes there would
  // shift everything after it.
  const uint32_t count = reader.u8();
  return count == 0xFF && tag_code != k_define_shape ? reader.u16() : count;
}

// False means an unknown fill type. Its length cannot be known, so the callers give up the whole
// shape rather than read on from a wrong place.
bool read_fill_style(byte_reader& reader, int tag_code, fill_style& style) {
  const bool alpha = has_alpha(tag_code);
  const uint8_t type = reader.u8();
  if (type == 0x00) {
    style.colour = read_colour(reader, alpha);
  } else if (type == 0x10 || type == 0x12 || type == 0x13) {
    // A focal gradient (0x13) is drawn as a radial one about its centre.
    style.type = type == 0x10 ? fill_style::kind::linear : fill_style::kind::radial;
    style.placement = read_matrix(reader);
    const uint8_t head = reader.u8();
    // The top two bits are the spread and the low four the number of stops: 0x83 gives spread 2
    // (repeat) and 3 stops. The spread values match those the paint shader tests.
    style.spread = static_cast<uint8_t>((head >> 6) & 3);
    if (style.spread == 3) style.spread = 0;  // reserved: as pad
    const unsigned stops = head & 0x0F;
    for (unsigned s = 0; s < stops; ++s) {
      gradient_stop stop;
      stop.ratio = reader.u8();
      stop.colour = read_colour(reader, alpha);
      style.stops.push_back(stop);
    }
    if (type == 0x13) reader.u16();  // focal point
    // A gradient without stops has no colours to show. The last stop's colour serves where a
    // single colour is wanted, as for a line with a gradient fill.
    style.drawn = stops > 0;
    if (stops > 0) style.colour = style.stops.back().colour;
  } else if (type >= 0x40 && type <= 0x43) {
    style.type = fill_style::kind::bitmap;
    style.bitmap = reader.u16();
    style.placement = read_matrix(reader);
    // Bit 0 turns repeating off and bit 1 smoothing off: 0x41 is clamped and smooth, 0x42 repeats
    // with hard pixels.
    style.repeat = (type & 1) == 0;
    style.smooth = (type & 2) == 0;
  } else {
    return false;
  }
  return true;
}

bool read_fill_styles(byte_reader& reader, int tag_code, std::vector<fill_style>& fills) {
  const uint32_t count = read_count(reader, tag_code);
  // The count comes from the data and can reach 65535, so the loop also ends as soon as the reader
  // runs out.
  for (uint32_t i = 0; i < count && reader.ok(); ++i) {
    fill_style style;
    if (!read_fill_style(reader, tag_code, style)) return false;
    fills.push_back(std::move(style));
  }
  return reader.ok();
}

bool read_line_styles(byte_reader& reader, int tag_code, std::vector<line_style>& lines) {
  const bool alpha = has_alpha(tag_code);
  const uint32_t count = read_count(reader, tag_code);
  for (uint32_t i = 0; i < count && reader.ok(); ++i) {
    line_style style;
    style.width = reader.u16();
    if (tag_code == k_define_shape4) {
      // LINESTYLE2: caps, join, fill flag and the scaling bits; only the
      // width and a colour are drawn.
      const uint8_t first = reader.u8();
      // The second flag byte is not used but has to be consumed to reach the fields after it.
      reader.u8();
      // With `first` = 0x28, join is 2 and has_fill is set, so a miter limit and then a whole fill
      // style follow in place of a plain colour.
      const unsigned join = (first >> 4) & 3;
      const bool has_fill = (first & 0x08) != 0;
      if (join == 2) reader.u16();  // miter limit
      if (has_fill) {
        fill_style fill;
        if (!read_fill_style(reader, tag_code, fill)) return false;
        style.colour = fill.colour;
      } else {
        style.colour = read_colour(reader, true);
      }
    } else {
      style.colour = read_colour(reader, alpha);
    }
    lines.push_back(style);
  }
  return reader.ok();
}

// A style index of the current tables as an index into the shape's lists.
uint32_t style_index(uint32_t index, std::size_t base, std::size_t table_size) {
  // Indices count from 1, with 0 for no style, and the result keeps that form. With base 3 and a
  // table of 2, index 1 gives 4, which is fills[3]; index 3 is past the table and gives 0.
  if (index == 0 || index > table_size) return 0;
  return static_cast<uint32_t>(base + index);
}

}  // namespace

// Expects the first style tables in `result` already and appends edges to it. On false, `result`
// may hold part of a shape, so callers parse into a local and discard it.
bool read_shape_records(byte_reader& reader, int tag_code, shape& result) {
  // The current tables: where they start in the shape's lists and their sizes.
  std::size_t fill_base = 0, fill_size = result.fills.size();
  std::size_t line_base = 0, line_size = result.lines.size();
  // These widths hold for the style indices until new tables bring their own.
  unsigned fill_bits = reader.ub(4);
  unsigned line_bits = reader.ub(4);

  point pen;
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  for (;;) {
    if (!reader.ok()) return false;
    // A 0 bit starts a style change and a 1 bit an edge. Five zero flags after the 0 end the
    // shape. The flagged fields are read in a fixed order: move, fill0, fill1, line, new tables.
    if (reader.ub(1) == 0) {
      const unsigned flags = reader.ub(5);
      if (flags == 0) break;  // end of the shape
      const bool new_styles = flags & 0x10, line_change = flags & 0x08, fill1_change = flags & 0x04;
      const bool fill0_change = flags & 0x02, move = flags & 0x01;
      if (move) {
        const unsigned bits = reader.ub(5);
        const float x = static_cast<float>(reader.sb(bits));
        // A move gives an absolute position, unlike the edges, which are relative to the pen.
        pen = {x, static_cast<float>(reader.sb(bits))};
      }
      if (fill0_change) fill0 = style_index(reader.ub(fill_bits), fill_base, fill_size);
      if (fill1_change) fill1 = style_index(reader.ub(fill_bits), fill_base, fill_size);
      if (line_change) line = style_index(reader.ub(line_bits), line_base, line_size);
      // Indices read in this same record were looked up in the old tables and are cleared below.
      // Glyphs pass tag code 0, for which no tables are read.
      if (new_styles && tag_code != 0) {
        // Style tables start on a byte boundary, while the records around them are packed in bits.
        reader.align();
        fill_base = result.fills.size();
        line_base = result.lines.size();
        if (!read_fill_styles(reader, tag_code, result.fills) || !read_line_styles(reader, tag_code, result.lines))
          return false;
        // New tables are appended, not swapped in, so the indices held by earlier edges stay
        // valid; the base and size select the part now in use.
        fill_size = result.fills.size() - fill_base;
        line_size = result.lines.size() - line_base;
        fill_bits = reader.ub(4);
        line_bits = reader.ub(4);
        fill0 = fill1 = line = 0;
      }
      continue;
    }
    edge e;
    e.fill0 = fill0;
    e.fill1 = fill1;
    e.line = line;
    e.from = pen;
    const bool straight = reader.ub(1) != 0;
    // The stored width is two less than the real one, so 0 means 2-bit deltas.
    const unsigned bits = reader.ub(4) + 2;
    if (straight) {
      float dx = 0.0f, dy = 0.0f;
      // A set first bit gives both deltas. Otherwise one more bit tells a vertical line (1) from a
      // horizontal one (0), and a single delta follows.
      if (reader.ub(1)) {
        dx = static_cast<float>(reader.sb(bits));
        dy = static_cast<float>(reader.sb(bits));
      } else if (reader.ub(1)) {
        dy = static_cast<float>(reader.sb(bits));
      } else {
        dx = static_cast<float>(reader.sb(bits));
      }
      e.to = {pen.x + dx, pen.y + dy};
      e.control = e.to;
    } else {
      const float cx = static_cast<float>(reader.sb(bits));
      const float cy = static_cast<float>(reader.sb(bits));
      const float ax = static_cast<float>(reader.sb(bits));
      const float ay = static_cast<float>(reader.sb(bits));
      e.curved = true;
      // The control point is relative to the pen, and the end point to the control point. From pen
      // (100, 0), deltas (50, 0) and (0, 50) give control (150, 0) and end (150, 50).
      e.control = {pen.x + cx, pen.y + cy};
      e.to = {e.control.x + ax, e.control.y + ay};
    }
    // Checked before the edge is stored, so deltas from a cut-off record do not become an edge.
    if (!reader.ok()) return false;
    if (result.edges.size() >= max_shape_edges) return false;
    result.edges.push_back(e);
    pen = e.to;
  }
  return true;
}

// The product applies `inner` first and then this matrix: a scale of 2 times a shift of 10 in x
// gives tx = 20.
matrix matrix::operator*(const matrix& inner) const {
  matrix m;
  m.a = a * inner.a + c * inner.b;
  m.b = b * inner.a + d * inner.b;
  m.c = a * inner.c + c * inner.d;
  m.d = b * inner.c + d * inner.d;
  m.tx = a * inner.tx + c * inner.ty + tx;
  m.ty = b * inner.tx + d * inner.ty + ty;
  return m;
}

// `out` is reset before the entries are used, so it must not be this same matrix. A determinant
// near zero or not finite gives false and leaves `out` a default matrix.
bool matrix::invert(matrix& out) const {
  const double det = static_cast<double>(a) * d - static_cast<double>(b) * c;
  out = matrix();
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  out.a = static_cast<float>(ia);
  out.b = static_cast<float>(ib);
  out.c = static_cast<float>(ic);
  out.d = static_cast<float>(id);
  // The inverse shift is the old one sent through the inverted 2x2 part and negated.
  out.tx = static_cast<float>(-(ia * tx + ic * ty));
  out.ty = static_cast<float>(-(ib * tx + id * ty));
  // One infinity or NaN among the six values makes the sum non-finite, so a single test covers
  // them, including overflow on the way to float.
  return std::isfinite(out.a + out.b + out.c + out.d + out.tx + out.ty);
}

// 256 stands for a factor of 1. Multiply 128 and add 100 turn 200 into 200; multiply 256 and add
// 100 would give 300, clamped to 255.
rgba color_transform::apply(rgba colour) const {
  const int in[4] = {colour.r, colour.g, colour.b, colour.a};
  uint8_t out[4];
  for (int i = 0; i < 4; ++i) out[i] = clamp_channel(in[i] * multiply[i] / 256 + add[i]);
  return {out[0], out[1], out[2], out[3]};
}

// The result applies `inner` first, so inner's addition is scaled by this multiply: add 40 under
// multiply 128 and add 10 becomes 40 * 128 / 256 + 10 = 30. Colours are not clamped between the
// two steps, as they would be by calling apply twice.
color_transform color_transform::operator*(const color_transform& inner) const {
  color_transform out;
  for (int i = 0; i < 4; ++i) {
    out.multiply[i] = clamp_factor(static_cast<long>(multiply[i]) * inner.multiply[i] / 256);
    out.add[i] = clamp_factor(static_cast<long>(inner.add[i]) * multiply[i] / 256 + add[i]);
  }
  return out;
}

color_transform color_transform::constant(rgba colour) {
  color_transform out;
  const int16_t channels[4] = {colour.r, colour.g, colour.b, colour.a};
  for (int i = 0; i < 4; ++i) {
    // A zero factor wipes out the incoming channel, so whatever colour goes in, `colour` comes
    // out, alpha included.
    out.multiply[i] = 0;
    out.add[i] = channels[i];
  }
  return out;
}

void read_rect(byte_reader& reader, int32_t& x_min, int32_t& x_max, int32_t& y_min, int32_t& y_max) {
  reader.align();
  // One 5-bit width serves the four signed values. Aligning at both ends lets callers go on with
  // whole-byte reads.
  const unsigned bits = reader.ub(5);
  x_min = reader.sb(bits);
  x_max = reader.sb(bits);
  y_min = reader.sb(bits);
  y_max = reader.sb(bits);
  reader.align();
}

matrix read_matrix(byte_reader& reader) {
  reader.align();
  matrix m;
  // Scale and skew are optional, each with its own width; a part that is absent keeps the matrix's
  // defaults. The shift has no flag and is read in every case.
  if (reader.ub(1)) {
    const unsigned bits = reader.ub(5);
    m.a = reader.fb(bits);
    m.d = reader.fb(bits);
  }
  if (reader.ub(1)) {
    const unsigned bits = reader.ub(5);
    m.b = reader.fb(bits);
    m.c = reader.fb(bits);
  }
  const unsigned bits = reader.ub(5);
  m.tx = static_cast<float>(reader.sb(bits));
  m.ty = static_cast<float>(reader.sb(bits));
  reader.align();
  return m;
}

color_transform read_color_transform(byte_reader& reader, bool with_alpha) {
  reader.align();
  color_transform cx;
  const bool has_add = reader.ub(1) != 0;
  const bool has_multiply = reader.ub(1) != 0;
  const unsigned bits = reader.ub(4);
  const int channels = with_alpha ? 4 : 3;
  // The flags come add first, but the values come multiply first. Without alpha the fourth channel
  // keeps its default.
  if (has_multiply)
    for (int i = 0; i < channels; ++i) cx.multiply[i] = clamp_factor(reader.sb(bits));
  if (has_add)
    for (int i = 0; i < channels; ++i) cx.add[i] = clamp_factor(reader.sb(bits));
  reader.align();
  return cx;
}

rgba read_colour(byte_reader& reader, bool with_alpha) {
  rgba c;
  c.r = reader.u8();
  c.g = reader.u8();
  c.b = reader.u8();
  c.a = with_alpha ? reader.u8() : 255;
  return c;
}

bool parse_shape(const uint8_t* body, std::size_t size, int tag_code, shape& out) {
  byte_reader reader(body, size);
  shape result;
  result.id = reader.u16();
  read_rect(reader, result.x_min, result.x_max, result.y_min, result.y_max);
  // DefineShape4 has a second rectangle and a flag byte ahead of the style tables; they are read
  // just to get past them.
  if (tag_code == k_define_shape4) {
    int32_t ignored[4];
    read_rect(reader, ignored[0], ignored[1], ignored[2], ignored[3]);  // edge bounds
    reader.u8();                                                         // stroke and winding flags
  }
  if (!read_fill_styles(reader, tag_code, result.fills) || !read_line_styles(reader, tag_code, result.lines))
    return false;
  if (!read_shape_records(reader, tag_code, result)) return false;
  // `out` is written only after the whole shape has been read, so a failure leaves it as it was.
  out = std::move(result);
  return true;
}

bool parse_glyph(const uint8_t* body, std::size_t size, shape& out) {
  byte_reader reader(body, size);
  shape result;
  fill_style white;
  white.colour = {255, 255, 255, 255};
  // This one fill makes index 1 valid in the glyph's records; a higher index becomes 0. The line
  // list is empty, so line indices become 0 as well. No id or bounds are read for a glyph.
  result.fills.push_back(white);
  // Tag code 0: a glyph has no style tables of its own.
  if (!read_shape_records(reader, 0, result)) return false;
  out = std::move(result);
  return true;
}

}  // namespace swf
}  // namespace zvr_platform
