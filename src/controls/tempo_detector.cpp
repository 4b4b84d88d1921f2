/*
 * Shares one BPMDetect between threads: making, feeding, querying and deleting it take the same
 * mutex. Until create succeeds, and again after destroy, fed samples are dropped and the tempo is
 * 0.
 */
#include "controls/tempo_detector.h"

#include <algorithm>

#include <BPMDetect.h>

zvr_tempo_detector& zvr_tempo_detector::instance() {
  static zvr_tempo_detector detector;
  return detector;
}

zvr_tempo_detector::zvr_tempo_detector() = default;

zvr_tempo_detector::~zvr_tempo_detector() = default;

void zvr_tempo_detector::create(int32_t sample_rate) {
  std::lock_guard<std::recursive_mutex> lock(detector_mutex);
  // An existing detector is kept even when the rate differs, so a new rate takes effect only after
  // destroy.
  if (detector || sample_rate <= 0) return;
  detector = std::make_unique<soundtouch::BPMDetect>(1, sample_rate);
}

void zvr_tempo_detector::destroy() {
  std::lock_guard<std::recursive_mutex> lock(detector_mutex);
  detector.reset();
}

bool zvr_tempo_detector::exists() const {
  std::lock_guard<std::recursive_mutex> lock(detector_mutex);
  return detector != nullptr;
}

void zvr_tempo_detector::feed(const float* samples, std::size_t count) {
  if (!samples) return;
  std::lock_guard<std::recursive_mutex> lock(detector_mutex);
  if (!detector) return;
  // The last block may be shorter: 2500 samples go in as 1024, 1024 and 452.
  for (std::size_t done = 0; done < count; done += block_size) {
    const std::size_t n = std::min(block_size, count - done);
    detector->inputSamples(samples + done, static_cast<int>(n));
  }
}

float zvr_tempo_detector::tempo() {
  std::lock_guard<std::recursive_mutex> lock(detector_mutex);
  return detector ? detector->getBpm() : 0.0f;
}
