#pragma once
// A small writer of SWF bytes for the tests: the header, shapes with solid
// fills and straight or quadratic edges, placements and frames.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

// One shape's outline, in twips, filled with fill style 1 on the right.
class swf_shape {
 public:
  swf_shape(uint16_t id, swf_colour fill) : id_(id), fill_(fill) {}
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
    out.u8(1);     // one fill
    out.u8(0x00);  // solid
    out.u8(fill_.r);
    out.u8(fill_.g);
    out.u8(fill_.b);
    out.u8(fill_.a);
    out.u8(0);     // no lines
    out.u8(0x10);  // 1 fill bit, 0 line bits
    swf_bits records = records_;
    records.ub(0, 6);  // end of shape
    out.append(records.bytes());
    return out.bytes();
  }

 private:
  uint16_t id_;
  swf_colour fill_;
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
