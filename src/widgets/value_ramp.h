#pragma once
#include <cstdint>

// The value generator of a widget or map line: IO events and scripts start it,
// the widget's per-frame update reads it while its mode is not 0. All fields
// zero is the inactive state. Main thread only.
struct t_value_ramp {
  double start_value = 0.0;
  double start_time = 0.0;  // frame time (ms) of the last set
  double input_value = 0.0;
  double delta = 0.0;
  double duration = 0.0;  // ms
  int32_t mode = 0;       // 0 inactive
  int32_t repeat_count = 0;
  double series_base = 0.0;
  double series_delta = 0.0;
  double series_duration = 0.0;
  double end_time = 0.0;
  double target = 0.0;

  // Defined with the IO map lines.
  void set(int32_t mode, double now, double start_value, double input_value, double duration,
           double delta);
  double evaluate();
};
