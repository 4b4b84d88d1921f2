/*
 * Walks a TrueType file along the paths stb_truetype takes for codes 0 to 255 and returns the
 * first problem as a short text, or an empty one when it finds none. The file is read through
 * region, which throws bad_font for a read past its end, and truetype_font_problem turns that into
 * the returned text. font_checker::run goes through the tables in order, because the glyph count
 * and offset format read first decide how the later ones are measured. Each mapped glyph is then
 * checked together with the components it is built from.
 */
#include "widgets/truetype_check.h"

#include <cstdint>
#include <set>

namespace {

// Thrown inside this file only, caught at its one entry point.
struct bad_font {
  std::string what;
};

// Bounded big-endian reads of one region of the file.
class region {
 public:
  // Neither the data nor the name is copied; both must outlive the region.
  region(const unsigned char* base, uint64_t length, const char* name)
      : base_(base), length_(length), name_(name) {}

  uint64_t length() const { return length_; }
  // Offsets are 64 bits wide, so sums built from 32-bit file values do not wrap before they are
  // checked.
  uint8_t u8(uint64_t at) const {
    need(at, 1);
    return base_[at];
  }
  uint16_t u16(uint64_t at) const {
    need(at, 2);
    return static_cast<uint16_t>(base_[at] << 8 | base_[at + 1]);
  }
  int16_t s16(uint64_t at) const { return static_cast<int16_t>(u16(at)); }
  uint32_t u32(uint64_t at) const {
    need(at, 4);
    return static_cast<uint32_t>(base_[at]) << 24 | static_cast<uint32_t>(base_[at + 1]) << 16 |
           static_cast<uint32_t>(base_[at + 2]) << 8 | base_[at + 3];
  }
  region sub(uint64_t at, uint64_t length, const char* name) const {
    // The part gets its own offset 0 and end, so a later read cannot run on into the bytes behind
    // it, even where the file has some.
    if (at > length_ || length > length_ - at) throw bad_font{std::string("truncated ") + name};
    return region(base_ + at, length, name);
  }

 private:
  void need(uint64_t at, uint64_t count) const {
    // Compares with what is left instead of adding, since a sum could wrap. With length 100, a
    // read of 20 at 90 fails because 20 > 10. The first test keeps the subtraction from going
    // below zero.
    if (at > length_ || count > length_ - at) throw bad_font{std::string("truncated ") + name_};
  }
  const unsigned char* base_;
  uint64_t length_;
  const char* name_;
};

class font_checker {
 public:
  font_checker(const unsigned char* data, size_t size) : file_(data, size, "file") {}

  void run() {
    const uint32_t version = file_.u32(0);
    // Tested before the general signature check so that these fonts get a reason of their own.
    if (version == 0x4F54544Fu) throw bad_font{"CFF outlines are not supported"};
    if (version != 0x00010000u && version != 0x74727565u && version != 0x31000000u)
      throw bad_font{"no TrueType signature"};

    const region head = table("head");
    if (head.length() < 54) throw bad_font{"truncated head"};
    // 0 selects 16-bit glyph offsets and 1 selects 32-bit ones; check_glyph and the size of loca
    // depend on it.
    long_offsets_ = head.u16(50);
    if (long_offsets_ > 1) throw bad_font{"unknown glyph location format"};

    const region maxp = table("maxp");
    glyph_count_ = maxp.u16(4);
    if (glyph_count_ == 0) throw bad_font{"no glyphs"};

    const region hhea = table("hhea");
    if (hhea.length() < 36) throw bad_font{"truncated hhea"};
    // The scale for a pixel height is divided by this difference: 1900 - (-500) = 2400 works,
    // while zero or less gives no usable scale.
    if (hhea.s16(4) - hhea.s16(6) <= 0) throw bad_font{"no line height"};
    const uint32_t long_metrics = hhea.u16(34);
    if (long_metrics == 0) throw bad_font{"no horizontal metrics"};
    const region hmtx = table("hmtx");
    // The first long_metrics glyphs take 4 bytes each, the rest only 2. 300 glyphs with 250 long
    // metrics need 1000 + 100 = 1100 bytes.
    const uint64_t metrics_size =
        glyph_count_ <= long_metrics ? 4ull * glyph_count_
                                     : 4ull * long_metrics + 2ull * (glyph_count_ - long_metrics);
    // Called only for its bounds check; the returned region is not needed.
    hmtx.sub(0, metrics_size, "hmtx");

    loca_ = table("loca");
    // One entry more than there are glyphs, because a glyph ends where the next begins: 300 glyphs
    // with short offsets need 602 bytes.
    loca_.sub(0, (glyph_count_ + 1ull) * (long_offsets_ ? 4 : 2), "loca");
    glyf_ = table("glyf");

    const region cmap = table("cmap");
    const region map = character_map(cmap);
    // The same 256 codes that bake_size bakes.
    for (int code = 0; code < 256; ++code) {
      const int64_t glyph = glyph_of(map, code);
      if (glyph < 0 || glyph >= glyph_count_) throw bad_font{"character map names a missing glyph"};
      check_glyph(static_cast<uint32_t>(glyph), 0);
    }
  }

