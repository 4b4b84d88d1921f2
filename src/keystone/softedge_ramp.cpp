/*
 * Builds one ramp row by sampling four caller-given curves 256 times and turning each sample into
 * an RGBA texel. Floats are clamped before the cast, because converting NaN or an out-of-range
 * value to a byte is undefined in C++.
 */
#include "keystone/softedge_ramp.h"

#include <algorithm>
#include <cmath>

namespace {

uint8_t unit_byte(float c) {
  // The curves clamp to [0, 1]; a value outside (or no number) still makes a byte.
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 255;
  return static_cast<uint8_t>(c * 255.0f);
}

}  // namespace

t_softedge_texels compute_softedge_row(bool rising, const std::function<double(double)>& gamma,
                                       const std::function<double(double)>& red,
                                       const std::function<double(double)>& green,
                                       const std::function<double(double)>& blue) {
  t_softedge_texels row{};
  for (int i = 0; i < 256; ++i) {
    const float a = static_cast<float>(i) * (1.0f / 256.0f);
    const double x = rising ? a : 1.0f - a;
    // A gamma of 0.5 gives 0.55^5, about 0.05, so alpha 12; from about 0.91 on alpha is full.
    const auto p = static_cast<float>(std::pow(gamma(x) * 1.1, 5.0));
    uint8_t alpha = 0;
    if (p > 1.0f)
      alpha = 255;
    else if (p < 0.0f || std::isnan(p))
      alpha = 0;
    else
      alpha = static_cast<uint8_t>(p * 255.0f);
    float c[3] = {static_cast<float>(red(x)) - 0.5f, static_cast<float>(green(x)) - 0.5f,
                  static_cast<float>(blue(x)) - 0.5f};
    const float lowest = std::min({c[0], c[1], c[2]});
    // Tints 0.5, 0.7 and 0.4 become 0, 0.2 and -0.1, then 0.1, 0.3 and 0.
    if (lowest < 0.0f)
      for (float& v : c) v -= lowest;
    uint8_t* texel = &row[static_cast<std::size_t>(i) * 4];
    texel[0] = unit_byte(c[0]);
    texel[1] = unit_byte(c[1]);
    texel[2] = unit_byte(c[2]);
    texel[3] = alpha;
  }
  return row;
}
