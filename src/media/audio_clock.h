#pragma once
#include <chrono>
#include <mutex>

// The clock that paces the frames, in milliseconds: the open stream's time
// while one runs, otherwise a stopwatch. Each change of what it follows
// continues from the reading at that moment, so closing and reopening the
// stream never makes it jump; it never steps back either.
class zvr_audioclock {
 public:
  // Stream time in seconds of the stream passed as context.
  using stream_time_fn = double (*)(void* stream);

  // Starts the stopwatch at 0 ms.
  zvr_audioclock();
  zvr_audioclock(const zvr_audioclock&) = delete;
  zvr_audioclock& operator=(const zvr_audioclock&) = delete;

  // Any thread.
  double now_ms() const;

  // Follows stream from now on, continuing from the present reading. The
  // stream must stay open until follow_stopwatch has returned.
  void follow_stream(void* stream, stream_time_fn stream_time);
  // Follows the stopwatch from now on, continuing from the present reading.
  void follow_stopwatch();
  // Back to 0 ms on the stopwatch (audio switched off by configuration).
  void restart();

 private:
  using steady = std::chrono::steady_clock;
  double reading_locked() const;

  mutable std::mutex mutex_;  // guards every field below; never held across a PortAudio call other than the stream time
  void* stream_ = nullptr;    // followed stream, or null for the stopwatch
  stream_time_fn stream_time_ = nullptr;
  double stream_start_s_ = 0.0;  // stream time when it began to be followed
  steady::time_point stopwatch_start_;
  double base_ms_ = 0.0;          // reading when the present source began to be followed
  mutable double last_ms_ = 0.0;  // latest reading handed out; keeps the clock from stepping back
};
