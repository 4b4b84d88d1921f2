// Bitmap characters: JPEG, PNG and GIF data through FreeImage, and the
// zlib-packed lossless formats.
#include "platform/swf_player_bitmap.h"

#include <FreeImage.h>

#include <algorithm>
#include <memory>

#include "platform/picture_bounds.h"
#include "platform/swf_player_bytes.h"

namespace zvr_platform {
namespace swf {

namespace {

// Turns the body of a bitmap tag into straight RGBA pixels. decode_bitmap picks the route by tag
// code: encoded pictures have stray JPEG markers removed by joined_jpeg and are decoded by
// decode_picture, while the lossless tags are unpacked by decode_lossless. For two of the JPEG
// tags apply_alpha then lays a separately packed alpha plane over the decoded colours. Both routes
// hold the picture to the limits in size_fits. The work is done in a local bitmap, so the caller's
// one changes only on success.
enum : int {
  k_define_bits = 6,
  k_lossless = 20,
  k_jpeg2 = 21,
  k_jpeg3 = 35,
  k_lossless2 = 36,
  k_jpeg4 = 90,
};

struct memory_closer {
  void operator()(FIMEMORY* m) const { FreeImage_CloseMemory(m); }
};
// Owning handles let decode_picture return early at any step without leaking what FreeImage
// allocated.
struct bitmap_closer {
  void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
using memory_ptr = std::unique_ptr<FIMEMORY, memory_closer>;
using dib_ptr = std::unique_ptr<FIBITMAP, bitmap_closer>;

// The sides are tested before the product, so a negative value never reaches the unsigned cast.
// 8192 x 2048 is exactly the pixel limit and passes; 8192 x 8192 has legal sides but too many
// pixels.
bool size_fits(long width, long height) {
  return width > 0 && height > 0 && width <= max_bitmap_side && height <= max_bitmap_side &&
         static_cast<std::size_t>(width) * static_cast<std::size_t>(height) <= max_bitmap_pixels;
}

// Old writers put an end and a start marker (FF D9 FF D8) before the
// picture or between the tables and the picture; a decoder wants one stream.
std::vector<uint8_t> joined_jpeg(const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> out;
  out.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    // The pair is dropped wherever it occurs: FF D8, tables, FF D9 FF D8, picture becomes FF D8,
    // tables, picture. Adding to i rather than subtracting from size keeps inputs under four bytes
    // from wrapping round.
    if (i + 3 < size && data[i] == 0xFF && data[i + 1] == 0xD9 && data[i + 2] == 0xFF && data[i + 3] == 0xD8) {
      // Three here and one from the loop step over all four bytes.
      i += 3;
      continue;
    }
    out.push_back(data[i]);
  }
  // A leading end-and-start pair leaves the stream without its own start.
  if (out.size() >= 2 && !(out[0] == 0xFF && out[1] == 0xD8)) out.insert(out.begin(), {0xFF, 0xD8});
  return out;
}

// One byte is enough to tell the formats apart, as PNG begins with 0x89 and GIF with the letter G.
// It also accepts data that opens with the FF D9 pair, which joined_jpeg then repairs.
bool starts_jpeg(const uint8_t* data, std::size_t size) { return size >= 2 && data[0] == 0xFF; }

// Any picture FreeImage reads from memory, as straight RGBA, top row first.
bool decode_picture(std::vector<uint8_t> bytes, bitmap& out) {
  if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
  // FreeImage reads this buffer in place, so the bytes must outlive the handle. They do, because a
  // parameter is destroyed after the function's locals.
  const memory_ptr memory(FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size())));
  if (!memory) return false;
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory.get(), 0);
  if (format != FIF_JPEG && format != FIF_PNG && format != FIF_GIF) return false;
  // The size first, so a lying header allocates nothing.
  const zvr_picture::t_check claimed = zvr_picture::check_memory(
      bytes.data(), bytes.size(), format, zvr_picture::t_bound{max_bitmap_side, max_bitmap_pixels * 4}, "bitmap");
  if (claimed.state != zvr_picture::t_header_state::fits) return false;
  FreeImage_SeekMemory(memory.get(), 0, SEEK_SET);
  const dib_ptr loaded(FreeImage_LoadFromMemory(format, memory.get(), format == FIF_JPEG ? JPEG_ACCURATE : 0));
  if (!loaded) return false;
  // One layout for palette, grey and colour pictures lets a single loop copy them all.
  const dib_ptr rgba32(FreeImage_ConvertTo32Bits(loaded.get()));
  if (!rgba32) return false;
  const int w = static_cast<int>(FreeImage_GetWidth(rgba32.get()));
  const int h = static_cast<int>(FreeImage_GetHeight(rgba32.get()));
  // The decoded size is tested as well, since the allocation and the copy loop rely on it and not
  // on the header's claim.
  if (!size_fits(w, h)) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y) {
    const BYTE* row = FreeImage_GetScanLine(rgba32.get(), h - 1 - y);  // FreeImage rows run bottom-up
    uint8_t* to = &out.rgba[static_cast<std::size_t>(y) * w * 4];
    for (int x = 0; x < w; ++x) {
      // The FI_RGBA constants hold the platform's channel order, so the output is RGBA whatever
      // order FreeImage uses.
      to[x * 4 + 0] = row[x * 4 + FI_RGBA_RED];
      to[x * 4 + 1] = row[x * 4 + FI_RGBA_GREEN];
      to[x * 4 + 2] = row[x * 4 + FI_RGBA_BLUE];
      to[x * 4 + 3] = row[x * 4 + FI_RGBA_ALPHA];
    }
  }
  return true;
}

