/*
 * Turns blocks of 16-bit samples into smoothed levels from 0 to 1 for a set of controls. collect()
 * gathers a window; analyse() transforms `bins` samples, sums the magnitudes into widening bands
 * and moves the controls towards the band levels by limited steps. Band gains persist between
 * calls, so the result depends on earlier blocks.
 */
#include "media/audio_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr float k_peak_floor = 1.17549435e-38f;  // the smallest normal float: the peak is never 0
}

zvr_audioanalysis::zvr_audioanalysis() = default;

bool zvr_audioanalysis::collect(const int16_t* samples, std::size_t count) {
  // Blocks smaller than the window are gathered; a larger block gives its first samples.
  if (window_fill_ >= bins) window_fill_ = 0;
  const std::size_t n = std::min(count, bins - window_fill_);
  std::memcpy(&window_[window_fill_], samples, n * sizeof(int16_t));
  window_fill_ += n;
  return window_fill_ >= bins;
}

void zvr_audioanalysis::transform() {
  // Iterative radix-2: bit-reversed order, then butterflies of growing length.
  for (std::size_t i = 1, j = 0; i < bins; ++i) {
    std::size_t bit = bins >> 1;
    // Adds 1 to j from the top bit down, giving i with its bits reversed: with 8 bins, i of 1, 2,
    // 3 gives j of 4, 2, 6.
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(re_[i], re_[j]);
      std::swap(im_[i], im_[j]);
    }
  }
  for (std::size_t len = 2; len <= bins; len <<= 1) {
    const double angle = -2.0 * M_PI / static_cast<double>(len);
    const double wr = std::cos(angle), wi = std::sin(angle);
    for (std::size_t start = 0; start < bins; start += len) {
      double cr = 1.0, ci = 0.0;
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::size_t a = start + k, b = a + len / 2;
        const double tr = re_[b] * cr - im_[b] * ci;
        const double ti = re_[b] * ci + im_[b] * cr;
        re_[b] = re_[a] - tr;
        im_[b] = im_[a] - ti;
        re_[a] += tr;
        im_[a] += ti;
        const double next = cr * wr - ci * wi;
        ci = cr * wi + ci * wr;
        cr = next;
      }
    }
  }
}

void zvr_audioanalysis::analyse(const int16_t* samples, std::size_t controls, float damping, const float* current,
                                float* next) {
  for (std::size_t i = 0; i < bins; ++i) {
    re_[i] = samples[i];
    im_[i] = 0.0;
  }
  transform();
  peak_ = k_peak_floor;
  for (std::size_t i = 0; i < bins; ++i) {
    magnitudes_[i] = static_cast<float>(std::sqrt(re_[i] * re_[i] + im_[i] * im_[i]));
    peak_ = std::max(peak_, magnitudes_[i]);
  }
  controls = std::min(controls, max_controls);
  if (controls < 2) return;

  if (widths_for_ != controls) {
    float s = 0.0f;
    // Band k gets a share by k squared, rounded up: 4 controls make s 14 and widths of 74, 293 and
    // 659, 1026 in all, hence the check on j below.
    for (std::size_t k = 1; k < controls; ++k) s += static_cast<float>(k * k);
    for (std::size_t k = 1; k < controls; ++k)
      widths_[k] = std::max(1u, static_cast<unsigned>(std::ceil(static_cast<float>(k * k) * (1024.0f / s))));
    widths_for_ = controls;
  }

  // With damping 1 a control falls by up to 0.1 and rises by up to 0.5 per call.
  const float step_down = 0.1f * damping;
  const float step_up = 5.0f * step_down;
  std::size_t j = 0;
  for (std::size_t k = 1; k < controls; ++k) {
    float sum = 0.0f;
    for (unsigned b = 0; b < widths_[k]; ++b) {
      sum += magnitudes_[j];
      if (j < bins - 1) ++j;  // bins past the end read the last one again
    }
    const float level = sum / peak_ * band_gains_[k];
    // A level of 0 has no logarithm and is passed through; a level of 10 gives 1.
    const float y = level > 0.0f ? std::log10(level) : level;
    const float x = current[k - 1];
    const float f = y > x + step_up ? x + step_up : std::max(x - step_down, y);
    // The gain drops quickly while the control is above 0.8 and otherwise creeps up, so that quiet
    // input still comes to move the controls.
    band_gains_[k] = f > 0.8f ? std::max(0.0f, band_gains_[k] - 0.1f) : band_gains_[k] + 0.01f;
    next[k - 1] = std::clamp(f, 0.0f, 1.0f);  // the controls keep 0 .. 1
  }
}
