/*
 * Computes a value that moves over time: set() stores the inputs and works out the target in
 * advance, and evaluate() gives the value at the present frame time. Once end_time is reached,
 * evaluate() returns target and sets mode to 0. The series fields outlast a run, so that mode 8
 * can go on where the run before it ended.
 */
#include "widgets/value_ramp.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "core/process_state.h"

namespace {

constexpr double random_scale = 1.0 / 2147483647.0;

// Bounce between 0 and 1: rising on even laps, falling on odd ones.
double zigzag(double q) {
  const double fraction = q - std::floor(q);
  // The power is 1 for an even lap and -1 for an odd one: 1.25 gives 0.75, 2.25 gives 0.25.
  return std::pow(-1.0, std::trunc(q)) > 0.0 ? fraction : 1.0 - fraction;
}

double random_unit() { return static_cast<double>(std::rand()) * random_scale; }

}  // namespace

void t_value_ramp::set(int32_t new_mode, double now, double start, double input, double time,
                       double step) {
  start_time = now;
  start_value = start;
  input_value = input;
  delta = step;
  duration = time;
  // A new duration or delta starts a new series; a new start value alone does not, and series_base
  // then keeps the old one.
  if (std::fabs(duration - series_duration) >= DBL_EPSILON ||
      std::fabs(delta - series_delta) >= DBL_EPSILON) {
    series_base = start_value;
    series_delta = delta;
    series_duration = duration;
    repeat_count = 1;
  } else {
    ++repeat_count;
  }
  mode = new_mode;
  end_time = now + duration;
  switch (mode) {
    case 0:
      target = start_value;
      break;
    case 1:
    case 10:
    case 11:
      target = input_value;
      break;
    case 2:
      target = 1.0 - input_value;
      break;
    case 3:
    case 4:
    case 5:
    case 9:
    case 12:
    case 13:
      target = delta;
      break;
    case 6: {
      const double x = start_value + delta;
      target = x > 1.0 ? 1.0 : std::fmax(0.0, x);
      break;
    }
    case 7: {
      const double x = start_value + delta;
      // Wraps around: 0.9 + 0.3 gives 0.2, and 0.1 - 0.2 gives 0.9.
      target = x - std::floor(x);
      break;
    }
    case 8:
      // With base 0.2 and delta 0.5, run 1 ends at 0.7 and run 2 at zigzag(1.2) = 0.8.
      target = zigzag(static_cast<double>(static_cast<uint32_t>(repeat_count)) * delta + series_base);
      break;
    default:
      break;  // modes above 13 keep the target
  }
}

double t_value_ramp::evaluate() {
  // Tested before the mode, so that modes 11 to 13 and ramps of no duration still deliver their
  // target.
  if (static_cast<double>(frame_time_ms.load()) >= end_time) {
    mode = 0;
    return target;
  }
  if (mode < 1 || mode > 10) return 0.0;
  // Only a clock that went back reaches here with no duration: count it as done.
  const double p = duration > 0.0 ? (frame_time.load() - start_time) / duration : 1.0;
  const double m = p * delta;
  switch (mode) {
    case 1:
    case 2:
      return start_value;
    case 3:
      return start_value + p * (target - start_value);
    case 6: {
      const double x = start_value + m;
      return x > 1.0 ? 1.0 : std::fmax(0.0, x);
    }
    case 7: {
      const double x = start_value + m;
      return x - std::floor(x);
    }
    case 8:
      // Counts the finished runs in, so run 2 starts at p = 0 exactly where run 1 ended.
      return zigzag(delta * (p + (static_cast<double>(static_cast<uint32_t>(repeat_count)) - 1.0)) +
                    series_base);
    case 9:
      return start_value + p * (target - start_value) + 0.1 * random_unit();
    case 10:
      return random_unit();
    default:
      return 0.0;  // 4 and 5
  }
}
