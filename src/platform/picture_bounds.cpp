#include "platform/picture_bounds.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace zvr_picture {

namespace {

// What the own header readers look at of a file: a GIF's first picture may
// follow long extension blocks, anything further is refused.
constexpr std::size_t k_head_bytes = 1u << 20;

struct t_bitmap_unload {
  void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
struct t_memory_close {
  void operator()(FIMEMORY* m) const { FreeImage_CloseMemory(m); }
};
using t_bitmap = std::unique_ptr<FIBITMAP, t_bitmap_unload>;
using t_memory = std::unique_ptr<FIMEMORY, t_memory_close>;

// A header as read: `known` false with `matched` true is a file of the
// format whose size could not be found.
struct t_size {
  bool known = false;
  bool matched = false;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits_per_pixel = 32;
};

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>((p[0] << 8) | p[1]); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// FreeImage's GIF reader allocates the first picture's own size, which may
// exceed the logical screen: the larger of both counts.
t_size gif_size(const uint8_t* b, std::size_t n) {
  t_size s;
  if (n < 6 || (std::string(reinterpret_cast<const char*>(b), 6) != "GIF87a" &&
                std::string(reinterpret_cast<const char*>(b), 6) != "GIF89a"))
    return s;
  s.matched = true;
  if (n < 13) return s;
  uint32_t w = le16(b + 6), h = le16(b + 8);
  std::size_t at = 13;
  if (b[10] & 0x80) at += 3u * (1u << ((b[10] & 7) + 1));
  while (at < n) {
    if (b[at] == 0x2C) {
      if (at + 9 > n) return s;
      s.width = std::max(w, le16(b + at + 5));
      s.height = std::max(h, le16(b + at + 7));
      s.known = true;
      return s;
    }
    if (b[at] != 0x21 || at + 2 > n) return s;
    at += 2;
    while (at < n && b[at] != 0) at += b[at] + 1u;
    ++at;
  }
  return s;
}

t_size dds_size(const uint8_t* b, std::size_t n) {
  t_size s;
  if (n < 4 || b[0] != 'D' || b[1] != 'D' || b[2] != 'S' || b[3] != ' ') return s;
  s.matched = true;
  if (n < 20) return s;
  s.height = le32(b + 12);
  s.width = le32(b + 16);
  s.known = true;
  return s;
}

t_size sgi_size(const uint8_t* b, std::size_t n) {
  t_size s;
  if (n < 2 || be16(b) != 474) return s;
  s.matched = true;
  if (n < 12) return s;
  s.width = be16(b + 6);
  s.height = be16(b + 8);
  const uint32_t channels = std::max<uint32_t>(1, be16(b + 10));
  s.bits_per_pixel = channels * 8u * std::max<uint32_t>(1, b[3]);
  s.known = true;
  return s;
}

// Type 0 only, as FreeImage reads it; its numbers are 7 bits a byte.
t_size wbmp_size(const uint8_t* b, std::size_t n) {
  t_size s;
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
  if (!number(s.width) || !number(s.height)) return s;
  s.known = true;
  return s;
}

bool own_reader(FREE_IMAGE_FORMAT format) {
  return format == FIF_GIF || format == FIF_DDS || format == FIF_SGI || format == FIF_WBMP || format == FIF_KOALA;
}

t_size own_size(FREE_IMAGE_FORMAT format, const uint8_t* b, std::size_t n) {
  switch (format) {
    case FIF_GIF: return gif_size(b, n);
    case FIF_DDS: return dds_size(b, n);
    case FIF_SGI: return sgi_size(b, n);
    case FIF_WBMP: return wbmp_size(b, n);
    case FIF_KOALA: {
      t_size s;  // always the C64's screen
      s.known = s.matched = true;
      s.width = 320;
      s.height = 200;
      return s;
    }
    default: return {};
  }
}

t_size from_header_bitmap(FIBITMAP* header) {
  t_size s;
  if (!header) return s;
  s.known = s.matched = true;
  s.width = FreeImage_GetWidth(header);
  s.height = FreeImage_GetHeight(header);
  s.bits_per_pixel = FreeImage_GetBPP(header);
  return s;
}

std::string format_name(FREE_IMAGE_FORMAT format) {
  const char* name = FreeImage_GetFormatFromFIF(format);
  return name ? name : "unknown";
}

std::string number(uint64_t n) { return std::to_string(n); }

t_check judge(const t_size& size, FREE_IMAGE_FORMAT format, const t_bound& bound, const std::string& name) {
  t_check c;
  if (!size.known) {
    if (!size.matched) return c;  // unreadable: the decoder says why
    c.state = t_header_state::refused;
    c.message = "ME016: Picture refused: " + name + ": the size of this " + format_name(format) +
                " file cannot be read before decoding it";
    return c;
  }
  c.width = size.width;
  c.height = size.height;
  c.bits_per_pixel = size.bits_per_pixel;
  const uint64_t per_pixel = std::max<uint64_t>(4, (static_cast<uint64_t>(size.bits_per_pixel) + 7) / 8);
  const uint64_t pixels = static_cast<uint64_t>(size.width) * size.height;
  c.bytes = pixels > std::numeric_limits<uint64_t>::max() / per_pixel ? std::numeric_limits<uint64_t>::max()
                                                                       : pixels * per_pixel;
  const bool side_ok = bound.max_side == 0 || std::max(size.width, size.height) <= bound.max_side;
  if (size.width > 0 && size.height > 0 && side_ok && c.bytes <= bound.max_bytes) {
    c.state = t_header_state::fits;
    return c;
  }
  c.state = t_header_state::refused;
  std::string limit = number(bound.max_bytes) + " bytes";
  if (bound.max_side > 0) limit = number(bound.max_side) + " pixels a side and " + limit;
  c.message = "ME016: Picture refused: " + name + " is " + number(size.width) + " x " + number(size.height) +
              " pixels (" + number(c.bytes) + " bytes decoded), past the bound of " + limit;
  return c;
}

std::vector<uint8_t> file_head(const std::string& path) {
  std::vector<uint8_t> head;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return head;
  head.resize(k_head_bytes);
  head.resize(std::fread(head.data(), 1, head.size(), f));
  std::fclose(f);
  return head;
}

}  // namespace

t_bound memory_bound() { return t_bound{0, k_memory_bytes}; }

t_bound texture_bound(int32_t max_texture_size) {
  t_bound b = memory_bound();
  if (max_texture_size > 0) b.max_side = static_cast<uint32_t>(max_texture_size);
  return b;
}

t_check check_file(const std::string& path, int format, const t_bound& bound) {
  return check_file(path, format, bound, path);
}

t_check check_file(const std::string& path, int format_value, const t_bound& bound, const std::string& name) {
  const auto format = static_cast<FREE_IMAGE_FORMAT>(format_value);
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return {};
  t_size size;
  if (own_reader(format)) {
    const std::vector<uint8_t> head = file_head(path);
    size = own_size(format, head.data(), head.size());
  } else if (FreeImage_FIFSupportsNoPixels(format)) {
    const t_bitmap header(FreeImage_Load(format, path.c_str(), FIF_LOAD_NOPIXELS));
    size = from_header_bitmap(header.get());
  } else {
    size.matched = true;  // no way to the size short of decoding
  }
  return judge(size, format, bound, name);
}

t_check check_memory(const uint8_t* data, std::size_t size_in_bytes, int format_value, const t_bound& bound,
                     const std::string& name) {
  const auto format = static_cast<FREE_IMAGE_FORMAT>(format_value);
  if (!data || size_in_bytes == 0 || size_in_bytes > 0x7FFFFFFF || format == FIF_UNKNOWN ||
      !FreeImage_FIFSupportsReading(format))
    return {};
  t_size size;
  if (own_reader(format)) {
    size = own_size(format, data, size_in_bytes);
  } else if (FreeImage_FIFSupportsNoPixels(format)) {
    // FreeImage reads the block, it never writes it.
    const t_memory memory(FreeImage_OpenMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size_in_bytes)));
    if (memory) {
      const t_bitmap header(FreeImage_LoadFromMemory(format, memory.get(), FIF_LOAD_NOPIXELS));
      size = from_header_bitmap(header.get());
    }
  } else {
    size.matched = true;
  }
  return judge(size, format, bound, name);
}

}  // namespace zvr_picture
