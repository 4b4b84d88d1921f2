/*
 * Builds a callback that adds a step to a shared clock and restarts a hold counter.
 */
#include "io/io_midi_links.h"

#include <cmath>

std::function<void(int32_t, int32_t)> midi_clock_advance(std::atomic<double>& clock_stamp,
                                                         std::atomic<int32_t>& hold_counter) {
  return [&clock_stamp, &hold_counter](int32_t step_ms, int32_t hold_frames) {
    double now = clock_stamp.load();
    // A failed exchange reloads now, so the retry adds to the current value.
    while (!clock_stamp.compare_exchange_weak(now, std::trunc(now + step_ms))) {
    }
    hold_counter = hold_frames;
  };
}
