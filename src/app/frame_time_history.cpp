/*
 * Keeps a sliding window of frame times under one mutex, so appending and reading may happen on
 * different threads.
 */
#include "app/frame_time_history.h"

void zvr_frame_time_history::append(double time_ms, int framerate) {
  std::lock_guard<std::mutex> lock(mutex_);
  times_.push_back(time_ms);
  // At 25 fps the newest 50 stay; a rate of zero or less empties the deque, the new time included.
  const std::size_t keep = framerate > 0 ? static_cast<std::size_t>(framerate) * 2 : 0;
  while (times_.size() > keep && !times_.empty()) times_.pop_front();
}

std::deque<double> zvr_frame_time_history::snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The copy is made before the lock is released, so callers iterate without it.
  return times_;
}

std::size_t zvr_frame_time_history::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return times_.size();
}

void zvr_frame_time_history::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  times_.clear();
}

zvr_frame_time_history& zvr_frame_times() {
  static zvr_frame_time_history history;
  return history;
}
