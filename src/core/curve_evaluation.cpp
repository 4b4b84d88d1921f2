/*
 * Computes one curve point from a parameter t and a packed point list. evaluate_curve3d settles
 * empty lists and the far ends first, so the evaluators it picks by mode run only with two or more
 * points and t above zero, and index on that promise. Bezier and Catmull-Rom blend points by their
 * place in the list; the other modes look t up among the x values, read as ascending. No state is
 * kept between calls.
 */
#include "core/curve_evaluation.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

constexpr unsigned k_mode_bezier = 0;
constexpr unsigned k_mode_catmull = 1;
constexpr unsigned k_mode_akima = 2;
constexpr unsigned k_mode_linear = 3;
constexpr unsigned k_mode_flat = 4;

const float* point(const float* points, uint32_t i) { return points + 3 * static_cast<size_t>(i); }
double px(const float* points, uint32_t i) { return point(points, i)[0]; }
double py(const float* points, uint32_t i) { return point(points, i)[1]; }

void copy_point(float result[3], const float* p) {
  result[0] = p[0];
  result[1] = p[1];
  result[2] = p[2];
}

// Every round multiplies the sum so far by u once more, so point 0 ends up with u to the power n -
// 1. Point 1 is read unconditionally, so n must be at least 2.
void bezier(float result[3], const float* points, uint32_t n, float t) {
  const float u = 1.0f - t;
  float s[3];
  for (int a = 0; a < 3; ++a)
    s[a] = point(points, 0)[a] * u + point(points, 1)[a] * static_cast<float>(n - 1) * t;
  float coefficient = static_cast<float>(n - 1);
  float power = t;
  for (uint32_t k = 2; k < n; ++k) {
    // Steps to the next binomial coefficient without factorials: n = 4 gives 3, 3, 1.
    coefficient = coefficient * static_cast<float>(n - k) / static_cast<float>(k);
    power *= t;
    for (int a = 0; a < 3; ++a) s[a] = s[a] * u + point(points, k)[a] * coefficient * power;
  }
  copy_point(result, s);
}

void linear(float result[3], const float* points, uint32_t n, float t) {
  const double tt = t;
  double y = 0.0;
  if (tt <= px(points, 0)) {
    y = py(points, 0);
  } else if (tt >= px(points, n - 1)) {
    y = py(points, n - 1);
  } else {
    // Scanning from the right, the x after the one found is greater than t, so the divisor stays
    // positive even where samples share an x. With x 0, 0.5, 1 and y 0, 10, 20, t = 0.75 stops at
    // j = 1, f = 0.5 and gives 15.
    for (uint32_t j = n - 1; j-- > 0;) {
      if (px(points, j) <= tt) {
        const float f = static_cast<float>((tt - px(points, j)) / (px(points, j + 1) - px(points, j)));
        y = py(points, j) + f * (py(points, j + 1) - py(points, j));
        break;
      }
    }
  }
  result[0] = t;
  result[1] = static_cast<float>(y);
}

void flat(float result[3], const float* points, uint32_t n, float t) {
  const double tt = t;
  double y = py(points, 0);
  if (tt > px(points, 0)) {
    for (uint32_t k = n; k-- > 0;) {
      if (px(points, k) <= tt) {
        y = py(points, k);
        break;
      }
    }
  }
  result[0] = t;
  result[1] = static_cast<float>(y);
  result[2] = 0.0f;
}

void catmull(float result[3], const float* points, uint32_t n, float t, float X) {
  // For two samples catmull_rom_interpolate returns the second value at every position, so the
  // straight line is used instead.
  if (n <= 2) {
    linear(result, points, n, t);
    return;
  }
  std::vector<double> positions(n), values(n);
  for (uint32_t i = 0; i < n; ++i) positions[i] = static_cast<double>(i);
  for (int a = 0; a < 3; ++a) {
    for (uint32_t i = 0; i < n; ++i) values[i] = point(points, i)[a];
    result[a] = static_cast<float>(catmull_rom_interpolate(positions.data(), n, X, values.data()));
  }
}

