#pragma once

// Decides, one reading at a time, whether an audio stream's time is the
// show's time. A stream whose time stands still (a device or server that
// stopped serving), or runs away from the stopwatch (a time that jumped
// ahead or back, or a server catching up after a stop), paces no frame: the
// clock goes on by the stopwatch from its last reading, and follows the
// stream again, from the reading at that moment, once the stream has kept
// pace with the stopwatch for a while. The clock never steps back and never
// jumps. Pure arithmetic on the readings passed in; not thread-safe.
class zvr_stream_time_guard {
 public:
  struct limits {
    double stall_ms;  // the stream's time standing still this long is a stall
    double jump_ms;   // its time this far off the stopwatch's within one pace window is a jump
  };
  // Two frame periods for a stall, four for a jump, never below what a
  // stream's own steps and jitter can look like.
  static limits limits_for_period(double period_ms);

  // The stopwatch time over which the stream's pace is compared while it is
  // followed, and over which it must keep pace before it is followed again.
  static constexpr double pace_window_ms = 1000.0;
  // How far off the stopwatch's pace the stream may be over that window when
  // it is to be followed again.
  static constexpr double resume_tolerance_ms = 20.0;

  enum class change { none, left_stream, back_on_stream };

  // Begins to follow a stream from the clock reading clock_ms, with the
  // stream's and the stopwatch's times of that moment.
  void begin(double clock_ms, double stream_ms, double wall_ms);

  // The clock at a new reading of the stream and the stopwatch (both ms, the
  // stopwatch never going back); changed tells whether it left the stream
  // or went back to it at this reading.
  double read(double stream_ms, double wall_ms, const limits& limits, change& changed);

  bool following_stream() const { return following_; }

 private:
  void start_pace_window(double stream_ms, double wall_ms);

  bool following_ = true;
  double base_clock_ms_ = 0.0;   // clock when the present source began to be followed
  double base_stream_ms_ = 0.0;  // stream time then (following the stream)
  double base_wall_ms_ = 0.0;    // stopwatch then (following the stopwatch)
  double last_stream_ms_ = 0.0;  // previous reading
  double last_wall_ms_ = 0.0;
  double advanced_wall_ms_ = 0.0;  // stopwatch when the stream's time last moved on
  double window_stream_ms_ = 0.0;  // start of the pace window
  double window_wall_ms_ = 0.0;
  double last_clock_ms_ = 0.0;  // latest reading handed out
};
