#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include <wx/gdicmn.h>

// How a spline curve interpolates its points; stored as "Curvetype". Other
// values can arrive from files and evaluate to 0.
enum t_curvetype : int32_t {
  curve_akima = 0,
  curve_bezier = 1,
  curve_catmull = 2,
  curve_linear = 3,
  curve_flat = 4,
};

// How the input range maps onto the points' x span.
enum t_curve_repeat : int32_t {
  repeat_none = 0,
  repeat_wrap = 1,
  repeat_bounce = 2,
};

// One curve point: a pivot's translation.
struct t_spline_point {
  float x, y;
};

// The evaluator mode (evaluate_curve3d) of a curve type; false for a type
// outside 0 ... 4.
bool curve_type_mode(int32_t curve_type, unsigned& mode);

// The parameter at which the curve is evaluated for input x: x clamped to
// [0, 1], repeated across the points' x span by wrap and bounce (always
// inside the span, however narrow or wide; an infinite span does not
// repeat); the mean y of the points when the last point does not lie right
// of the first (0 when that is no number). Never NaN. `points` is not empty.
double spline_parameter(const std::vector<t_spline_point>& points, int32_t repeat_mode, double x);

// The curve's y at x, without any cache, for any points and x: the end
// values outside the points in repeat mode none (as stored, unless not
// finite, then clamped to [0, 1] with NaN as 0), the interpolation clamped to
// [0, 1] elsewhere. Always finite. No points give 0. `scratch` keeps the
// evaluator's point array between calls.
double spline_curve_y(const std::vector<t_spline_point>& points, int32_t curve_type, int32_t repeat_mode,
                      double x, std::vector<float>& scratch);

// Memoised curve values, keyed by the input exactly as asked. Cleared as a
// whole by every change of the curve, and when it would grow past
// k_capacity, so a caller asking for a new x every frame over a long show
// costs bounded memory. A NaN input is never stored (it has no place in an
// ordered map).
class zvr_spline_value_cache {
 public:
  static constexpr std::size_t k_capacity = 4096;

  // Null when x was not stored.
  const wxRealPoint* find(double x) const {
    if (std::isnan(x)) return nullptr;
    const auto it = entries.find(x);
    return it == entries.end() ? nullptr : &it->second;
  }
  void store(double x, const wxRealPoint& value);
  void clear() { entries.clear(); }
  std::size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }

 private:
  std::map<double, wxRealPoint> entries;
};
