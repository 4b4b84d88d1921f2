/*
 * Pure functions from pixel components to output bytes, with no state of their own;
 * grabber_pack_output applies the two single-byte mixes to a whole picture.
 */
#include "keystone/grabber_pixel_values.h"

#include <algorithm>

// Integer division makes (255 - s) / 255 a switch: 1 for s = 0, else 0. As s is a truncated
// percentage, nearly equal components pass too: 255, 255, 254 gives s = 0 and white 764 / 3 = 254,
// while 255, 255, 252 gives s = 1 and no white.
uint8_t grabber_rgbw_white(uint8_t r, uint8_t g, uint8_t b) {
  const int top = std::max({r, g, b});
  const int low = std::min({r, g, b});
  const unsigned s = top == 0 ? 0u : static_cast<unsigned>(static_cast<float>(top - low) / static_cast<float>(top) * 100.0f);
  const unsigned sum = static_cast<unsigned>(r) + g + b;
  return static_cast<uint8_t>(sum * ((255u - s) / 255u) / 3u);
}

uint8_t grabber_rgb_sum_float(uint8_t r, uint8_t g, uint8_t b) {
  const float sum = static_cast<float>(r) + static_cast<float>(g) + static_cast<float>(b);
  return static_cast<uint8_t>(std::min(255.0f, sum * 0.33333334f));
}

// Type 4, the white, exists just under the name "rgbw" and type 5, the mean, just under other
// names; a mismatch yields no value.
std::optional<uint8_t> grabber_dmx_channel_value(const wxString& name, int32_t value_type, uint8_t r, uint8_t g,
                                                 uint8_t b) {
  if (name == "rgbw") {
    switch (value_type) {
      case 1: return r;
      case 2: return g;
      case 3: return b;
      case 4: return grabber_rgbw_white(r, g, b);
      default: return std::nullopt;
    }
  }
  switch (value_type) {
    case 1: return r;
    case 2: return g;
    case 3: return b;
    case 5: return static_cast<uint8_t>((static_cast<unsigned>(r) + g + b) / 3u);
    default: return std::nullopt;
  }
}

std::vector<uint8_t> grabber_pack_output(const uint8_t* rgba, std::size_t pixels, int32_t output_type) {
  std::vector<uint8_t> out;
  if (!rgba) return out;
  switch (output_type) {
    case 0:
      out.resize(pixels * 3);
      for (std::size_t i = 0; i < pixels; ++i) std::copy(rgba + 4 * i, rgba + 4 * i + 3, out.begin() + 3 * i);
      break;
    case 1:
      out.resize(pixels * 4);
      for (std::size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = rgba + 4 * i;
        std::copy(p, p + 3, out.begin() + 4 * i);
        out[4 * i + 3] = grabber_rgbw_white(p[0], p[1], p[2]);
      }
      break;
    case 2:
      out.resize(pixels);
      for (std::size_t i = 0; i < pixels; ++i) out[i] = grabber_rgb_sum_float(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
      break;
    default:
      break;
  }
  return out;
}