 private:
  // The first directory entry with the tag, as stb_truetype finds it. A
  // table at offset 0 is missing to stb_truetype, which then refuses the font.
  region table(const char* tag) const {
    const uint32_t count = file_.u16(4);
    file_.sub(12, 16ull * count, "table directory");
    for (uint32_t i = 0; i < count; ++i) {
      // Records of 16 bytes follow a 12-byte header; the offset lies at 8 and the length at 12
      // within a record.
      const uint64_t entry = 12 + 16ull * i;
      bool match = true;
      for (int k = 0; k < 4; ++k) match = match && file_.u8(entry + k) == static_cast<uint8_t>(tag[k]);
      if (!match) continue;
      const uint32_t offset = file_.u32(entry + 8);
      if (offset == 0) break;
      return file_.sub(offset, file_.u32(entry + 12), tag);
    }
    throw bad_font{std::string("no ") + tag + " table"};
  }

  // The last Unicode subtable, as stb_truetype picks it; it may run to the
  // end of the cmap table.
  region character_map(const region& cmap) const {
    const uint32_t count = cmap.u16(2);
    // 0 stands for none found; a later matching record replaces an earlier one.
    uint64_t chosen = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t record = 4 + 8ull * i;
      const uint16_t platform = cmap.u16(record);
      const uint16_t encoding = cmap.u16(record + 2);
      if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)
        chosen = cmap.u32(record + 4);
    }
    if (chosen == 0) throw bad_font{"no Unicode character map"};
    if (chosen >= cmap.length()) throw bad_font{"truncated cmap"};
    return cmap.sub(chosen, cmap.length() - chosen, "cmap");
  }

  // Mirrors stb_truetype's lookup read for read, each one bounded.
  static int64_t glyph_of(const region& map, int code) {
    const uint16_t format = map.u16(0);
    switch (format) {
      case 0: {
        const int32_t bytes = map.u16(2);
        // The map follows a 6-byte header: a stored length of 262 covers codes 0 to 255. Codes
        // beyond it get glyph 0, the missing glyph.
        return code < bytes - 6 ? map.u8(6 + code) : 0;
      }
      case 6: {
        const uint32_t first = map.u16(6), count = map.u16(8);
        const uint32_t c = static_cast<uint32_t>(code);
        // With first 32, code 65 is entry 33 and is read at 10 + 66 = 76.
        return c >= first && c < first + count ? map.u16(10 + (c - first) * 2ull) : 0;
      }
      case 4: {
        // The header stores this count and the search values doubled.
        const uint32_t segments = map.u16(6) >> 1;
        uint32_t range = map.u16(8) >> 1;
        uint32_t selector = map.u16(10);
        const uint32_t shift = map.u16(12) >> 1;
        const uint32_t end_count = 14;
        uint32_t search = end_count;
        if (static_cast<uint32_t>(code) >= map.u16(search + shift * 2ull)) search += shift * 2;
        search -= 2;
        // The selector has 16 bits, so the loop ends whatever the file says, and each probe is
        // bounded by the region.
        while (selector) {
          range = (range >> 1) & 0xFFFFu;
          const uint16_t end = map.u16(static_cast<uint32_t>(search + range * 2));
          if (static_cast<uint32_t>(code) > end) search += range * 2;
          --selector;
        }
        // The search position was kept one entry low; this step puts it on the segment that may
        // hold the code.
        search += 2;
        const uint16_t item = static_cast<uint16_t>((search - end_count) >> 1);
        // Four arrays follow each other, with 2 spare bytes after the first. For 10 segments the
        // end codes start at 14, start codes at 36, deltas at 56 and offsets at 76.
        const uint16_t start = map.u16(14 + segments * 2ull + 2 + 2ull * item);
        const uint16_t last = map.u16(end_count + 2ull * item);
        if (code < start || code > last) return 0;
        const uint16_t offset = map.u16(14 + segments * 6ull + 2 + 2ull * item);
        // Without an offset the glyph is the code plus the delta, cut to 16 bits: code 65 with
        // delta -36 is glyph 29.
        if (offset == 0)
          return static_cast<uint16_t>(code + map.s16(14 + segments * 4ull + 2 + 2ull * item));
        // The offset counts from its own place in the offsets array, hence the position of that
        // entry in the sum.
        return map.u16(offset + (code - start) * 2ull + 14 + segments * 6ull + 2 + 2ull * item);
      }
      case 12:
      case 13: {
        const uint32_t groups = map.u32(12);
        int32_t low = 0, high = static_cast<int32_t>(groups);
        while (low < high) {
          const int32_t mid = low + ((high - low) >> 1);
          const uint32_t start_char = map.u32(16 + mid * 12ull);
          const uint32_t end_char = map.u32(16 + mid * 12ull + 4);
          const uint32_t c = static_cast<uint32_t>(code);
          if (c < start_char) {
            high = mid;
          } else if (c > end_char) {
            low = mid + 1;
          } else {
            // Format 12 counts on through the group: start 32 with glyph 3 makes code 65 glyph 36.
            // Format 13 gives the whole group one glyph.
            const uint32_t start_glyph = map.u32(16 + mid * 12ull + 8);
            // stb_truetype returns an int.
            return format == 12 ? static_cast<int32_t>(start_glyph + c - start_char)
                                : static_cast<int32_t>(start_glyph);
          }
        }
        return 0;
      }
      default:
        throw bad_font{"unsupported character map format " + std::to_string(format)};
    }
  }

  void check_glyph(uint32_t glyph, int depth) {
    if (checked_.count(glyph)) return;
    // A glyph enters checked_ only after it has passed, so a compound that contains itself is not
    // stopped by the test above; this limit ends it.
    if (depth > 16) throw bad_font{"compound glyphs nested too deep"};
    uint64_t begin, end;
    if (long_offsets_) {
      begin = loca_.u32(glyph * 4ull);
      end = loca_.u32(glyph * 4ull + 4);
    } else {
      // Short offsets count in units of 2 bytes: a stored 150 means byte 300.
      begin = loca_.u16(glyph * 2ull) * 2ull;
      end = loca_.u16(glyph * 2ull + 2) * 2ull;
    }
    // An empty glyph, such as a space, has no header to read.
    if (begin == end) {
      checked_.insert(glyph);
      return;
    }
    if (begin > end || end > glyf_.length()) throw bad_font{"glyph outside the glyf table"};
    const region g = glyf_.sub(begin, end - begin, "glyph");
    const int16_t contours = g.s16(0);
    // The bitmap size is derived from this box, so its corners must be in order.
    if (g.s16(2) > g.s16(6) || g.s16(4) > g.s16(8)) throw bad_font{"inverted glyph box"};
    if (contours > 0)
      check_simple_glyph(g, contours);
    else if (contours < 0)
      check_compound_glyph(g, depth);
    checked_.insert(glyph);
  }

  static void check_simple_glyph(const region& g, int contours) {
    int32_t previous_end = -1;
    for (int c = 0; c < contours; ++c) {
      const int32_t end = g.u16(10 + 2ull * c);
      // Strictly rising ends give each contour at least one point; starting from -1 lets the first
      // one end at point 0.
      if (end <= previous_end) throw bad_font{"contour end points out of order"};
      previous_end = end;
    }
    const uint32_t points = static_cast<uint32_t>(previous_end) + 1;
    const uint32_t instructions = g.u16(10 + 2ull * contours);
    // The flags start after the 10-byte header, the end points, the instruction count and the
    // instructions: 2 contours and 20 instruction bytes give 10 + 4 + 2 + 20 = 36.
    uint64_t at = 10 + 2ull * contours + 2 + instructions;

    std::string flags(points, '\0');
    uint8_t flag = 0, repeat = 0;
    for (uint32_t i = 0; i < points; ++i) {
      if (repeat == 0) {
        flag = g.u8(at++);
        // A repeat byte of 3 makes the flag stand for four points, this one and the next three.
        if (flag & 8) repeat = g.u8(at++);
      } else {
        --repeat;
      }
      flags[i] = static_cast<char>(flag);
    }
    uint64_t coordinate_bytes = 0;
    for (uint32_t i = 0; i < points; ++i) {
      const uint8_t f = static_cast<uint8_t>(flags[i]);
      // An x takes one byte with bit 2 set, none with only bit 16 set (same as before), else two;
      // the next line does the same for y with bits 4 and 32.
      coordinate_bytes += (f & 2) ? 1 : ((f & 16) ? 0 : 2);
      coordinate_bytes += (f & 4) ? 1 : ((f & 32) ? 0 : 2);
    }
    g.sub(at, coordinate_bytes, "glyph");
    // stb_truetype looks one point past a contour that starts off the curve;
    // past the last point that would leave its buffer.
    const uint32_t last_start = contours > 1 ? g.u16(10 + 2ull * (contours - 2)) + 1u : 0u;
    // With contour ends 3 and 4, the last contour is point 4 alone, which is also the last point,
    // so it must lie on the curve.
    if (last_start == points - 1 && !(static_cast<uint8_t>(flags[last_start]) & 1))
      throw bad_font{"single off-curve point closing a glyph"};
  }

  void check_compound_glyph(const region& g, int depth) {
    uint64_t at = 10;
    bool more = true;
    while (more) {
      const uint16_t flags = g.u16(at);
      const uint16_t component = g.u16(at + 2);
      at += 4;
      // Without this bit the two arguments are point numbers to be matched, not offsets.
      if (!(flags & 2)) throw bad_font{"compound glyph placed by point numbers"};
      at += (flags & 1) ? 4 : 2;
      // A transform adds one, two or four 2-byte values, and the first bit set in this order
      // decides.
      if (flags & (1 << 3))
        at += 2;
      else if (flags & (1 << 6))
        at += 4;
      else if (flags & (1 << 7))
        at += 8;
      g.sub(0, at, "glyph");
      // Out-of-range components are skipped by stb_truetype itself.
      if (component < glyph_count_) check_glyph(component, depth + 1);
      // Each record takes at least 6 bytes, so a chain that never clears this bit still runs into
      // the end of the glyph.
      more = flags & (1 << 5);
    }
  }

  region file_;
  // Empty until run assigns the real tables; a read before that would throw.
  region loca_{nullptr, 0, "loca"};
  region glyf_{nullptr, 0, "glyf"};
  uint32_t glyph_count_ = 0;
  uint16_t long_offsets_ = 0;
  std::set<uint32_t> checked_;
};

}  // namespace

std::string truetype_font_problem(const unsigned char* data, size_t size) {
  if (!data || size == 0) return "empty file";
  try {
    font_checker checker(data, size);
    checker.run();
  } catch (const bad_font& e) {
    return e.what;
  }
  return {};
}
