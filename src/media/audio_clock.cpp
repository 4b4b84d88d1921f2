/*
 * Gives one millisecond reading, taken from an open stream or from a stopwatch. Readings and
 * changes of source share one mutex. A change between the two first takes a reading from the old
 * source and hands it to the new one as its starting point, while a restart drops it and begins at
 * zero.
 */
#include "media/audio_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/logging.h"

namespace {
double steady_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

zvr_audioclock::zvr_audioclock(wall_time_fn wall) : wall_(wall ? wall : &steady_ms), stopwatch_start_ms_(wall_()) {}

double zvr_audioclock::reading_locked(zvr_stream_time_guard::change& changed) const {
  changed = zvr_stream_time_guard::change::none;
  const double wall = wall_();
  double ms;
  if (stream_) {
    ms = guard_.read(stream_time_(stream_) * 1000.0, wall,
                     zvr_stream_time_guard::limits_for_period(period_ms_.load()), changed);
  } else {
    // Whole milliseconds, as the stopwatch counts them.
    ms = base_ms_ + std::floor(wall - stopwatch_start_ms_);
  }
  // With a base of 1000, a start at 200.0 and a wall time of 240.7, the stopwatch gives 1040. A
  // source that falls below an earlier result is held at that result until it catches up.
  last_ms_ = std::max(last_ms_, ms);
  return last_ms_;
}

double zvr_audioclock::now_ms() const {
  zvr_stream_time_guard::change changed;
  double ms;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ms = reading_locked(changed);
  }
  // Outside the lock: a log line may take its time.
  if (changed == zvr_stream_time_guard::change::left_stream)
    log_info_text("A003: The audio stream's time stalled or jumped; the clock goes on by the stopwatch");
  else if (changed == zvr_stream_time_guard::change::back_on_stream)
    log_info_text("A004: The audio stream's time runs again; the clock follows the audio stream");
  return ms;
}

bool zvr_audioclock::on_stream_time() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stream_ && guard_.following_stream();
}

void zvr_audioclock::follow_stream(void* stream, stream_time_fn stream_time) {
  std::lock_guard<std::mutex> lock(mutex_);
  zvr_stream_time_guard::change ignored;
  const double from = reading_locked(ignored);
  stream_ = stream;
  stream_time_ = stream_time;
  guard_.begin(from, stream_time(stream) * 1000.0, wall_());
}

void zvr_audioclock::follow_stopwatch() {
  std::lock_guard<std::mutex> lock(mutex_);
  zvr_stream_time_guard::change ignored;
  // Read while stream_ is still set, so that the base comes from the stream and not from the old
  // stopwatch start.
  base_ms_ = reading_locked(ignored);
  stream_ = nullptr;
  stream_time_ = nullptr;
  stopwatch_start_ms_ = wall_();
}

void zvr_audioclock::restart() {
  std::lock_guard<std::mutex> lock(mutex_);
  stream_ = nullptr;
  stream_time_ = nullptr;
  stopwatch_start_ms_ = wall_();
  base_ms_ = 0.0;
  // Cleared too, or the maximum in reading_locked would hold the clock at its old time.
  last_ms_ = 0.0;
}
