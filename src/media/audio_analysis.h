#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// The spectrum analysis of the first input channel: a 1024-point FFT split
// into widening bands that drive the lower-left panel's audio controls.
// Control 0 is the damping, controls 1 .. C - 1 show bands. All storage is
// fixed, so a block allocates nothing. One thread (the audio thread).
class zvr_audioanalysis {
 public:
  static constexpr std::size_t bins = 1024;
  static constexpr std::size_t max_controls = 512;

  zvr_audioanalysis();

  // One step of the bands from a full window of `bins` samples: `current`
  // and `next` hold the values of controls 1 .. controls - 1 (index k - 1),
  // `damping` is control 0's value. Band gains adapt with every call.
  void analyse(const int16_t* samples, std::size_t controls, float damping, const float* current, float* next);

  // Collects the block's samples into the window; true once a full window is
  // ready in window().
  bool collect(const int16_t* samples, std::size_t count);
  const int16_t* window() const { return window_.data(); }

  float band_gain(std::size_t k) const { return k < max_controls ? band_gains_[k] : 0.0f; }
  // Bins of band k (1 .. controls - 1) as of the last analysis.
  unsigned band_width(std::size_t k) const { return k < max_controls ? widths_[k] : 0; }
  // The largest magnitude of the last analysis.
  float peak() const { return peak_; }

 private:
  void transform();

  std::array<int16_t, bins> window_{};
  std::size_t window_fill_ = 0;
  std::array<double, bins> re_{};
  std::array<double, bins> im_{};
  std::array<float, bins> magnitudes_{};
  std::array<unsigned, max_controls> widths_{};
  std::array<float, max_controls> band_gains_{};  // 0 at the start, adapted for the whole run
  std::size_t widths_for_ = 0;                     // controls the widths were computed for
  float peak_ = 0.0f;
};
