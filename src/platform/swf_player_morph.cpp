// Morph shapes: both ends read, and the shape between them.
#include "platform/swf_player_morph.h"

#include <algorithm>
#include <cmath>

#include "platform/swf_player_bytes.h"

namespace zvr_platform {
namespace swf {

namespace {

// This tag has two more rectangles and a flag byte in front, and longer line records.
constexpr int k_morph2 = 84;
// Gradient stops a morph fill may have.
constexpr unsigned k_max_stops = 15;

// One byte, or 0xFF followed by a 16-bit count: the byte 12 means 12, while FF 2C 01 means 300.
uint32_t read_count(byte_reader& reader) {
  const uint32_t count = reader.u8();
  return count == 0xFF ? reader.u16() : count;
}

// Each value of the start is followed by its counterpart for the end, so both styles are filled in
// one pass. An unknown type has to fail the shape: its length is not known, so nothing after it
// could be read.
bool read_morph_fill(byte_reader& reader, fill_style& start, fill_style& end) {
  const uint8_t type = reader.u8();
  if (type == 0x00) {
    start.colour = read_colour(reader, true);
    end.colour = read_colour(reader, true);
  } else if (type == 0x10 || type == 0x12 || type == 0x13) {
    start.type = end.type = type == 0x10 ? fill_style::kind::linear : fill_style::kind::radial;
    start.placement = read_matrix(reader);
    end.placement = read_matrix(reader);
    // Only the low four bits hold the count, so 0x42 means two stops.
    const unsigned stops = std::min<unsigned>(reader.u8() & 0x0F, k_max_stops);
    for (unsigned s = 0; s < stops; ++s) {
      gradient_stop a, b;
      a.ratio = reader.u8();
      a.colour = read_colour(reader, true);
      b.ratio = reader.u8();
      b.colour = read_colour(reader, true);
      start.stops.push_back(a);
      end.stops.push_back(b);
    }
    start.drawn = end.drawn = stops > 0;
    if (stops > 0) {
      // The last stop stands in as the single colour. Lines rely on it: a line with a gradient
      // fill keeps only this colour.
      start.colour = start.stops.back().colour;
      end.colour = end.stops.back().colour;
    }
  } else if (type >= 0x40 && type <= 0x43) {
    start.type = end.type = fill_style::kind::bitmap;
    start.bitmap = end.bitmap = reader.u16();
    start.placement = read_matrix(reader);
    end.placement = read_matrix(reader);
    // The low two bits are switches: 0x40 repeats and is smooth, 0x41 is smooth without repeating,
    // 0x42 repeats unsmoothed, 0x43 does neither.
    start.repeat = end.repeat = (type & 1) == 0;
    start.smooth = end.smooth = (type & 2) == 0;
  } else {
    return false;
  }
  return reader.ok();
}

float mix(float a, float b, float t) { return a + (b - a) * t; }
// Rounds to the nearest value: 10 to 21 at 0.5 is 15.5 and gives 16.
uint8_t mix(uint8_t a, uint8_t b, float t) {
  return static_cast<uint8_t>(std::clamp(std::lround(mix(static_cast<float>(a), static_cast<float>(b), t)), 0L, 255L));
}
rgba mix(rgba a, rgba b, float t) { return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t), mix(a.a, b.a, t)}; }
point mix(point a, point b, float t) { return {mix(a.x, b.x, t), mix(a.y, b.y, t)}; }
matrix mix(const matrix& a, const matrix& b, float t) {
  matrix m;
  m.a = mix(a.a, b.a, t);
  m.b = mix(a.b, b.b, t);
  m.c = mix(a.c, b.c, t);
  m.d = mix(a.d, b.d, t);
  m.tx = mix(a.tx, b.tx, t);
  m.ty = mix(a.ty, b.ty, t);
  return m;
}
// A straight edge as a curve: its control point halfway.
point control_of(const edge& e) { return e.curved ? e.control : point{(e.from.x + e.to.x) * 0.5f, (e.from.y + e.to.y) * 0.5f}; }

}  // namespace

