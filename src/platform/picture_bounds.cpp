/*
 * Reads the size a picture's header claims and compares it with a bound before any pixels are
 * decoded. The file and memory checks choose between the project's own header readers, FreeImage's
 * header-only load, and a refusal when the format offers neither. Each of these routes ends in
 * judge, which turns the size into a state and, for a refusal, a message. Input that cannot be
 * opened or has no readable format skips judge and keeps the default state, unreadable.
 */
#include "platform/picture_bounds.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "platform/picture_headers.h"

namespace zvr_picture {

namespace {

struct t_bitmap_unload {
  void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
struct t_memory_close {
  void operator()(FIMEMORY* m) const { FreeImage_CloseMemory(m); }
};
struct t_file_close {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using t_bitmap = std::unique_ptr<FIBITMAP, t_bitmap_unload>;
using t_memory = std::unique_ptr<FIMEMORY, t_memory_close>;
using t_file = std::unique_ptr<std::FILE, t_file_close>;

// A null bitmap leaves `matched` false as well, so judge reports it as unreadable, not as damaged.
t_header_size from_header_bitmap(FIBITMAP* header) {
  t_header_size s;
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

// `no_reader`: the format has no way to its size short of decoding (as
// has a variant the header reader does not read).
t_check judge(const t_header_size& size, FREE_IMAGE_FORMAT format, const t_bound& bound, const std::string& name,
              bool no_reader = false) {
  t_check c;
  // Tested before `known`, because an unread variant has no size either and would otherwise be
  // reported as damaged.
  if (no_reader || size.variant_unread) {
    c.state = t_header_state::refused;
    c.message = "ME016: Picture refused: " + name + ": the size of this " + format_name(format) +
                " file cannot be read before decoding it";
    return c;
  }
  if (!size.known) {
    // Matched without a size means the signature was found but the rest was not usable, such as a
    // GIF that ends before byte 13.
    if (!size.matched) return c;  // unreadable: the decoder says why
    c.state = t_header_state::refused;
    c.message = "ME016: Picture refused: " + name + ": this " + format_name(format) + " file is damaged or cut short";
    return c;
  }
  c.width = size.width;
  c.height = size.height;
  c.bits_per_pixel = size.bits_per_pixel;
  // Bits are rounded up to whole bytes, with a floor of 4: 24 bits count as 4 bytes, 96 bits as
  // 12.
  const uint64_t per_pixel = std::max<uint64_t>(4, (static_cast<uint64_t>(size.bits_per_pixel) + 7) / 8);
  const uint64_t pixels = static_cast<uint64_t>(size.width) * size.height;
  // Dividing first avoids a wrapped product, which could look small enough to pass; an overflow
  // becomes the largest value instead.
  c.bytes = pixels > std::numeric_limits<uint64_t>::max() / per_pixel ? std::numeric_limits<uint64_t>::max()
                                                                       : pixels * per_pixel;
  const bool side_ok = bound.max_side == 0 || std::max(size.width, size.height) <= bound.max_side;
  // A zero side gives 0 bytes and would pass the byte bound, so it is tested separately. Both
  // bounds are inclusive: 16384 x 16384 at 4 bytes is exactly 2^30 and fits the memory bound.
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

}  // namespace

t_bound memory_bound() { return t_bound{0, k_memory_bytes}; }

t_bound texture_bound(int32_t max_texture_size) {
  t_bound b = memory_bound();
  // Zero or a negative size leaves `max_side` at 0, which judge takes as no side bound.
  if (max_texture_size > 0) b.max_side = static_cast<uint32_t>(max_texture_size);
  return b;
}

t_check check_file(const std::string& path, int format, const t_bound& bound) {
  return check_file(path, format, bound, path);
}

t_check check_file(const std::string& path, int format_value, const t_bound& bound, const std::string& name) {
  const auto format = static_cast<FREE_IMAGE_FORMAT>(format_value);
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return {};
  if (has_own_reader(format)) {
    const t_file file(std::fopen(path.c_str(), "rb"));
    if (!file) return {};
    // The byte reader only borrows the FILE, so `file` has to stay open until the header is read.
    return judge(read_own_header(format, t_picture_bytes(file.get())), format, bound, name);
  }
  if (!FreeImage_FIFSupportsNoPixels(format)) return judge({}, format, bound, name, true);
  const t_bitmap header(FreeImage_Load(format, path.c_str(), FIF_LOAD_NOPIXELS));
  return judge(from_header_bitmap(header.get()), format, bound, name);
}

t_check check_memory(const uint8_t* data, std::size_t size_in_bytes, int format_value, const t_bound& bound,
                     const std::string& name) {
  const auto format = static_cast<FREE_IMAGE_FORMAT>(format_value);
  // The upper limit keeps the later cast to a 32-bit DWORD from cutting the size short.
  if (!data || size_in_bytes == 0 || size_in_bytes > 0x7FFFFFFF || format == FIF_UNKNOWN ||
      !FreeImage_FIFSupportsReading(format))
    return {};
  if (has_own_reader(format)) return judge(read_own_header(format, t_picture_bytes(data, size_in_bytes)), format, bound, name);
  if (!FreeImage_FIFSupportsNoPixels(format)) return judge({}, format, bound, name, true);
  // FreeImage reads the block, it never writes it.
  const t_memory memory(FreeImage_OpenMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size_in_bytes)));
  if (!memory) return {};
  const t_bitmap header(FreeImage_LoadFromMemory(format, memory.get(), FIF_LOAD_NOPIXELS));
  return judge(from_header_bitmap(header.get()), format, bound, name);
}

}  // namespace zvr_picture
