#include "controls/spline_curve.h"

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

double spline_parameter(const std::vector<t_spline_point>& points, int32_t repeat_mode, double x) {
  const double b = x > 1.0 ? 1.0 : (x > 0.0 ? x : 0.0);
  const double first_x = points.front().x;
  const double last_x = points.back().x;
  if (!(last_x > first_x)) {
    double sum = 0.0;
    for (const t_spline_point& p : points) sum += p.y;
    return sum / static_cast<double>(points.size());
  }
  const double span = last_x - first_x;
  // A million spans keep o positive (b - first_x >= -1), so fmod gives no
  // negative remainder; being even, they keep the parity of the period.
  const double o = 1000000.0 * span + (b - first_x);
  const double r = std::fmod(o, span);
  switch (repeat_mode) {
    case repeat_wrap:
      return first_x + r;
    case repeat_bounce: {
      const long long k = static_cast<long long>(std::floor(o / span));
      return (k % 2 != 0) ? first_x + (span - r) : first_x + r;
    }
    default:
      return b;
  }
}

double spline_curve_y(const std::vector<t_spline_point>& points, int32_t curve_type, int32_t repeat_mode,
                      double x, std::vector<float>& scratch) {
  if (points.empty()) return 0.0;
  const double p = spline_parameter(points, repeat_mode, x);
  if (repeat_mode == repeat_none) {
    // The ends hold outside the points, compared with x as asked.
    if (points.front().x >= x) return points.front().y;
    if (points.back().x <= x) return points.back().y;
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
  const double y = result[1];
  if (y > 1.0) return 1.0;
  if (y < 0.0) return 0.0;
  return y;
}

void zvr_spline_value_cache::store(double x, const wxRealPoint& value) {
  if (std::isnan(x)) return;
  if (entries.size() >= k_capacity) entries.clear();
  entries[x] = value;
}
