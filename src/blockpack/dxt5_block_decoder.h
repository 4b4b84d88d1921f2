// Decodes DXT5 blocks back to RGBA the way common GL decoders do (mixes
// truncated). The library itself never decodes; its tests and benchmark
// measure the encoders' quality with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace blockpack {

// One 16-byte block to 16 RGBA pixels, row-major.
inline void decode_dxt5_block(const unsigned char* block, unsigned char* rgba64) {
  const int a0 = block[0], a1 = block[1];
  int alpha[8] = {a0, a1};
  // The order of the two endpoints picks the mode: a0 above a1 gives six mixes between them,
  // otherwise, equality included, four mixes plus fixed 0 and 255. With a0 = 255 and a1 = 0, code
  // 2 becomes (6 * 255 + 0) / 7 = 218.
  if (a0 > a1) {
    for (int i = 2; i < 8; ++i) alpha[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
  } else {
    for (int i = 2; i < 6; ++i) alpha[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
    alpha[6] = 0;
    alpha[7] = 255;
  }
  uint64_t alpha_bits = 0;
  // Six little-endian bytes hold 48 bits, three per pixel with pixel 0 lowest. The cast comes
  // before the shift because shifts reach 40, too far for an int.
  for (int i = 0; i < 6; ++i) alpha_bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);

  const unsigned c0 = block[8] | block[9] << 8, c1 = block[10] | block[11] << 8;
  int colour[4][3];
  const auto widen = [](unsigned c, int* rgb) {
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // Copying the top bits into the low ones stretches the range fully: 31 becomes 248 | 7 = 255,
    // and 0 stays 0.
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
  };
  widen(c0, colour[0]);
  widen(c1, colour[1]);
  for (int ch = 0; ch < 3; ++ch) {
    // Both mixes are made whatever the order of c0 and c1, so there is no three-colour mode here.
    // Channel values 255 and 0 give 170 and 85.
    colour[2][ch] = (2 * colour[0][ch] + colour[1][ch]) / 3;
    colour[3][ch] = (colour[0][ch] + 2 * colour[1][ch]) / 3;
  }
  const uint32_t codes = static_cast<uint32_t>(block[12]) | static_cast<uint32_t>(block[13]) << 8 |
                         static_cast<uint32_t>(block[14]) << 16 | static_cast<uint32_t>(block[15]) << 24;
  for (int k = 0; k < 16; ++k) {
    const int* c = colour[(codes >> (2 * k)) & 3];
    unsigned char* p = rgba64 + 4 * k;
    p[0] = static_cast<unsigned char>(c[0]);
    p[1] = static_cast<unsigned char>(c[1]);
    p[2] = static_cast<unsigned char>(c[2]);
    p[3] = static_cast<unsigned char>(alpha[(alpha_bits >> (3 * k)) & 7]);
  }
}

// A whole image encoded as blockpack does (padded blocks cut off again).
inline std::vector<unsigned char> decode_dxt5_image(const unsigned char* dxt5, int width, int height) {
  if (width < 1 || height < 1) return {};
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // Rounds up, so a width of 5 takes two blocks; dxt5 must hold across * down * 16 bytes.
  const int across = static_cast<int>((static_cast<long>(width) + 3) / 4);
  const int down = static_cast<int>((static_cast<long>(height) + 3) / 4);
  unsigned char pixels[64];
  for (int by = 0; by < down; ++by) {
    for (int bx = 0; bx < across; ++bx) {
      decode_dxt5_block(dxt5 + (static_cast<std::size_t>(by) * across + bx) * 16, pixels);
      // The bounds drop padding pixels: at width 5 the second block supplies just its first
      // column.
      for (int j = 0; j < 4 && by * 4 + j < height; ++j)
        for (int i = 0; i < 4 && bx * 4 + i < width; ++i)
          for (int ch = 0; ch < 4; ++ch)
            rgba[((static_cast<std::size_t>(by) * 4 + j) * width + bx * 4 + i) * 4 + ch] = pixels[(j * 4 + i) * 4 + ch];
    }
  }
  return rgba;
}

}  // namespace blockpack
