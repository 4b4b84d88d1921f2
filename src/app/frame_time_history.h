#pragma once
#include <cstddef>
#include <deque>
#include <mutex>

// The frame times (ms) of the last two seconds or so: appended by the frame
// handler, read by the status panel for its frame-rate text.
class zvr_frame_time_history {
 public:
  // Appends time_ms and drops the oldest entry while more than 2 x framerate are kept.
  void append(double time_ms, int framerate);
  std::deque<double> snapshot() const;
  std::size_t size() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::deque<double> times_;  // guarded by mutex_
};

zvr_frame_time_history& zvr_frame_times();