// The zlib-packed alpha plane after a JPEG: missing values stay opaque.
void apply_alpha(const uint8_t* data, std::size_t size, bitmap& picture) {
  // One alpha byte belongs to each pixel. With both limits equal to that count, a longer plane is
  // cut rather than refused, and a broken one leaves the picture as it was.
  const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
  std::vector<uint8_t> alpha;
  if (size == 0 || !inflate_bounded(data, size, pixels, pixels, alpha)) return;
  for (std::size_t i = 0; i < alpha.size() && i < pixels; ++i) picture.rgba[i * 4 + 3] = alpha[i];
}

// Undoes premultiplication, rounding down: channel 64 at alpha 128 gives 64 * 255 / 128 = 127. A
// channel above its alpha would exceed 255 and is clamped; alpha 0 returns early to avoid dividing
// by zero.
uint8_t unmultiplied(unsigned channel, unsigned alpha) {
  if (alpha == 0) return 0;
  return static_cast<uint8_t>(std::min(255u, channel * 255u / alpha));
}

bool decode_lossless(bool with_alpha, const uint8_t* body, std::size_t size, bitmap& out) {
  byte_reader reader(body, size);
  const uint8_t format = reader.u8();
  const int w = reader.u16();
  const int h = reader.u16();
  // The byte holds the entry count less one, so 255 means 256 colours.
  const unsigned table_size = format == 3 ? reader.u8() + 1u : 0u;
  if (!reader.ok() || !size_fits(w, h)) return false;
  const std::size_t table_bytes = table_size * (with_alpha ? 4u : 3u);
  std::size_t row_bytes = 0;
  if (format == 3) {
    // Rows are padded to a multiple of four bytes: a width of 5 takes 8.
    row_bytes = (static_cast<std::size_t>(w) + 3) & ~std::size_t{3};
  } else if (format == 4 && !with_alpha) {
    // Two bytes per pixel with the same padding, so a width of 3 takes 6 and is padded to 8.
    row_bytes = (static_cast<std::size_t>(w) * 2 + 3) & ~std::size_t{3};
  } else if (format == 5) {
    row_bytes = static_cast<std::size_t>(w) * 4;
  } else {
    return false;
  }
  const std::size_t wanted = table_bytes + row_bytes * static_cast<std::size_t>(h);
  std::vector<uint8_t> data;
  // Short data is refused here, which is why the loops below can read the table and rows without
  // further checks.
  if (!inflate_bounded(reader.here(), reader.remaining(), wanted, wanted, data) || data.size() < wanted) return false;
  out.width = w;
  out.height = h;
  // The 255 fill supplies the alpha of format 4, whose branch writes only the three colours.
  out.rgba.assign(static_cast<std::size_t>(w) * h * 4, 255);
  const uint8_t* pixels = data.data() + table_bytes;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = pixels + row_bytes * static_cast<std::size_t>(y);
    uint8_t* to = &out.rgba[static_cast<std::size_t>(y) * w * 4];
    for (int x = 0; x < w; ++x, to += 4) {
      if (format == 3) {
        const unsigned index = row[x];
        if (index >= table_size) {
          to[0] = to[1] = to[2] = to[3] = 0;
          continue;
        }
        const uint8_t* entry = data.data() + index * (with_alpha ? 4u : 3u);
        const unsigned a = with_alpha ? entry[3] : 255u;
        // Lossless2 colours are premultiplied by their alpha.
        to[0] = with_alpha ? unmultiplied(entry[0], a) : entry[0];
        to[1] = with_alpha ? unmultiplied(entry[1], a) : entry[1];
        to[2] = with_alpha ? unmultiplied(entry[2], a) : entry[2];
        to[3] = static_cast<uint8_t>(a);
      } else if (format == 4) {
        // Big-endian: a reserved bit, then 5 bits each of red, green, blue.
        const unsigned v = (static_cast<unsigned>(row[x * 2]) << 8) | row[x * 2 + 1];
        // Scales 0 to 31 onto 0 to 255, rounding down: 31 gives 255 and 16 gives 131.
        to[0] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
        to[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
        to[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
      } else {
        const uint8_t* p = row + x * 4;  // alpha (or padding), red, green, blue
        const unsigned a = with_alpha ? p[0] : 255u;
        to[0] = with_alpha ? unmultiplied(p[1], a) : p[1];
        to[1] = with_alpha ? unmultiplied(p[2], a) : p[2];
        to[2] = with_alpha ? unmultiplied(p[3], a) : p[3];
        to[3] = static_cast<uint8_t>(a);
      }
    }
  }
  return true;
}

}  // namespace

