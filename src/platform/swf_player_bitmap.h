#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvr_platform {
namespace swf {

// Pixels of a bitmap character (or a gradient's colour ramp): RGBA with
// straight alpha, the top row first.
struct bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// A bitmap's side and pixel count at most; a bigger one is not read.
constexpr int max_bitmap_side = 8192;
constexpr std::size_t max_bitmap_pixels = 16u << 20;

// The body of DefineBits (6, with the movie's JPEGTables bytes),
// DefineBitsJPEG2 (21), DefineBitsJPEG3 (35), DefineBitsJPEG4 (90),
// DefineBitsLossless (20) or DefineBitsLossless2 (36), from the byte after
// the character id. JPEG, PNG and GIF data are decoded with FreeImage. False
// when the data cannot be decoded or the picture is too big.
bool decode_bitmap(int tag_code, const uint8_t* body, std::size_t size, const std::vector<uint8_t>& jpeg_tables,
                   bitmap& out);

}  // namespace swf
}  // namespace zvr_platform