// Akima (1970) with 1-based arrays as the method is usually written.
double akima(const float* points, uint32_t n, double t) {
  const double eps = DBL_EPSILON;
  std::vector<double> x(n + 1), y(n + 1);
  for (uint32_t i = 1; i <= n; ++i) {
    x[i] = px(points, i - 1);
    y[i] = py(points, i - 1);
  }
  // A curve that starts at x = 0 or ends exactly at t holds its end sample
  // there; reading 0 would make the curve dip to nothing at its own ends.
  if (std::fabs(t) < eps) return std::fabs(x[1]) < eps ? y[1] : 0.0;
  if (std::fabs(t - 1.0) < eps) return y[n];
  if (t == x[n]) return y[n];
  if (t < x[1] || t > x[n]) return 0.0;

  // Slopes s[3] .. s[n+1] of the data, two extrapolated at each end.
  std::vector<double> s(n + 4, 0.0);
  for (uint32_t k = 1; k < n; ++k) {
    const double dx = x[k + 1] - x[k];
    // Two samples at one x have no finite slope; flat keeps the curve a number.
    s[k + 2] = dx != 0.0 ? (y[k + 1] - y[k]) / dx : 0.0;
  }
  if (n == 2) {
    // One data slope: every extrapolated slope is that slope, so the curve is the line.
    s[1] = s[2] = s[4] = s[5] = s[3];
  } else {
    // Each outer slope is built from its inner neighbour, so the order matters: data slopes 1 and
    // 3 are followed by 5, 7 and preceded by -1, -3.
    s[n + 2] = 2.0 * s[n + 1] - s[n];
    s[n + 3] = 2.0 * s[n + 2] - s[n + 1];
    s[2] = 2.0 * s[3] - s[4];
    s[1] = 2.0 * s[2] - s[3];
  }

  std::vector<double> tangent(n + 1, 0.0);
  for (uint32_t i = 1; i <= n; ++i) {
    // The slope on one side is weighted by how much the slopes change on the other, which favours
    // the steadier side: slopes 0, 0, 1, 3 give a = 2, b = 0 and a tangent of 0.
    const double a = std::fabs(s[i + 3] - s[i + 2]);
    const double b = std::fabs(s[i + 1] - s[i]);
    tangent[i] = std::fabs(a + b) >= eps ? (a * s[i + 1] + b * s[i + 2]) / (a + b)
                                         : (s[i + 1] + s[i + 2]) / 2.0;
  }

  uint32_t k = 1;
  if (t != x[1]) {
    for (uint32_t j = 1; j < n; ++j) {
      // Closed on the right: at an inner sample g equals h and the cubic comes to y[k + 1].
      if (x[j] < t && t <= x[j + 1]) {
        k = j;
        break;
      }
    }
  }
  const double h = x[k + 1] - x[k];
  if (!(h > 0.0)) return y[k];
  const double g = t - x[k];
  const double m = s[k + 2];
  const double cubic = y[k] + tangent[k] * g + (3.0 * m - 2.0 * tangent[k] - tangent[k + 1]) * g * g / h +
                       (tangent[k] + tangent[k + 1] - 2.0 * m) * g * g * g / (h * h);
  // Samples a hair apart have slopes so steep that the cubic leaves what a
  // float holds: the straight line between the two samples stands in.
  if (std::isfinite(cubic) && std::fabs(cubic) <= FLT_MAX) return cubic;
  return y[k] + (y[k + 1] - y[k]) * (g / h);
}

}  // namespace

void evaluate_curve3d(float result[3], const float* points, uint32_t count, float t, unsigned mode) {
  if (!result || !points || count == 0) return;
  const float X = static_cast<float>(count - 1) * t;
  if (!(X > 0.0f)) {  // a parameter that is not a number counts as the start too
    copy_point(result, point(points, 0));
    return;
  }
  // With 5 points t = 1 gives X = 4 and still reaches the evaluators; this branch starts at t =
  // 1.25.
  if (X >= static_cast<float>(count)) {
    copy_point(result, point(points, count - 1));
    return;
  }
  switch (mode) {
    case k_mode_bezier:
      bezier(result, points, count, t);
      break;
    case k_mode_catmull:
      catmull(result, points, count, t, X);
      break;
    case k_mode_akima:
      result[0] = t;
      result[1] = static_cast<float>(akima(points, count, t));
      result[2] = 0.0f;
      break;
    case k_mode_linear:
      linear(result, points, count, t);
      break;
    case k_mode_flat:
      flat(result, points, count, t);
      break;
    default:
      break;
  }
}

double catmull_rom_interpolate(const double* xs, size_t count, double x, const double* ys) {
  if (count < 2 || !xs || !ys) return 0.0;
  if (count == 2) return ys[1];
  size_t i = count - 1;
  for (size_t j = 1; j <= count - 2; ++j) {
    if (x < xs[j]) {
      i = j;
      break;
    }
  }
  // i is the first inner sample to the right of x, or the last sample. The first segment is a
  // parabola that meets samples 0, 1, 2 at s = 0, 0.5, 1.
  if (i == 1) {
    const double s = (x - xs[0]) / 2.0;
    return (2 * s * s - 3 * s + 1) * ys[0] + (4 * s - 4 * s * s) * ys[1] + (2 * s * s - s) * ys[2];
  }
  if (i < count - 1) {
    // u serves as the segment's fraction undivided, hence the unit spacing. Halfway the weights
    // are -0.0625, 0.5625, 0.5625, -0.0625.
    const double u = x - xs[i - 1];
    const double u2 = u * u;
    const double u3 = u2 * u;
    return (-0.5 * u + u2 - 0.5 * u3) * ys[i - 2] + (1 - 2.5 * u2 + 1.5 * u3) * ys[i - 1] +
           (0.5 * u + 2 * u2 - 1.5 * u3) * ys[i] + (-0.5 * u2 + 0.5 * u3) * ys[i + 1];
  }
  // An x past the last sample lands here too and continues this parabola.
  const double s = (x - xs[count - 2] + 1) / 2.0;
  return (2 * s * s - 3 * s + 1) * ys[count - 3] + (4 * s - 4 * s * s) * ys[count - 2] +
         (2 * s * s - s) * ys[count - 1];
}
