#pragma once

// The one clock all timed code reads, in milliseconds since an arbitrary start.
// A test can freeze it at a value and step it; otherwise it follows the
// system's monotonic clock.
namespace zvr_clock {

double now_ms();

// Freezes the clock at ms (tests).
void set_ms(double ms);
// Advances a frozen clock by delta ms; freezes it at its current reading first.
void step_ms(double delta);
// Returns to the monotonic clock.
void release();
bool is_frozen();

}  // namespace zvr_clock
