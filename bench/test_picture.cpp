/*
 * Fills RGBA buffers from pure arithmetic and scores how far two such buffers differ. Both
 * generators restart from fixed seeds on every call, so equal arguments give equal bytes and
 * results from separate runs can be compared. Buffers hold four bytes a pixel, row after row
 * without padding, and the score walks them in the same layout.
 */
#include "test_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace blockpack_bench {

namespace {

// The state must start non-zero: shifts and XORs of zero stay zero, and the noise would be
// constant.
struct xorshift {
  uint32_t state;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // The result spans both ends: for amplitude 4, the remainder of 9 is 0 to 8, shifted to -4 to 4.
  int noise(int amplitude) { return static_cast<int>(next() % (2 * amplitude + 1)) - amplitude; }
};

unsigned char to_byte(double v) { return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

std::vector<unsigned char> make_test_picture(int width, int height) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
  xorshift rng{0x2545F491u};
  const double pi = 3.14159265358979;
  struct disc {
    double x, y, r;
    unsigned char c[4];
  };
  const disc discs[] = {
      {0.20, 0.30, 0.12, {230, 40, 30, 255}},   {0.45, 0.65, 0.18, {20, 90, 200, 200}},
      {0.75, 0.35, 0.10, {250, 220, 40, 255}},  {0.85, 0.80, 0.08, {30, 160, 60, 128}},
      {0.60, 0.15, 0.05, {255, 255, 255, 255}}, {0.10, 0.85, 0.07, {10, 10, 10, 255}},
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      // Gradient sky with soft waves.
      double r = 40 + 180 * u + 20 * std::sin(6 * pi * v);
      double g = 60 + 120 * v + 25 * std::sin(4 * pi * (u + v));
      double b = 200 - 150 * u * v + 30 * std::cos(5 * pi * u);
      double a = 255 - 90 * std::hypot(u - 0.5, v - 0.5);
      for (const disc& d : discs) {
        // Scaling by the aspect ratio measures both distances in picture heights, so discs stay
        // round: at 200x100, a radius of 0.10 is 10 pixels either way.
        const double dx = (u - d.x) * width / height, dy = v - d.y;
        if (dx * dx + dy * dy < d.r * d.r) {
          const double shade = 0.75 + 0.25 * (1 - std::sqrt(dx * dx + dy * dy) / d.r);
          r = d.c[0] * shade;
          g = d.c[1] * shade;
          b = d.c[2] * shade;
          a = d.c[3];
        }
      }
      if (u > 0.05 && u < 0.35 && v > 0.55 && v < 0.70) {  // fine stripes, like small text
        const bool on = ((x / 2) % 3 == 0) || ((y / 3) % 4 == 0);
        r = g = b = on ? 20 : 235;
      }
      if (u > 0.55 && u < 0.70 && v > 0.75 && v < 0.95) {  // flat patch
        r = 128;
        g = 96;
        b = 64;
      }
      // Pixels share one random sequence, so moving the noisy patch below, which draws a second
      // number, also changes the grain of later pixels.
      const int grain = rng.noise(4);
      int detail = 0;
      if (u > 0.30 && u < 0.50 && v > 0.05 && v < 0.35) detail = rng.noise(40);  // foliage-like noise
      unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = to_byte(r + grain + detail);
      p[1] = to_byte(g + grain + detail / 2);
      p[2] = to_byte(b + grain - detail / 2);
      p[3] = to_byte(a);
    }
  }
  return rgba;
}

std::vector<unsigned char> make_test_mask(int width, int height, bool noisy) {
  std::vector<unsigned char> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
  if (!noisy) return px;
  uint32_t seed = 7;
  for (std::size_t i = 0; i < px.size(); i += 4) {
    // The top byte is taken because the low bits of such a generator repeat after short periods;
    // the first grey is 61.
    seed = seed * 1664525u + 1013904223u;
    px[i] = px[i + 1] = px[i + 2] = static_cast<unsigned char>(seed >> 24);
  }
  return px;
}

double psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int first, int count) {
  double sum = 0;
  std::size_t n = 0;
  // Only pixels present in both buffers count; first + count must not exceed 4, or the channel
  // index runs into the next pixel.
  for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    for (int c = first; c < first + count; ++c) {
      const double d = static_cast<double>(a[i + c]) - b[i + c];
      sum += d * d;
      ++n;
    }
  }
  if (n == 0) return 0;
  if (sum == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 * n / sum);
}

}  // namespace blockpack_bench
