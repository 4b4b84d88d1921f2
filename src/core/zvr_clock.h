#pragma once

// The one clock all timed code reads, in milliseconds since an arbitrary start.
// A test can freeze it at a value and step it; otherwise it follows the
// installed time source (the audio clock, which paces the frames) or, without
// one, the system's monotonic clock.
namespace zvr_clock {

double now_ms();

// Freezes the clock at ms (tests). A frozen clock wins over any time source.
void set_ms(double ms);
// Advances a frozen clock by delta ms; freezes it at its current reading first.
void step_ms(double delta);
// Returns to the time source, or to the monotonic clock without one.
void release();
bool is_frozen();

// A clock that now_ms follows while installed: read(context) in milliseconds.
// read is called from any thread that reads the clock and must be thread-safe.
struct time_source {
  double (*read)(const void* context);
  const void* context;
};

// Installs source (null: back to the monotonic clock). The source must stay
// alive until it has been replaced; this call returns only once no reader is
// still inside the previous source, so its owner may go right after. Never
// call it from inside a source's read, nor while holding a lock that read takes.
void set_time_source(const time_source* source);
// Whether a time source is installed.
bool has_time_source();

}  // namespace zvr_clock
