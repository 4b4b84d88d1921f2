#pragma once
// A small writer of SWF bytes for the tests: the header, shapes with solid,
// gradient or bitmap fills and straight or quadratic edges, bitmaps, fonts
// and static text, sprites, frame actions and labels, placements and frames.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include <zlib.h>

namespace zvr_mtest {

class swf_bits {
 public:
  void ub(uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) {
      if (used_ == 0) bytes_.push_back(0);
      if ((value >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(0x80u >> used_);
      used_ = (used_ + 1) % 8;
    }
  }
  void sb(int32_t value, unsigned bits) { ub(static_cast<uint32_t>(value) & ((bits >= 32) ? ~0u : ((1u << bits) - 1)), bits); }
  void align() { used_ = 0; }
  void u8(uint8_t v) {
    align();
    bytes_.push_back(v);
  }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  void append(const std::vector<uint8_t>& more) {
    align();
    bytes_.insert(bytes_.end(), more.begin(), more.end());
  }
  // Bits a signed field needs for all the values.
  static unsigned bits_for(std::initializer_list<int32_t> values) {
    unsigned bits = 1;
    for (int32_t v : values) {
      unsigned n = 1;
      while (n < 32 && (v < -(1 << (n - 1)) || v >= (1 << (n - 1)))) ++n;
      bits = std::max(bits, n);
    }
    return bits;
  }
  void rect(int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max) {
    const unsigned n = bits_for({x_min, x_max, y_min, y_max});
    ub(n, 5);
    sb(x_min, n);
    sb(x_max, n);
    sb(y_min, n);
    sb(y_max, n);
    align();
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  unsigned used_ = 0;  // bits of the last byte written
};

struct swf_colour {
  uint8_t r, g, b, a = 255;
};

// A MATRIX: scale, the rotate-skew pair and the translation (twips).
inline void put_matrix(swf_bits& b, double sx, double sy, double r0, double r1, int32_t tx, int32_t ty) {
  b.align();
  const auto fixed = [](double v) { return static_cast<int32_t>(v * 65536.0); };
  const bool scale = sx != 1.0 || sy != 1.0, rotate = r0 != 0.0 || r1 != 0.0;
  b.ub(scale, 1);
  if (scale) {
    const unsigned n = swf_bits::bits_for({fixed(sx), fixed(sy)});
    b.ub(n, 5);
    b.sb(fixed(sx), n);
    b.sb(fixed(sy), n);
  }
  b.ub(rotate, 1);
  if (rotate) {
    const unsigned n = swf_bits::bits_for({fixed(r0), fixed(r1)});
    b.ub(n, 5);
    b.sb(fixed(r0), n);
    b.sb(fixed(r1), n);
  }
  const unsigned n = swf_bits::bits_for({tx, ty});
  b.ub(n, 5);
  b.sb(tx, n);
  b.sb(ty, n);
  b.align();
}

// FILLSTYLE records of DefineShape3 (colours with alpha).
struct swf_fill {
  static std::vector<uint8_t> solid(swf_colour c) { return {0x00, c.r, c.g, c.b, c.a}; }
  // type 0x10 linear, 0x12 radial; the gradient square (-16384..16384) is
  // scaled by `scale` and centred on (cx, cy).
  static std::vector<uint8_t> gradient(uint8_t type, double scale, int32_t cx, int32_t cy,
                                       const std::vector<std::pair<uint8_t, swf_colour>>& stops, uint8_t spread = 0) {
    swf_bits b;
    b.u8(type);
    put_matrix(b, scale, scale, 0, 0, cx, cy);
    b.u8(static_cast<uint8_t>(spread << 6 | stops.size()));
    for (const auto& [ratio, c] : stops) {
      b.u8(ratio);
      b.u8(c.r);
      b.u8(c.g);
      b.u8(c.b);
      b.u8(c.a);
    }
    return b.bytes();
  }
  // type 0x40 repeating, 0x41 clipped, 0x42 / 0x43 the same not smoothed;
  // each bitmap pixel covers `scale` twips from (x, y).
  static std::vector<uint8_t> bitmap(uint8_t type, uint16_t id, double scale, int32_t x, int32_t y) {
    swf_bits b;
    b.u8(type);
    b.u16(id);
    put_matrix(b, scale, scale, 0, 0, x, y);
    return b.bytes();
  }
};

// One shape's outline, in twips, filled with fill style 1 on the right.
class swf_shape {
 public:
  swf_shape(uint16_t id, swf_colour fill) : id_(id), fill_(swf_fill::solid(fill)) {}
  // A shape of any FILLSTYLE record (see swf_fill).
  static swf_shape filled(uint16_t id, std::vector<uint8_t> fill_style) {
    swf_shape s(id, swf_colour{0, 0, 0});
    s.fill_ = std::move(fill_style);
    return s;
  }
  swf_shape& move_to(int32_t x, int32_t y) {
    const unsigned n = swf_bits::bits_for({x, y});
    records_.ub(0, 1);
    // New fill 1 on the first move: the flag bits are NewStyles, Line, Fill1, Fill0, Move.
    records_.ub(first_ ? 0x05 : 0x01, 5);
    records_.ub(n, 5);
    records_.sb(x, n);
    records_.sb(y, n);
    if (first_) records_.ub(1, 1);  // fill bits 1: fill style 1
    first_ = false;
    x_ = x;
    y_ = y;
    return *this;
  }
  swf_shape& line_to(int32_t x, int32_t y) {
    const int32_t dx = x - x_, dy = y - y_;
    const unsigned n = std::max(2u, swf_bits::bits_for({dx, dy}));
    records_.ub(1, 1);  // edge
    records_.ub(1, 1);  // straight
    records_.ub(n - 2, 4);
    records_.ub(1, 1);  // general line
    records_.sb(dx, n);
    records_.sb(dy, n);
    x_ = x;
    y_ = y;
    return *this;
  }
  swf_shape& curve_to(int32_t cx, int32_t cy, int32_t x, int32_t y) {
    const int32_t a = cx - x_, b = cy - y_, c = x - cx, d = y - cy;
    const unsigned n = std::max(2u, swf_bits::bits_for({a, b, c, d}));
    records_.ub(1, 1);
    records_.ub(0, 1);  // curved
    records_.ub(n - 2, 4);
    records_.sb(a, n);
    records_.sb(b, n);
    records_.sb(c, n);
    records_.sb(d, n);
    x_ = x;
    y_ = y;
    return *this;
  }
  // DefineShape3's body.
  std::vector<uint8_t> body(int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max) const {
    swf_bits out;
    out.u16(id_);
    out.rect(x_min, x_max, y_min, y_max);
    out.u8(1);  // one fill
    out.append(fill_);
    out.u8(0);     // no lines
    out.u8(0x10);  // 1 fill bit, 0 line bits
    swf_bits records = records_;
    records.ub(0, 6);  // end of shape
    out.append(records.bytes());
    return out.bytes();
  }
  // A font glyph: the SHAPE of 1 fill bit and no line bits, its fill on the right.
  std::vector<uint8_t> glyph() const {
    swf_bits out;
    out.u8(0x10);
    swf_bits records = records_;
    records.ub(0, 6);
    out.append(records.bytes());
    return out.bytes();
  }

 private:
  uint16_t id_;
  std::vector<uint8_t> fill_;
  swf_bits records_;
  bool first_ = true;
  int32_t x_ = 0, y_ = 0;
};

// A movie: the stage in twips, a rate, and tags; bytes() closes it with End.
class swf_movie {
 public:
  swf_movie(int32_t width_twips, int32_t height_twips, uint16_t rate, uint16_t frames)
      : width_(width_twips), height_(height_twips), rate_(rate), frames_(frames) {}
  swf_movie& tag(int code, const std::vector<uint8_t>& body, bool long_form = false) {
    if (body.size() < 0x3F && !long_form) {
      tags_.u16(static_cast<uint16_t>(code << 6 | static_cast<int>(body.size())));
    } else {
      tags_.u16(static_cast<uint16_t>(code << 6 | 0x3F));
      tags_.u32(static_cast<uint32_t>(body.size()));
    }
    tags_.append(body);
    return *this;
  }
  swf_movie& background(uint8_t r, uint8_t g, uint8_t b) { return tag(9, {r, g, b}); }
  swf_movie& shape(const swf_shape& s) { return tag(32, s.body(0, width_, 0, height_)); }
  // The same shape as DefineShape4: edge bounds and flags after its bounds
  // (it has no lines, so its style tables read alike).
  swf_movie& shape4(const swf_shape& s) {
    std::vector<uint8_t> body = s.body(0, width_, 0, height_);
    swf_bits bounds;
    bounds.rect(0, width_, 0, height_);
    std::vector<uint8_t> extra = bounds.bytes();
    extra.push_back(0);
    body.insert(body.begin() + 2 + static_cast<std::ptrdiff_t>(bounds.bytes().size()), extra.begin(), extra.end());
    return tag(83, body, true);
  }
  // PlaceObject2 of a new character, moved by (x, y) twips.
  swf_movie& place(uint16_t depth, uint16_t character, int32_t x = 0, int32_t y = 0) {
    swf_bits b;
    b.u8(0x06);  // has matrix, has character
    b.u16(depth);
    b.u16(character);
    put_translate(b, x, y);
    return tag(26, b.bytes());
  }
  // PlaceObject2 moving what is at the depth to (x, y).
  swf_movie& move(uint16_t depth, int32_t x, int32_t y) {
    swf_bits b;
    b.u8(0x05);  // has matrix, move
    b.u16(depth);
    put_translate(b, x, y);
    return tag(26, b.bytes());
  }
  swf_movie& remove(uint16_t depth) { return tag(28, {static_cast<uint8_t>(depth), static_cast<uint8_t>(depth >> 8)}); }
  swf_movie& show_frame() { return tag(1, {}); }
  // PlaceObject2 of a new character with a full matrix.
  swf_movie& place_scaled(uint16_t depth, uint16_t character, double sx, double sy, int32_t x, int32_t y) {
    swf_bits b;
    b.u8(0x06);
    b.u16(depth);
    b.u16(character);
    put_matrix(b, sx, sy, 0, 0, x, y);
    return tag(26, b.bytes());
  }
  // PlaceObject2 of a mask reaching up to `clip_depth`.
  swf_movie& place_mask(uint16_t depth, uint16_t character, uint16_t clip_depth) {
    swf_bits b;
    b.u8(0x42);  // clip depth, has character
    b.u16(depth);
    b.u16(character);
    b.u16(clip_depth);
    return tag(26, b.bytes());
  }
  // PlaceObject2 of a new character at a morph ratio, or that ratio changed.
  swf_movie& place_ratio(uint16_t depth, uint16_t character, uint16_t ratio) {
    swf_bits b;
    b.u8(0x12);  // ratio, has character
    b.u16(depth);
    b.u16(character);
    b.u16(ratio);
    return tag(26, b.bytes());
  }
  swf_movie& move_ratio(uint16_t depth, uint16_t ratio) {
    swf_bits b;
    b.u8(0x11);  // ratio, move
    b.u16(depth);
    b.u16(ratio);
    return tag(26, b.bytes());
  }
  // DefineMorphShape from one outline to another (edge for edge), its one
  // fill going from one colour to another.
  swf_movie& morph(uint16_t id, const swf_shape& start, swf_colour from, const swf_shape& end, swf_colour to) {
    swf_bits styles;
    styles.u8(1);
    styles.u8(0x00);
    for (const swf_colour& c : {from, to}) {
      styles.u8(c.r);
      styles.u8(c.g);
      styles.u8(c.b);
      styles.u8(c.a);
    }
    styles.u8(0);  // no lines
    styles.append(start.glyph());
    swf_bits b;
    b.u16(id);
    b.rect(0, width_, 0, height_);
    b.rect(0, width_, 0, height_);
    b.u32(static_cast<uint32_t>(styles.bytes().size()));
    b.append(styles.bytes());
    b.append(end.glyph());
    return tag(46, b.bytes(), true);
  }
  // DefineButton2 of (states, character, depth, x, y) records: states 1 up, 2 over, 4 down, 8 hit.
  swf_movie& button(uint16_t id, const std::vector<std::array<int32_t, 5>>& records) {
    swf_bits b;
    b.u16(id);
    b.u8(0);
    b.u16(0);  // no actions
    for (const auto& r : records) {
      b.u8(static_cast<uint8_t>(r[0]));
      b.u16(static_cast<uint16_t>(r[1]));
      b.u16(static_cast<uint16_t>(r[2]));
      put_translate(b, r[3], r[4]);
      b.u8(0x00);  // CXFORMWITHALPHA without terms: 6 zero bits, padded
    }
    b.u8(0);
    return tag(34, b.bytes(), true);
  }
  // A DefineSprite of the inner movie's tags (its stage and rate unused).
  swf_movie& sprite(uint16_t id, const swf_movie& inner) {
    swf_bits b;
    b.u16(id);
    b.u16(inner.frames_);
    b.append(inner.tags_.bytes());
    b.u16(0);
    return tag(39, b.bytes(), true);
  }
  swf_movie& frame_label(const std::string& name) {
    std::vector<uint8_t> body(name.begin(), name.end());
    body.push_back(0);
    return tag(43, body);
  }
  // DoAction of action records (see the action_ helpers), ended by ActionEnd.
  swf_movie& actions(std::vector<uint8_t> records) {
    records.push_back(0);
    return tag(12, records);
  }
  static std::vector<uint8_t> action_stop() { return {0x07}; }
  static std::vector<uint8_t> action_play() { return {0x06}; }
  static std::vector<uint8_t> action_goto(uint16_t frame) {
    return {0x81, 2, 0, static_cast<uint8_t>(frame), static_cast<uint8_t>(frame >> 8)};
  }
  static std::vector<uint8_t> action_goto_label(const std::string& label) {
    std::vector<uint8_t> out{0x8C, static_cast<uint8_t>(label.size() + 1), 0};
    out.insert(out.end(), label.begin(), label.end());
    out.push_back(0);
    return out;
  }
  // Push of an integer then GotoFrame2 (frame numbers count from 1 there).
  static std::vector<uint8_t> action_goto_expression(int32_t frame_number, bool play) {
    std::vector<uint8_t> out{0x96, 5, 0, 7};
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(frame_number) >> (8 * i)));
    out.insert(out.end(), {0x9F, 1, 0, static_cast<uint8_t>(play ? 1 : 0)});
    return out;
  }
  static std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> chunks) {
    std::vector<uint8_t> out;
    for (const auto& p : chunks) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  // DefineBitsLossless (format 5) or DefineBitsLossless2 of RGBA pixels,
  // the top row first; Lossless2 stores them premultiplied.
  swf_movie& lossless(uint16_t id, int w, int h, const std::vector<uint8_t>& rgba, bool with_alpha) {
    std::vector<uint8_t> raw;
    for (int i = 0; i < w * h; ++i) {
      const uint8_t* p = &rgba[static_cast<std::size_t>(i) * 4];
      const unsigned a = with_alpha ? p[3] : 255;
      raw.push_back(static_cast<uint8_t>(a));
      for (int c = 0; c < 3; ++c) raw.push_back(static_cast<uint8_t>(with_alpha ? p[c] * a / 255 : p[c]));
    }
    swf_bits b;
    b.u16(id);
    b.u8(5);
    b.u16(static_cast<uint16_t>(w));
    b.u16(static_cast<uint16_t>(h));
    b.append(packed(raw));
    return tag(with_alpha ? 36 : 20, b.bytes(), true);
  }
  // DefineBitsLossless of format 3: an RGB colour table and one index a
  // pixel, rows padded to 4 bytes.
  swf_movie& lossless_mapped(uint16_t id, int w, int h, const std::vector<swf_colour>& table,
                             const std::vector<uint8_t>& indices) {
    std::vector<uint8_t> raw;
    for (const swf_colour& c : table) raw.insert(raw.end(), {c.r, c.g, c.b});
    const int row = (w + 3) & ~3;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < row; ++x) raw.push_back(x < w ? indices[static_cast<std::size_t>(y) * w + x] : 0);
    swf_bits b;
    b.u16(id);
    b.u8(3);
    b.u16(static_cast<uint16_t>(w));
    b.u16(static_cast<uint16_t>(h));
    b.u8(static_cast<uint8_t>(table.size() - 1));
    b.append(packed(raw));
    return tag(20, b.bytes(), true);
  }
  // DefineBitsJPEG2 of a JPEG file, with the old end-and-start marker pair first.
  swf_movie& jpeg2(uint16_t id, const std::vector<uint8_t>& jpeg) {
    swf_bits b;
    b.u16(id);
    b.append({0xFF, 0xD9, 0xFF, 0xD8});
    b.append(jpeg);
    return tag(21, b.bytes(), true);
  }
  // DefineBitsJPEG3: the JPEG and its alpha plane (one byte a pixel), packed.
  swf_movie& jpeg3(uint16_t id, const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& alpha) {
    swf_bits b;
    b.u16(id);
    b.u32(static_cast<uint32_t>(jpeg.size()));
    b.append(jpeg);
    b.append(packed(alpha));
    return tag(35, b.bytes(), true);
  }
  // JPEGTables with the file's quantisation and Huffman tables, and
  // DefineBits with the rest of it.
  swf_movie& jpeg_split(uint16_t id, const std::vector<uint8_t>& jpeg) {
    std::vector<uint8_t> tables{0xFF, 0xD8}, image{0xFF, 0xD8};
    std::size_t i = 2;
    while (i + 4 <= jpeg.size()) {
      const uint8_t marker = jpeg[i + 1];
      if (marker == 0xDA) {  // start of scan: the rest is the picture
        image.insert(image.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(i), jpeg.end());
        break;
      }
      const std::size_t length = (static_cast<std::size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3]) + 2;
      auto& into = marker == 0xDB || marker == 0xC4 ? tables : image;
      into.insert(into.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(i),
                  jpeg.begin() + static_cast<std::ptrdiff_t>(std::min(i + length, jpeg.size())));
      i += length;
    }
    tables.insert(tables.end(), {0xFF, 0xD9});
    tag(8, tables, true);
    swf_bits b;
    b.u16(id);
    b.append(image);
    return tag(6, b.bytes(), true);
  }

  // DefineFont2 (or DefineFont3 when `font3`) of glyph outlines, codes from 'A' on.
  // With `advances`, a layout of them and the ascent (descent 0) follows.
  swf_movie& font(uint16_t id, const std::vector<swf_shape>& glyphs, bool font3 = false,
                  const std::vector<int16_t>& advances = {}, uint16_t ascent = 0) {
    std::vector<std::vector<uint8_t>> shapes;
    for (const swf_shape& g : glyphs) shapes.push_back(g.glyph());
    swf_bits b;
    b.u16(id);
    b.u8(advances.empty() ? 0x04 : 0x84);  // wide codes, a layout
    b.u8(0);                                // language
    b.u8(1);
    b.u8('T');
    b.u16(static_cast<uint16_t>(glyphs.size()));
    std::size_t offset = 2 * glyphs.size() + 2;
    for (const auto& shape : shapes) {
      b.u16(static_cast<uint16_t>(offset));
      offset += shape.size();
    }
    b.u16(static_cast<uint16_t>(offset));  // the code table
    for (const auto& shape : shapes) b.append(shape);
    for (std::size_t i = 0; i < glyphs.size(); ++i) b.u16(static_cast<uint16_t>('A' + i));
    if (!advances.empty()) {
      b.u16(ascent);
      b.u16(0);  // descent
      b.u16(0);  // leading
      for (const int16_t a : advances) b.u16(static_cast<uint16_t>(a));
      for (std::size_t i = 0; i < glyphs.size(); ++i) b.rect(0, 0, 0, 0);
      b.u16(0);  // no kerning
    }
    return tag(font3 ? 75 : 48, b.bytes(), true);
  }
  // DefineEditText over the whole stage of read-only text in an embedded
  // font (unless `device_font`): align 0 left, 1 right, 2 centre.
  swf_movie& text_field(uint16_t id, uint16_t font, uint16_t height, swf_colour colour, const std::string& text,
                        uint8_t align = 0, bool html = false, bool device_font = false) {
    swf_bits b;
    b.u16(id);
    b.rect(0, width_, 0, height_);
    b.u8(0x80 | 0x08 | 0x04 | 0x01);  // has text, read-only, has colour, has font
    b.u8(static_cast<uint8_t>(0x20 | (html ? 0x02 : 0) | (device_font ? 0 : 0x01)));  // layout, html, outlines
    b.u16(font);
    b.u16(height);
    b.u8(colour.r);
    b.u8(colour.g);
    b.u8(colour.b);
    b.u8(colour.a);
    b.u8(align);
    b.u16(0);
    b.u16(0);
    b.u16(0);
    b.u16(0);
    b.u8(0);  // no variable name
    for (const char c : text) b.u8(static_cast<uint8_t>(c));
    b.u8(0);
    return tag(37, b.bytes(), true);
  }
  struct text_record {
    uint16_t font;
    swf_colour colour;
    int16_t x, y;
    uint16_t height;
    std::vector<std::pair<uint16_t, int16_t>> glyphs;  // index, advance (twips)
  };
  // DefineText2 (RGBA) of the records, the text matrix moving by (x, y).
  swf_movie& text(uint16_t id, const std::vector<text_record>& records, int32_t x = 0, int32_t y = 0) {
    unsigned glyph_bits = 1, advance_bits = 1;
    for (const auto& r : records)
      for (const auto& [index, advance] : r.glyphs) {
        while ((1u << glyph_bits) <= index) ++glyph_bits;
        advance_bits = std::max(advance_bits, swf_bits::bits_for({advance}));
      }
    swf_bits b;
    b.u16(id);
    b.rect(0, width_, 0, height_);
    put_matrix(b, 1, 1, 0, 0, x, y);
    b.u8(static_cast<uint8_t>(glyph_bits));
    b.u8(static_cast<uint8_t>(advance_bits));
    for (const auto& r : records) {
      b.u8(0x80 | 0x08 | 0x04 | 0x02 | 0x01);  // font, colour, y and x given
      b.u16(r.font);
      b.u8(r.colour.r);
      b.u8(r.colour.g);
      b.u8(r.colour.b);
      b.u8(r.colour.a);
      b.u16(static_cast<uint16_t>(r.x));
      b.u16(static_cast<uint16_t>(r.y));
      b.u16(r.height);
      b.u8(static_cast<uint8_t>(r.glyphs.size()));
      for (const auto& [index, advance] : r.glyphs) {
        b.ub(index, glyph_bits);
        b.sb(advance, advance_bits);
      }
      b.align();
    }
    b.u8(0);
    return tag(33, b.bytes(), true);
  }

  std::vector<uint8_t> bytes() const {
    swf_bits body;
    body.rect(0, width_, 0, height_);
    body.u16(rate_);
    body.u16(frames_);
    body.append(tags_.bytes());
    body.u16(0);  // End
    swf_bits out;
    out.u8('F');
    out.u8('W');
    out.u8('S');
    out.u8(10);
    out.u32(static_cast<uint32_t>(8 + body.bytes().size()));
    out.append(body.bytes());
    return out.bytes();
  }

 private:
  static std::vector<uint8_t> packed(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    out.resize(size);
    return out;
  }
  static void put_translate(swf_bits& b, int32_t x, int32_t y) {
    b.ub(0, 1);  // no scale
    b.ub(0, 1);  // no rotation
    const unsigned n = swf_bits::bits_for({x, y});
    b.ub(n, 5);
    b.sb(x, n);
    b.sb(y, n);
    b.align();
  }
  int32_t width_, height_;
  uint16_t rate_, frames_;
  swf_bits tags_;
};

}  // namespace zvr_mtest
