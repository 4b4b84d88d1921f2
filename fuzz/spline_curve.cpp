// Curves evaluated from stored values: any points, curve types (also ones
// no file should hold), repeat modes and x. Input: the curve type, the
// repeat mode, x (8 bytes), then x, y pairs of floats.
//   Nothing undefined happens anywhere (the sanitizers watch);
//   with finite points and x, the curve's y is finite;
//   the evaluator gives finite points for finite, moderate points and t.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "controls/spline_curve.h"
#include "core/curve_evaluation.h"
#include "fuzz_check.h"

namespace {

constexpr double k_moderate = 1e3;  // the evaluator's checks hold for coordinates up to this
constexpr uint32_t k_moderate_count = 64;

template <class T>
T read(const uint8_t* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

std::string describe(const std::vector<t_spline_point>& points, int32_t type, int32_t repeat, double x) {
  std::string s = "type " + std::to_string(type) + ", repeat " + std::to_string(repeat) + ", x " +
                  std::to_string(x) + ", points";
  for (const t_spline_point& p : points) s += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
  return s;
}

void check_evaluator(const std::vector<t_spline_point>& points, double x) {
  std::vector<float> packed;
  bool moderate = std::isfinite(x) && std::fabs(x) <= k_moderate && points.size() <= k_moderate_count;
  for (const t_spline_point& p : points) {
    packed.insert(packed.end(), {p.x, p.y, 0.0f});
    moderate = moderate && std::fabs(p.x) <= k_moderate && std::fabs(p.y) <= k_moderate;
  }
  const auto count = static_cast<uint32_t>(points.size());
  for (unsigned mode = 0; mode <= 5; ++mode) {
    float result[3] = {0.0f, 0.0f, 0.0f};
    evaluate_curve3d(result, packed.data(), count, static_cast<float>(x), mode);
    if (moderate && !(std::isfinite(result[0]) && std::isfinite(result[1]) && std::isfinite(result[2])))
      zvr_fuzz::fail("evaluator mode " + std::to_string(mode) + " gave (" + std::to_string(result[0]) + ", " +
                     std::to_string(result[1]) + ", " + std::to_string(result[2]) + ") for " +
                     describe(points, 0, 0, x));
  }
  std::vector<double> xs(points.size()), ys(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    xs[i] = static_cast<double>(i);
    ys[i] = points[i].y;
  }
  const double y = catmull_rom_interpolate(xs.data(), xs.size(), x * static_cast<double>(count), ys.data());
  if (moderate && !std::isfinite(y))
    zvr_fuzz::fail("Catmull-Rom gave " + std::to_string(y) + " for " + describe(points, 0, 0, x));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  const int32_t type = static_cast<int32_t>(data[0] % 7) - 1;
  const int32_t repeat = static_cast<int32_t>(data[1] % 5) - 1;
  const double x = read<double>(data + 2);
  std::vector<t_spline_point> points;
  bool finite = std::isfinite(x);
  for (std::size_t at = 10; at + 8 <= size; at += 8) {
    const t_spline_point p{read<float>(data + at), read<float>(data + at + 4)};
    finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
    points.push_back(p);
  }
  if (!points.empty()) spline_parameter(points, repeat, x);
  std::vector<float> scratch;
  const double y = spline_curve_y(points, type, repeat, x, scratch);
  if (finite && !std::isfinite(y))
    zvr_fuzz::fail("curve y " + std::to_string(y) + " for " + describe(points, type, repeat, x));
  check_evaluator(points, x);
  return 0;
}
