#pragma once
// Pictures whose headers claim a size their few bytes do not hold.
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zvr_test {

inline void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void put_png_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put_be32(out, static_cast<uint32_t>(data.size()));
  const std::size_t from = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, static_cast<uint32_t>(crc32(0, out.data() + from, static_cast<uInt>(out.size() - from))));
}

// An 8-bit RGB PNG with a valid IHDR of w x h and a tiny IDAT (two bytes,
// stored): 70 bytes whatever size it claims.
inline std::vector<uint8_t> crafted_png(uint32_t w, uint32_t h) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put_be32(ihdr, w);
  put_be32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // depth 8, RGB, deflate, no filter, not interlaced
  put_png_chunk(out, "IHDR", ihdr);
  const uint8_t row[2] = {};
  uLongf packed_size = compressBound(sizeof row);
  std::vector<uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, row, sizeof row, 0);
  packed.resize(packed_size);
  put_png_chunk(out, "IDAT", packed);
  put_png_chunk(out, "IEND", {});
  return out;
}

// A GIF whose logical screen is screen_w x screen_h and whose first picture
// claims picture_w x picture_h.
inline std::vector<uint8_t> crafted_gif(uint16_t screen_w, uint16_t screen_h, uint16_t picture_w,
                                        uint16_t picture_h) {
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  const auto le16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  le16(screen_w);
  le16(screen_h);
  out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});  // a global table of two colours
  out.insert(out.end(), {0x21, 0xFE, 3, 'z', 'v', 'r', 0});        // a comment before the picture
  out.push_back(0x2C);
  le16(0);
  le16(0);
  le16(picture_w);
  le16(picture_h);
  out.push_back(0);
  out.insert(out.end(), {2, 2, 0x4C, 0x01, 0, 0x3B});  // a little LZW data, the trailer
  return out;
}

inline bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace zvr_test
