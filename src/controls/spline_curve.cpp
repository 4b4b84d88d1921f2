#include "controls/spline_curve.h"

#include <algorithm>
#include <cmath>

#include "core/curve_evaluation.h"

bool curve_type_mode(int32_t curve_type, unsigned& mode) {
  switch (curve_type) {
    case curve_akima:
      mode = 2;
      return true;
    case curve_bezier:
      mode = 0;
      return true;
    case curve_catmull:
      mode = 1;
      return true;
    case curve_linear:
      mode = 3;
      return true;
    case curve_flat:
      mode = 4;
      return true;
    default:
      return false;
  }
}

namespace {

// The unit range, with a NaN at its low end.
double clamp_unit(double y) {
  if (y > 1.0) return 1.0;
  if (!(y > 0.0)) return 0.0;
  return y;
}

}  // namespace

double spline_parameter(const std::vector<t_spline_point>& points, int32_t repeat_mode, double x) {
  const double b = x > 1.0 ? 1.0 : (x > 0.0 ? x : 0.0);
  const double first_x = points.front().x;
  const double last_x = points.back().x;
  if (!(last_x > first_x)) {
    double sum = 0.0;
    for (const t_spline_point& p : points) sum += p.y;
    const double mean = sum / static_cast<double>(points.size());
    // A mean that is no number becomes 0, the curve's start, where the
    // evaluator would put a NaN parameter anyway.
    return std::isnan(mean) ? 0.0 : mean;
  }
  if (repeat_mode != repeat_wrap && repeat_mode != repeat_bounce) return b;
  const double span = last_x - first_x;
  // An end at infinity leaves no period to repeat.
  if (!std::isfinite(span)) return std::clamp(b, first_x, last_x);
  // A million spans keep o positive for spans wider than a millionth
  // (b - first_x >= -1), so fmod gives no negative remainder; being even,
  // they keep the parity of the period.
  const double o = 1000000.0 * span + (b - first_x);
  double r = std::fmod(o, span);
  const double period = std::floor(o / span);
  // A narrower span can leave o negative: its remainder then counts from the
  // period below, which floor has already taken.
  if (r < 0.0) r += span;
  // The parity without an integer: a tiny span makes the period count too
  // large for any integer type.
  const bool backwards = repeat_mode == repeat_bounce && std::fmod(period, 2.0) != 0.0;
  // Rounding at extreme spans must not step past an end.
  return std::clamp(backwards ? first_x + (span - r) : first_x + r, first_x, last_x);
}

double spline_curve_y(const std::vector<t_spline_point>& points, int32_t curve_type, int32_t repeat_mode,
                      double x, std::vector<float>& scratch) {
  if (points.empty()) return 0.0;
  const double p = spline_parameter(points, repeat_mode, x);
  if (repeat_mode == repeat_none) {
    // The ends hold outside the points, compared with x as asked, and as
    // stored; only a y that is no finite number is brought into range.
    const auto held = [](double y) { return std::isfinite(y) ? y : clamp_unit(y); };
    if (points.front().x >= x) return held(points.front().y);
    if (points.back().x <= x) return held(points.back().y);
  }
  unsigned mode = 0;
  if (!curve_type_mode(curve_type, mode)) return 0.0;
  scratch.resize(points.size() * 3);
  for (std::size_t i = 0; i < points.size(); ++i) {
    scratch[3 * i] = points[i].x;
    scratch[3 * i + 1] = points[i].y;
    scratch[3 * i + 2] = 0.0f;
  }
  float result[3] = {0.0f, 0.0f, 0.0f};
  evaluate_curve3d(result, scratch.data(), static_cast<uint32_t>(points.size()), static_cast<float>(p), mode);
  return clamp_unit(result[1]);
}

void zvr_spline_value_cache::store(double x, const wxRealPoint& value) {
  if (std::isnan(x)) return;
  if (entries.size() >= k_capacity) entries.clear();
  entries[x] = value;
}
