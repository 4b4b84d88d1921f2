#pragma once
#include <atomic>
#include <mutex>

#include "media/stream_time_guard.h"

// The clock that paces the frames, in milliseconds: the open stream's time
// while one runs and keeps pace, otherwise a stopwatch. Each change of what
// it follows continues from the reading at that moment, so closing and
// reopening the stream, or a stream whose time stalls or jumps, never makes
// it jump; it never steps back either.
class zvr_audioclock {
 public:
  // Stream time in seconds of the stream passed as context.
  using stream_time_fn = double (*)(void* stream);
  // The stopwatch's time in milliseconds, never going back.
  using wall_time_fn = double (*)();

  // Starts the stopwatch at 0 ms; wall: the stopwatch's time source (null:
  // the system's monotonic clock).
  explicit zvr_audioclock(wall_time_fn wall = nullptr);
  zvr_audioclock(const zvr_audioclock&) = delete;
  zvr_audioclock& operator=(const zvr_audioclock&) = delete;

  // Any thread. Logs once when it leaves a stream whose time stalled or
  // jumped, and once when it follows that stream again.
  double now_ms() const;

  // Follows stream from now on, continuing from the present reading. The
  // stream must stay open until follow_stopwatch has returned.
  void follow_stream(void* stream, stream_time_fn stream_time);
  // Follows the stopwatch from now on, continuing from the present reading.
  void follow_stopwatch();
  // Back to 0 ms on the stopwatch (audio switched off by configuration).
  void restart();
  // A stream is followed, and its time is the clock's (not stalled or jumped).
  bool on_stream_time() const;

  // The show's frame period, which sets how long a stall and how far a jump
  // may be before the stream's time is left: a parameter of the readings,
  // so a reader may set it. Any thread.
  void set_frame_period_ms(double period_ms) const { period_ms_.store(period_ms); }

 private:
  double reading_locked(zvr_stream_time_guard::change& changed) const;

  const wall_time_fn wall_;
  mutable std::atomic<double> period_ms_{40.0};  // written by any thread, read under mutex_
  mutable std::mutex mutex_;  // guards every field below; never held across a PortAudio call other than the stream time
  void* stream_ = nullptr;    // followed stream, or null for the stopwatch
  stream_time_fn stream_time_ = nullptr;
  mutable zvr_stream_time_guard guard_;  // of the followed stream
  double stopwatch_start_ms_ = 0.0;
  double base_ms_ = 0.0;          // reading when the stopwatch began to be followed
  mutable double last_ms_ = 0.0;  // latest reading handed out; keeps the clock from stepping back
};
