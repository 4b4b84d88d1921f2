#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// JPEG encoding for CITP thumbnails and stream frames, whose size fields
// are 16-bit: the first quality in the ladder whose result stays within
// the limit is kept. FreeImage stays inside the .cpp (its header clashes
// with the GL ones). Any thread.
namespace zvr_citp {

// Bytes a JPEG may have in EThn and StFr.
constexpr std::size_t max_jpeg_bytes = 0xFFFF;

// A picture of 3 bytes per pixel, blue, green, red, the bottom row first,
// rows of width * 3 bytes without gap, rescaled (bilinear) to out_width x
// out_height and encoded. Empty when the input is not whole or no quality
// fits within limit.
std::vector<uint8_t> encode_bgr_jpeg(const uint8_t* pixels, std::size_t byte_count, int32_t width,
                                     int32_t height, int32_t out_width, int32_t out_height,
                                     std::size_t limit = max_jpeg_bytes);

// A JPEG of more than limit bytes decoded and encoded again at the first
// lower quality that fits; empty when it cannot be read or nothing fits.
std::vector<uint8_t> fit_jpeg(const uint8_t* jpeg, std::size_t byte_count, std::size_t limit = max_jpeg_bytes);

}  // namespace zvr_citp
