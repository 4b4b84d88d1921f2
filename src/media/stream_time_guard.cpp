#include "media/stream_time_guard.h"

#include <algorithm>
#include <cmath>

zvr_stream_time_guard::limits zvr_stream_time_guard::limits_for_period(double period_ms) {
  // A stream's time may move in steps of a block (some 20 ms) and wander a
  // few milliseconds around the stopwatch's.
  return {std::max(2.0 * period_ms, 50.0), std::max(4.0 * period_ms, 100.0)};
}

void zvr_stream_time_guard::begin(double clock_ms, double stream_ms, double wall_ms) {
  following_ = true;
  base_clock_ms_ = clock_ms;
  base_stream_ms_ = stream_ms;
  last_stream_ms_ = stream_ms;
  last_wall_ms_ = wall_ms;
  advanced_wall_ms_ = wall_ms;
  last_clock_ms_ = clock_ms;
  start_pace_window(stream_ms, wall_ms);
}

void zvr_stream_time_guard::start_pace_window(double stream_ms, double wall_ms) {
  window_stream_ms_ = stream_ms;
  window_wall_ms_ = wall_ms;
}

double zvr_stream_time_guard::read(double stream_ms, double wall_ms, const limits& limits, change& changed) {
  changed = change::none;
  if (stream_ms > last_stream_ms_) advanced_wall_ms_ = wall_ms;
  last_stream_ms_ = stream_ms;
  const double previous_wall_ms = last_wall_ms_;
  last_wall_ms_ = wall_ms;
  const bool stalled = wall_ms - advanced_wall_ms_ > limits.stall_ms;
  // How far the stream ran ahead of the stopwatch since the window began.
  const double off_pace = (stream_ms - window_stream_ms_) - (wall_ms - window_wall_ms_);
  double clock = last_clock_ms_;
  if (following_) {
    if (stalled || std::fabs(off_pace) > limits.jump_ms) {
      // On by the stopwatch from the last reading: what the stream did
      // since is no time the show ran.
      following_ = false;
      base_clock_ms_ = last_clock_ms_;
      base_wall_ms_ = previous_wall_ms;
      clock = base_clock_ms_ + (wall_ms - base_wall_ms_);
      start_pace_window(stream_ms, wall_ms);
      changed = change::left_stream;
    } else {
      clock = base_clock_ms_ + (stream_ms - base_stream_ms_);
      if (wall_ms - window_wall_ms_ >= pace_window_ms) start_pace_window(stream_ms, wall_ms);
    }
  } else {
    clock = base_clock_ms_ + (wall_ms - base_wall_ms_);
    if (stalled || std::fabs(off_pace) > resume_tolerance_ms) {
      start_pace_window(stream_ms, wall_ms);  // not yet: the pace counts from here
    } else if (wall_ms - window_wall_ms_ >= pace_window_ms) {
      // Back on the stream, from this reading.
      following_ = true;
      clock = std::max(clock, last_clock_ms_);
      base_clock_ms_ = clock;
      base_stream_ms_ = stream_ms;
      start_pace_window(stream_ms, wall_ms);
      changed = change::back_on_stream;
    }
  }
  last_clock_ms_ = std::max(last_clock_ms_, clock);
  return last_clock_ms_;
}