bool decode_bitmap(int tag_code, const uint8_t* body, std::size_t size, const std::vector<uint8_t>& jpeg_tables,
                   bitmap& out) {
  bitmap result;
  switch (tag_code) {
    case k_define_bits: {
      // The shared tables must come before the picture data that depends on them; joined_jpeg then
      // removes the markers where the two meet.
      std::vector<uint8_t> whole(jpeg_tables);
      whole.insert(whole.end(), body, body + size);
      if (!decode_picture(joined_jpeg(whole.data(), whole.size()), result)) return false;
      break;
    }
    case k_jpeg2:
      // From version 8 on the data may be a PNG or GIF file instead.
      if (!decode_picture(starts_jpeg(body, size) ? joined_jpeg(body, size) : std::vector<uint8_t>(body, body + size),
                          result))
        return false;
      break;
    case k_jpeg3:
    case k_jpeg4: {
      byte_reader reader(body, size);
      const uint32_t picture_size = reader.u32();
      if (tag_code == k_jpeg4) reader.u16();  // deblocking
      // Checked before the pointer arithmetic below, so both the picture and the alpha bytes after
      // it stay inside the body.
      if (!reader.ok() || picture_size > reader.remaining()) return false;
      const uint8_t* picture = reader.here();
      const std::vector<uint8_t> bytes(picture, picture + picture_size);
      const bool jpeg = starts_jpeg(picture, picture_size);
      if (!decode_picture(jpeg ? joined_jpeg(picture, picture_size) : bytes, result)) return false;
      // Only a JPEG has the separate alpha plane.
      if (jpeg) apply_alpha(picture + picture_size, reader.remaining() - picture_size, result);
      break;
    }
    case k_lossless:
    case k_lossless2:
      if (!decode_lossless(tag_code == k_lossless2, body, size, result)) return false;
      break;
    default:
      return false;
  }
  out = std::move(result);
  return true;
}

}  // namespace swf
}  // namespace zvr_platform
