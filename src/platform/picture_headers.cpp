#include "platform/picture_headers.h"

#include "platform/picture_bounds.h"

#include <FreeImage.h>

#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>

namespace zvr_picture {

namespace {

// What is read of a file at once: a GIF's first picture may follow long
// extension blocks; the box and chunk walks read further on demand.
constexpr std::size_t k_head_bytes = 1u << 20;
// Boxes and chunks walked before the size must have come: a file of many
// empty chunks is no picture anyone made.
constexpr int k_max_steps = 4096;
// What is read at once of a later part: a JPEG's tables and application
// segments before its frame header, an X bitmap's defines, its bits.
constexpr std::size_t k_block_bytes = 1u << 16;

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>((p[0] << 8) | p[1]); }
int32_t be16_signed(const uint8_t* p) { return static_cast<int16_t>(be16(p)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
uint64_t be64(const uint8_t* p) { return (static_cast<uint64_t>(be32(p)) << 32) | be32(p + 4); }

bool starts_with(const uint8_t* b, std::size_t n, const char* magic, std::size_t m) {
  return n >= m && std::memcmp(b, magic, m) == 0;
}

t_header_size sized(uint32_t w, uint32_t h, uint32_t bits = 32) {
  t_header_size s;
  s.known = s.matched = true;
  s.width = w;
  s.height = h;
  s.bits_per_pixel = bits;
  return s;
}

// FreeImage's GIF reader allocates the first picture's own size, which may
// exceed the logical screen: the larger of both counts.
t_header_size gif_size(const uint8_t* b, std::size_t n) {
  t_header_size s;
  if (!starts_with(b, n, "GIF87a", 6) && !starts_with(b, n, "GIF89a", 6)) return s;
  s.matched = true;
  if (n < 13) return s;
  const uint32_t w = le16(b + 6), h = le16(b + 8);
  std::size_t at = 13;
  if (b[10] & 0x80) at += 3u * (1u << ((b[10] & 7) + 1));
  while (at < n) {
    if (b[at] == 0x2C) {
      if (at + 9 > n) return s;
      return sized(std::max(w, le16(b + at + 5)), std::max(h, le16(b + at + 7)));
    }
    if (b[at] != 0x21 || at + 2 > n) return s;
    at += 2;
    while (at < n && b[at] != 0) at += b[at] + 1u;
    ++at;
  }
  return s;
}

t_header_size dds_size(const uint8_t* b, std::size_t n) {
  t_header_size s;
  if (!starts_with(b, n, "DDS ", 4)) return s;
  s.matched = true;
  if (n < 20) return s;
  return sized(le32(b + 16), le32(b + 12));
}

t_header_size sgi_size(const uint8_t* b, std::size_t n) {
  t_header_size s;
  if (n < 2 || be16(b) != 474) return s;
  s.matched = true;
  if (n < 12) return s;
  const uint32_t channels = std::max<uint32_t>(1, be16(b + 10));
  return sized(be16(b + 6), be16(b + 8), channels * 8u * std::max<uint32_t>(1, b[3]));
}

// Type 0 only, as FreeImage reads it; its numbers are 7 bits a byte.
t_header_size wbmp_size(const uint8_t* b, std::size_t n) {
  t_header_size s;
  if (n < 2 || b[0] != 0) return s;
  s.matched = true;
  if (b[1] & 0x80) return s;  // extension headers: not walked
  std::size_t at = 2;
  const auto number = [&](uint32_t& out) {
    out = 0;
    for (int i = 0; i < 5 && at < n; ++i) {
      const uint8_t c = b[at++];
      out = (out << 7) | (c & 0x7F);
      if (!(c & 0x80)) return true;
    }
    return false;
  };
  uint32_t w = 0, h = 0;
  if (!number(w) || !number(h)) return s;
  return sized(w, h);
}

// A JPEG 2000 code stream from `at`: its SIZ marker segment, which the
// decoder sizes the picture by. The decoder holds every sample in 32 bits.
t_header_size siz_size(const t_picture_bytes& bytes, uint64_t at) {
  t_header_size s;
  uint8_t b[42];
  if (!bytes.read(at, 2, b) || b[0] != 0xFF || b[1] != 0x4F) return s;
  s.matched = true;
  if (!bytes.read(at, sizeof b, b) || b[2] != 0xFF || b[3] != 0x51) return s;
  const uint32_t length = be16(b + 4);
  const uint32_t x = be32(b + 8), y = be32(b + 12), x0 = be32(b + 16), y0 = be32(b + 20);
  const uint32_t tile_w = be32(b + 24), tile_h = be32(b + 28);
  const uint32_t components = be16(b + 40);
  if (components == 0 || length != 38 + 3 * components || x <= x0 || y <= y0 || tile_w == 0 || tile_h == 0) return s;
  return sized(x - x0, y - y0, components * 32u);
}

// A JP2 file: the code stream's SIZ rules, the header box's "ihdr" counts
// as well when it claims more.
t_header_size jp2_size(const t_picture_bytes& bytes) {
  static const uint8_t signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  t_header_size s;
  if (bytes.head_size() < sizeof signature || std::memcmp(bytes.head(), signature, sizeof signature) != 0) return s;
  s.matched = true;
  t_header_size header_box;
  // Walks the boxes of [from, to) for `want`; false when it is not there.
  const auto find_box = [&bytes](uint64_t from, uint64_t to, const char* want, uint64_t& content,
                                 uint64_t& content_end) {
    uint64_t at = from;
    for (int step = 0; step < k_max_steps && at < to; ++step) {
      uint8_t h[16];
      if (!bytes.read(at, 8, h)) return false;
      uint64_t length = be32(h);
      uint64_t header = 8;
      if (length == 1) {
        if (!bytes.read(at, 16, h)) return false;
        length = be64(h + 8);
        header = 16;
      } else if (length == 0) {
        length = to - at;  // to the end
      }
      if (length < header || length > to - at) return false;
      if (std::memcmp(h + 4, want, 4) == 0) {
        content = at + header;
        content_end = at + length;
        return true;
      }
      at += length;
    }
    return false;
  };
  const uint64_t all = std::numeric_limits<uint64_t>::max();
  uint64_t content = 0, end = 0;
  if (find_box(0, all, "jp2h", content, end)) {
    uint64_t ihdr = 0, ihdr_end = 0;
    uint8_t h[8];
    if (find_box(content, end, "ihdr", ihdr, ihdr_end) && ihdr_end - ihdr >= 8 && bytes.read(ihdr, 8, h))
      header_box = sized(be32(h + 4), be32(h));
  }
  if (!find_box(0, all, "jp2c", content, end)) return s;
  t_header_size stream = siz_size(bytes, content);
  if (!stream.known) return s;
  if (header_box.known) {
    stream.width = std::max(stream.width, header_box.width);
    stream.height = std::max(stream.height, header_box.height);
  }
  return stream;
}

// The frame header of a JPEG in b[0, n): false when it is not there.
bool jpeg_frame_size(const uint8_t* b, std::size_t n, uint32_t& w, uint32_t& h) {
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  std::size_t at = 2;
  while (at + 4 <= n) {
    if (b[at] != 0xFF) return false;
    const uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > n) return false;
      h = be16(b + at + 5);
      w = be16(b + at + 7);
      return true;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // the picture data before any frame
    at += 2 + be16(b + at + 2);
  }
  return false;
}

// MNG's chunks: its frame (MHDR, first), then its first picture, a PNG
// (IHDR) or a JNG (JHDR, whose JPEG colour and alpha data are decoded at
// their own frame sizes). The largest of them counts.
t_header_size mng_size(const t_picture_bytes& bytes) {
  static const char signature[8] = {'\x8A', 'M', 'N', 'G', '\r', '\n', '\x1A', '\n'};
  t_header_size s;
  if (!starts_with(bytes.head(), bytes.head_size(), signature, sizeof signature)) return s;
  s.matched = true;
  uint32_t w = 0, h = 0;
  bool picture = false, jng = false, colour_seen = false, alpha_seen = false;
  uint64_t at = sizeof signature;
  for (int step = 0; step < k_max_steps; ++step) {
    uint8_t c[8];
    if (!bytes.read(at, sizeof c, c)) return s;
    const uint32_t length = be32(c);
    const uint64_t data = at + 8;
    if (length > 0x7FFFFFFFu) return s;
    const auto is = [&c](const char* type) { return std::memcmp(c + 4, type, 4) == 0; };
    if (step == 0 && !is("MHDR")) return s;
    if (is("MHDR") || is("IHDR") || is("JHDR")) {
      uint8_t size[8];
      if (length < sizeof size || !bytes.read(data, sizeof size, size)) return s;
      w = std::max(w, be32(size));
      h = std::max(h, be32(size + 4));
      if (!is("MHDR")) {
        picture = true;
        jng = is("JHDR");
        if (!jng) break;
      }
    } else if (jng && ((is("JDAT") && !colour_seen) || (is("JDAA") && !alpha_seen))) {
      std::vector<uint8_t> jpeg(std::min<std::size_t>(length, k_block_bytes));
      uint32_t jw = 0, jh = 0;
      if (!bytes.read(data, jpeg.size(), jpeg.data()) || !jpeg_frame_size(jpeg.data(), jpeg.size(), jw, jh)) return s;
      w = std::max(w, jw);
      h = std::max(h, jh);
      (is("JDAT") ? colour_seen : alpha_seen) = true;
    } else if (is("IEND") || is("MEND")) {
      break;
    }
    at = data + length + 4;  // and the CRC
  }
  if (!picture || (jng && !colour_seen)) return s;
  return sized(w, h);
}

// Reads a picture's bytes one at a time from `at`, a block at a time.
class t_cursor {
 public:
  t_cursor(const t_picture_bytes& bytes, uint64_t at) : bytes_(bytes), at_(at) {}
  // The next byte, or -1 at the end.
  int next() {
    if (used_ == block_.size()) {
      if (at_ >= bytes_.size()) return -1;
      block_.resize(static_cast<std::size_t>(std::min<uint64_t>(k_block_bytes, bytes_.size() - at_)));
      if (!bytes_.read(at_, block_.size(), block_.data())) return -1;
      at_ += block_.size();
      used_ = 0;
    }
    return block_[used_++];
  }

 private:
  const t_picture_bytes& bytes_;
  uint64_t at_;
  std::vector<uint8_t> block_;
  std::size_t used_ = 0;
};

bool is_hex(int c) { return c >= 0 && std::isxdigit(c); }

// The bits of an X bitmap after its "{": `count` values of `digits` hex
// digits each ("0x.."), apart by blanks and commas, then the "}". The
// decoder reads anything else, too few values among them, without ever
// ending.
bool xbm_bits_whole(const t_picture_bytes& bytes, uint64_t from, uint64_t count, int digits) {
  t_cursor in(bytes, from);
  int c = in.next();
  for (uint64_t i = 0; i < count; ++i) {
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') c = in.next();
    if (c != '0') return false;
    c = in.next();
    if (c != 'x' && c != 'X') return false;
    for (int d = 0; d < digits; ++d)
      if (!is_hex(c = in.next())) return false;
    c = in.next();
    if (is_hex(c)) return false;
  }
  // Closed: the decoder does not always end on bits that end the file.
  while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') c = in.next();
  return c == '}';
}

// An X bitmap is C source: "#define NAME_width 320" and "..._height 240"
// before its bits. Only decimal sizes are read, as by the decoder.
t_header_size xbm_size(const t_picture_bytes& bytes) {
  const uint8_t* const b = bytes.head();
  const std::size_t n = bytes.head_size();
  t_header_size s;
  const std::string text(reinterpret_cast<const char*>(b), std::min<std::size_t>(n, k_block_bytes));
  const std::string::size_type bits = text.find('{');
  const std::string header = text.substr(0, bits);
  if (header.find("#define") == std::string::npos) return s;
  s.matched = true;
  // The decoder reads lines of text: a control byte among them (a NUL) stops
  // it for good.
  for (const char ch : header) {
    const auto u = static_cast<unsigned char>(ch);
    if ((u < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') || u >= 0x7F) return s;
  }
  bool have_w = false, have_h = false;
  uint32_t w = 0, h = 0;
  for (std::string::size_type at = header.find("#define"); at != std::string::npos;
       at = header.find("#define", at + 7)) {
    std::string::size_type p = at + 7;
    const auto blank = [&] {
      while (p < header.size() && (header[p] == ' ' || header[p] == '\t')) ++p;
    };
    blank();
    const std::string::size_type name_from = p;
    while (p < header.size() && !std::isspace(static_cast<unsigned char>(header[p]))) ++p;
    const std::string name = header.substr(name_from, p - name_from);
    blank();
    uint64_t value = 0;
    const std::string::size_type digits_from = p;
    while (p < header.size() && std::isdigit(static_cast<unsigned char>(header[p]))) {
      value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(header[p] - '0'), 0xFFFFFFFFu);
      ++p;
    }
    const bool number = p > digits_from;
    const auto ends_with = [&name](const char* tail) {
      const std::size_t m = std::strlen(tail);
      return name.size() >= m && name.compare(name.size() - m, m, tail) == 0;
    };
    if (ends_with("width") && !have_w) {
      if (!number) return s;
      w = static_cast<uint32_t>(value);
      have_w = true;
    } else if (ends_with("height") && !have_h) {
      if (!number) return s;
      h = static_cast<uint32_t>(value);
      have_h = true;
    }
  }
  if (!have_w || !have_h || bits == std::string::npos) return s;
  // Past any bound the size is refused anyway: its bits are not read.
  const uint64_t pixels = static_cast<uint64_t>(w) * h;
  if (pixels <= k_memory_bytes / 4) {
    const std::string::size_type declaration = header.find('\n', header.rfind("#define"));
    const bool shorts = declaration != std::string::npos && header.find("short", declaration) != std::string::npos;
    const uint64_t per_row = shorts ? (uint64_t{w} + 15) / 16 : (uint64_t{w} + 7) / 8;
    if (!xbm_bits_whole(bytes, bits + 1, per_row * h, shorts ? 4 : 2)) return s;
  }
  return sized(w, h);
}

// A QuickDraw picture: its frame (after a 512-byte file header, or without
// one), and the larger source rectangle of an extended version 2 header.
// Version 1 pictures are not read: their decoder can run past the end of
// the file without ever ending.
t_header_size pict_size(const uint8_t* b, std::size_t n) {
  t_header_size s;
  for (const std::size_t base : {std::size_t{512}, std::size_t{0}}) {
    if (n < base + 14) continue;
    const uint8_t* p = b + base;
    const bool v2 = be16(p + 10) == 0x0011 && be16(p + 12) == 0x02FF;
    const bool v1 = p[10] == 0x11 && p[11] == 0x01;
    if (!v1 && !v2) continue;
    s.matched = true;
    if (v1) {
      s.variant_unread = true;
      return s;
    }
    int32_t w = be16_signed(p + 8) - be16_signed(p + 4);
    int32_t h = be16_signed(p + 6) - be16_signed(p + 2);
    if (w <= 0 || h <= 0) return s;
    if (v2 && n >= base + 36 && be16(p + 14) == 0x0C00 && be16(p + 16) == 0xFFFE) {
      const uint8_t* r = p + 28;  // top, left, bottom, right
      w = std::max(w, be16_signed(r + 6) - be16_signed(r + 2));
      h = std::max(h, be16_signed(r + 4) - be16_signed(r));
    }
    return sized(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  }
  return s;
}

// An IFF picture (ILBM or PBM): its bitmap header chunk, before the body.
// Every chunk before the body lies whole in the file: the decoder walks
// chunks past the file's end without ever ending.
t_header_size iff_size(const t_picture_bytes& bytes) {
  t_header_size s;
  uint8_t form[12];
  if (!bytes.read(0, sizeof form, form) || std::memcmp(form, "FORM", 4) != 0) return s;
  if (std::memcmp(form + 8, "ILBM", 4) != 0 && std::memcmp(form + 8, "PBM ", 4) != 0) return s;
  s.matched = true;
  t_header_size header;
  uint64_t at = sizeof form;
  for (int step = 0; step < k_max_steps; ++step) {
    uint8_t c[8];
    if (!bytes.read(at, sizeof c, c)) return s;
    if (std::memcmp(c, "BODY", 4) == 0) return header.known ? header : s;
    const uint32_t length = be32(c + 4);
    const uint64_t next = at + 8 + static_cast<uint64_t>(length) + (length & 1u);
    if (next > bytes.size()) return s;
    if (std::memcmp(c, "BMHD", 4) == 0 && !header.known) {
      uint8_t h[20];
      if (length < sizeof h || !bytes.read(at + 8, sizeof h, h)) return s;
      const uint32_t planes = h[8];
      header = sized(be16(h), be16(h + 2), std::max<uint32_t>(8, planes));
    }
    at = next;
  }
  return s;
}

}  // namespace

t_picture_bytes::t_picture_bytes(const uint8_t* data, std::size_t size)
    : head_(data), head_size_(size), size_(size) {}

t_picture_bytes::t_picture_bytes(std::FILE* file) : file_(file) {
  if (!file_) return;
  own_.resize(k_head_bytes);
  std::rewind(file_);
  own_.resize(std::fread(own_.data(), 1, own_.size(), file_));
  head_ = own_.data();
  head_size_ = own_.size();
  size_ = head_size_;
  if (head_size_ == k_head_bytes && fseeko(file_, 0, SEEK_END) == 0) {
    const off_t end = ftello(file_);
    if (end > 0) size_ = static_cast<uint64_t>(end);
  }
}

bool t_picture_bytes::read(uint64_t at, std::size_t n, uint8_t* out) const {
  if (at <= head_size_ && n <= head_size_ - at) {
    if (n > 0) std::memcpy(out, head_ + at, n);
    return true;
  }
  // Past the head: only a file has more.
  if (!file_ || head_size_ < k_head_bytes || at > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
  if (fseeko(file_, static_cast<off_t>(at), SEEK_SET) != 0) return false;
  return std::fread(out, 1, n, file_) == n;
}

bool has_own_reader(int format_value) {
  switch (static_cast<FREE_IMAGE_FORMAT>(format_value)) {
    case FIF_GIF:
    case FIF_DDS:
    case FIF_SGI:
    case FIF_WBMP:
    case FIF_KOALA:
    case FIF_J2K:
    case FIF_JP2:
    case FIF_MNG:
    case FIF_XBM:
    case FIF_PICT:
    case FIF_IFF:
      return true;
    default:
      return false;
  }
}

t_header_size read_own_header(int format_value, const t_picture_bytes& bytes) {
  const uint8_t* const b = bytes.head();
  const std::size_t n = bytes.head_size();
  switch (static_cast<FREE_IMAGE_FORMAT>(format_value)) {
    case FIF_GIF: return gif_size(b, n);
    case FIF_DDS: return dds_size(b, n);
    case FIF_SGI: return sgi_size(b, n);
    case FIF_WBMP: return wbmp_size(b, n);
    case FIF_KOALA: return sized(320, 200);  // always the C64's screen
    case FIF_J2K: return siz_size(bytes, 0);
    case FIF_JP2: return jp2_size(bytes);
    case FIF_MNG: return mng_size(bytes);
    case FIF_XBM: return xbm_size(bytes);
    case FIF_PICT: return pict_size(b, n);
    case FIF_IFF: return iff_size(bytes);
    default: return {};
  }
}

}  // namespace zvr_picture
