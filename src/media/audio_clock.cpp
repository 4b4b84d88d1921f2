#include "media/audio_clock.h"

#include <algorithm>
#include <cstdint>

zvr_audioclock::zvr_audioclock() : stopwatch_start_(steady::now()) {}

double zvr_audioclock::reading_locked() const {
  double ms;
  if (stream_) {
    ms = base_ms_ + (stream_time_(stream_) - stream_start_s_) * 1000.0;
  } else {
    // Whole milliseconds, as the stopwatch counts them.
    const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(steady::now() - stopwatch_start_).count();
    ms = base_ms_ + static_cast<double>(us / 1000);
  }
  last_ms_ = std::max(last_ms_, ms);
  return last_ms_;
}

double zvr_audioclock::now_ms() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reading_locked();
}

void zvr_audioclock::follow_stream(void* stream, stream_time_fn stream_time) {
  std::lock_guard<std::mutex> lock(mutex_);
  base_ms_ = reading_locked();
  stream_ = stream;
  stream_time_ = stream_time;
  stream_start_s_ = stream_time(stream);
}

void zvr_audioclock::follow_stopwatch() {
  std::lock_guard<std::mutex> lock(mutex_);
  base_ms_ = reading_locked();
  stream_ = nullptr;
  stream_time_ = nullptr;
  stopwatch_start_ = steady::now();
}

void zvr_audioclock::restart() {
  std::lock_guard<std::mutex> lock(mutex_);
  stream_ = nullptr;
  stream_time_ = nullptr;
  stopwatch_start_ = steady::now();
  base_ms_ = 0.0;
  last_ms_ = 0.0;
}
