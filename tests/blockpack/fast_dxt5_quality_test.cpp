// What the fast DXT5 encoder's choices buy: nearly flat blocks on the
// single-colour mix, and at least stb_dxt's PSNR on smooth and on noisy
// pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "blockpack.h"
#include "test_random.h"
#include "dxt5_block_decoder.h"

namespace {

using zvr_blockpack_test::next_random;

// The range check comes before rounding, so lround sees only 0 to 255 and the cast cannot wrap:
// -0.3 becomes 0, 254.6 becomes 255, and 127.5 rounds away from zero to 128.
unsigned char clamp_byte(double v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

// Takes the encoder as a pointer so that both encoders go through the same sizing and the same
// decoder, and a difference in PSNR comes from the blocks alone.
std::vector<unsigned char> encode_decode(void (*encode)(const unsigned char*, unsigned char*, int, int),
                                         const std::vector<unsigned char>& rgba, int w, int h) {
  std::vector<unsigned char> blocks(static_cast<std::size_t>(blockpack_dxt5_size(w, h)));
  encode(rgba.data(), blocks.data(), w, h);
  return blockpack::decode_dxt5_image(blocks.data(), w, h);
}

double psnr_rgb(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (i % 4 != 3) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  // The divisor counts three samples per pixel, matching the skipped alpha; counting alpha as well
  // would raise every result by about 1.2 dB.
  return sum == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 * (a.size() / 4 * 3) / sum);
}

// A 5- or 6-bit endpoint alone misses most 8-bit values by up to 4; the mix
// of two comes within 1, and a pixel of noise adds at most 2 more.
TEST(BlockpackFastDxt5Quality, NearlyFlatBlocksComeBackWithinTheirNoise) {
  for (int channel = 0; channel < 3; ++channel) {
    std::vector<unsigned char> rgba(1024 * 4 * 4);
    uint32_t state = 77u + static_cast<uint32_t>(channel);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 1024; ++x) {
        unsigned char* p = &rgba[(y * 1024 + x) * 4];
        p[0] = 161, p[1] = 218, p[2] = 4, p[3] = 255;
        // Replaces the fixed value of one channel, so noise sits on that channel only. The clamp
        // matters at the ends: block 0 with -1 stays 0, and block 255 with +1 stays 255.
        p[channel] = clamp_byte(x / 4 + static_cast<int>(next_random(state) % 3) - 1);  // block v: v +- 1
      }
    const std::vector<unsigned char> decoded = encode_decode(mt_compress_dxt5_fastdxtc, rgba, 1024, 4);
    // The noisy channel may be off by 3 and the constant channels, alpha included, by 1. Without
    // the cast the comparison would mix signed and unsigned.
    for (std::size_t i = 0; i < rgba.size(); ++i)
      ASSERT_LE(std::abs(decoded[i] - rgba[i]), i % 4 == static_cast<std::size_t>(channel) ? 3 : 1)
          << "channel " << channel << ", block " << (i / 16) % 256;
  }
}

// Unlike the table test, which grants half a decibel, this one gives the fast encoder no margin
// below stb.
TEST(BlockpackFastDxt5Quality, SmoothAndNoisyPicturesReachStbDxt) {
  const int w = 256, h = 192;
  std::vector<unsigned char> plasma(static_cast<std::size_t>(w) * h * 4), noisy(plasma.size());
  uint32_t state = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = x / 40.0, v = y / 30.0;
      const double a = std::sin(u) + std::sin(v * 1.3 + u * 0.4) + std::sin(std::hypot(u - 3, v - 2) * 1.7);
      unsigned char* p = &plasma[(static_cast<std::size_t>(y) * w + x) * 4];
      // The sine spans the full 0 to 255, and the phase step between channels keeps them from
      // rising and falling together, so blocks do not shrink to shades of grey.
      for (int c = 0; c < 3; ++c) p[c] = clamp_byte(127.5 + 127.5 * std::sin(a * 2.1 + 2.09 * c));
      p[3] = 255;
      unsigned char* n = &noisy[(static_cast<std::size_t>(y) * w + x) * 4];
      // Red covers 0 to 255, green 0 to 254 and blue 255 down to 32. Each channel then draws its
      // own noise of -16 to 16, so unlike a pure brightness change it scatters colours off a line.
      const int base[3] = {x, y * 4 / 3, 255 - (x + y) / 2};
      for (int c = 0; c < 3; ++c) n[c] = clamp_byte(base[c] + static_cast<int>(next_random(state) % 33) - 16);
      n[3] = 255;
    }
  // Iterating over pointers avoids copying the pictures and lets the failure message tell them
  // apart by address.
  for (const auto* picture : {&plasma, &noisy}) {
    const double fast = psnr_rgb(*picture, encode_decode(mt_compress_dxt5_fastdxtc, *picture, w, h));
    const double stb = psnr_rgb(*picture, encode_decode(mt_compress_dxt5_stb, *picture, w, h));
    EXPECT_GE(fast, stb) << (picture == &plasma ? "plasma" : "noisy gradient");
  }
}

}  // namespace