// Works on a local result and moves it to `out` at the very end, so a failed parse leaves the
// caller's shape untouched.
bool parse_morph_shape(const uint8_t* body, std::size_t size, int tag_code, morph_shape& out) {
  byte_reader reader(body, size);
  morph_shape result;
  result.id = reader.u16();
  int32_t ignored[4];
  read_rect(reader, ignored[0], ignored[1], ignored[2], ignored[3]);  // start bounds
  read_rect(reader, ignored[0], ignored[1], ignored[2], ignored[3]);  // end bounds
  if (tag_code == k_morph2) {
    read_rect(reader, ignored[0], ignored[1], ignored[2], ignored[3]);  // edge bounds
    read_rect(reader, ignored[0], ignored[1], ignored[2], ignored[3]);
    reader.u8();  // stroke flags
  }
  const uint32_t offset = reader.u32();  // of the end edges, from here
  // Checked before use: with the offset within the remaining bytes, end_at cannot pass the body's
  // end and size - end_at below cannot wrap around.
  if (!reader.ok() || offset > reader.remaining()) return false;
  // Taken right after the offset field, from which the offset counts: a field ending at byte 40
  // and an offset of 100 put the end edges at byte 140.
  const std::size_t end_at = reader.position() + offset;
  const uint32_t fills = read_count(reader);
  for (uint32_t i = 0; i < fills && reader.ok(); ++i) {
    fill_style a, b;
    if (!read_morph_fill(reader, a, b)) return false;
    result.fills.emplace_back(std::move(a), std::move(b));
  }
  const uint32_t lines = read_count(reader);
  for (uint32_t i = 0; i < lines && reader.ok(); ++i) {
    line_style a, b;
    a.width = reader.u16();
    b.width = reader.u16();
    if (tag_code == k_morph2) {
      const uint8_t first = reader.u8();
      // The second flag byte is not used but has to be read, as has the miter limit, which is
      // there only for join style 2. Skipping either would shift everything after it.
      reader.u8();
      if (((first >> 4) & 3) == 2) reader.u16();  // miter limit
      if (first & 0x08) {
        fill_style fa, fb;
        if (!read_morph_fill(reader, fa, fb)) return false;
        a.colour = fa.colour;
        b.colour = fb.colour;
      } else {
        a.colour = read_colour(reader, true);
        b.colour = read_colour(reader, true);
      }
    } else {
      a.colour = read_colour(reader, true);
      b.colour = read_colour(reader, true);
    }
    result.lines.emplace_back(a, b);
  }
  // The loops above stop quietly when the bytes run out, so this is where a short style list is
  // caught.
  if (!reader.ok()) return false;
  // The records after the style lists describe the start shape, so it gets the start styles first.
  // The end shape is read without any, as only its edges are kept.
  shape start;
  for (const auto& f : result.fills) start.fills.push_back(f.first);
  for (const auto& l : result.lines) start.lines.push_back(l.first);
  if (!read_shape_records(reader, 0, start)) return false;
  byte_reader end_reader(body + end_at, size - end_at);
  shape end;
  if (!read_shape_records(end_reader, 0, end)) return false;
  result.start_edges = std::move(start.edges);
  result.end_edges = std::move(end.edges);
  out = std::move(result);
  return true;
}

shape morph_at(const morph_shape& morph, uint16_t ratio) {
  const float t = static_cast<float>(ratio) / 65535.0f;
  shape out;
  out.id = morph.id;
  for (const auto& [a, b] : morph.fills) {
    // Copied from the start for what cannot be mixed: the type, the bitmap and its repeat and
    // smooth settings. Both ends were given the same values when read.
    fill_style f = a;
    f.colour = mix(a.colour, b.colour, t);
    f.placement = mix(a.placement, b.placement, t);
    for (std::size_t s = 0; s < f.stops.size() && s < b.stops.size(); ++s) {
      f.stops[s].ratio = mix(a.stops[s].ratio, b.stops[s].ratio, t);
      f.stops[s].colour = mix(a.stops[s].colour, b.stops[s].colour, t);
    }
    out.fills.push_back(std::move(f));
  }
  for (const auto& [a, b] : morph.lines) {
    line_style l;
    l.width = static_cast<uint16_t>(std::lround(mix(static_cast<float>(a.width), static_cast<float>(b.width), t)));
    l.colour = mix(a.colour, b.colour, t);
    out.lines.push_back(l);
  }
  const std::size_t count = std::min(morph.start_edges.size(), morph.end_edges.size());
  for (std::size_t i = 0; i < count; ++i) {
    const edge& s = morph.start_edges[i];
    const edge& e = morph.end_edges[i];
    // Starts as a copy of the start edge to keep its style indices, which the end edges do not
    // supply.
    edge m = s;
    m.from = mix(s.from, e.from, t);
    m.to = mix(s.to, e.to, t);
    m.curved = s.curved || e.curved;
    // If only one end is curved, the straight one takes part with its midpoint: an edge from (0,
    // 0) to (100, 0) acts as a curve with control (50, 0), which is the same line. With both
    // straight the control is just the end point.
    m.control = m.curved ? mix(control_of(s), control_of(e), t) : m.to;
    out.edges.push_back(m);
  }
  return out;
}

}  // namespace swf
}  // namespace zvr_platform
