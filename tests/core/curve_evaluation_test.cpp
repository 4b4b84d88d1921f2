#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/curve_evaluation.h"

namespace {

struct p3 {
  float x, y, z;
};

p3 eval(const std::vector<p3>& pts, float t, unsigned mode, p3 start = {-9, -9, -9}) {
  p3 out = start;
  evaluate_curve3d(&out.x, &pts[0].x, static_cast<uint32_t>(pts.size()), t, mode);
  return out;
}

// Checks one point; what names the case in a failure.
void expect_point(const p3& p, float x, float y, float z, const std::string& what = "") {
  EXPECT_NEAR(p.x, x, 1e-5) << what;
  EXPECT_NEAR(p.y, y, 1e-5) << what;
  EXPECT_NEAR(p.z, z, 1e-5) << what;
}

const std::vector<p3> k_samples = {{0.0f, 0.2f, 5}, {0.25f, 0.8f, 6}, {0.5f, 0.4f, 7}, {1.0f, 1.0f, 8}};

TEST(Curve, StartAndSinglePointInEveryMode) {
  for (unsigned mode = 0; mode <= 4; ++mode) {
    expect_point(eval(k_samples, 0.0f, mode), 0.0f, 0.2f, 5.0f, "mode " + std::to_string(mode));
    expect_point(eval(k_samples, NAN, mode), 0.0f, 0.2f, 5.0f, "mode " + std::to_string(mode));  // no garbage
    for (float t : {0.0f, 0.3f, 1.0f}) expect_point(eval({{1, 2, 3}}, t, mode), 1, 2, 3, "mode " + std::to_string(mode));
  }
  expect_point(eval(k_samples, 0.5f, 9), -9, -9, -9);  // unknown mode writes nothing
  expect_point(eval(k_samples, 2.0f, 2), 1.0f, 1.0f, 8.0f);  // far beyond: the last point
  p3 untouched = {-9, -9, -9};
  evaluate_curve3d(&untouched.x, nullptr, 0, 0.5f, 0);
  expect_point(untouched, -9, -9, -9);
}

TEST(Curve, Bezier) {
  expect_point(eval({{0, 0, 0}, {2, 4, 6}}, 0.25f, 0), 0.5f, 1.0f, 1.5f);  // two points: the line
  expect_point(eval({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, 0.5f, 0), 1, 1, 0);
  expect_point(eval({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, 1.0f, 0), 2, 0, 0);
  // Cubic: B(t) = sum C(3,k) t^k (1-t)^(3-k) P_k, at t = 0.3 on y.
  const std::vector<p3> cubic = {{0, 0, 0}, {0, 1, 0}, {0, 3, 0}, {0, 2, 0}};
  const double t = 0.3, u = 0.7;
  EXPECT_NEAR(eval(cubic, 0.3f, 0).y, 3 * t * u * u * 1 + 3 * t * t * u * 3 + t * t * t * 2, 1e-5);
}

TEST(Curve, CatmullRomPassesThroughEveryPoint) {
  const std::vector<p3> pts = {{0, 0, 0}, {1, 3, -1}, {2, 1, 4}, {4, 2, 0}, {5, -1, 2}};
  for (size_t i = 0; i < pts.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(pts.size() - 1);
    expect_point(eval(pts, t, 1), pts[i].x, pts[i].y, pts[i].z, "point " + std::to_string(i));
  }
  // Two points: the linear mode, which keeps the caller's z.
  expect_point(eval({{0, 0, 0}, {1, 2, 0}}, 0.25f, 1, {0, 0, 42}), 0.25f, 0.5f, 42.0f);
}

TEST(Curve, CatmullRomInterpolate) {
  const double xs[] = {0, 1, 2, 3, 4};
  const double ys[] = {1, 3, 2, 5, 4};
  EXPECT_EQ(catmull_rom_interpolate(xs, 1, 0.5, ys), 0.0);
  EXPECT_EQ(catmull_rom_interpolate(xs, 2, 0.5, ys), 3.0);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(catmull_rom_interpolate(xs, 5, xs[i], ys), ys[i], 1e-12) << i;
  // Interior segment at its middle: (-p0 + 9 p1 + 9 p2 - p3) / 16.
  EXPECT_NEAR(catmull_rom_interpolate(xs, 5, 1.5, ys), (-1 + 9 * 3 + 9 * 2 - 5) / 16.0, 1e-12);
  // The first segment's quadratic through the first three samples, also before x0.
  EXPECT_NEAR(catmull_rom_interpolate(xs, 5, -1.0, ys), 3 * 1 - 3 * 3 + 2, 1e-12);
}

TEST(Curve, Akima) {
  // At t = 1 the last y; outside the samples (t != 1) 0; at the first x the first y.
  const std::vector<p3> short_range = {{0.2f, 0.5f, 0}, {0.4f, 0.9f, 0}, {0.6f, 0.1f, 0}, {0.8f, 0.7f, 0}};
  expect_point(eval(short_range, 1.0f, 2), 1.0f, 0.7f, 0.0f);
  expect_point(eval(short_range, 0.9f, 2), 0.9f, 0.0f, 0.0f);
  expect_point(eval(short_range, 0.1f, 2), 0.1f, 0.0f, 0.0f);
  expect_point(eval(short_range, 0.2f, 2), 0.2f, 0.5f, 0.0f);
  expect_point(eval(short_range, 0.4f, 2), 0.4f, 0.9f, 0.0f);  // passes through the samples
  expect_point(eval(short_range, 0.6f, 2), 0.6f, 0.1f, 0.0f);
  // The curve holds its end samples: no dip to 0 at the last x or at t = 0.
  expect_point(eval(short_range, 0.8f, 2), 0.8f, 0.7f, 0.0f);
  expect_point(eval({{0, 0.4f, 0}, {0.5f, 0.9f, 0}, {1, 0.3f, 0}}, 0.0f, 2), 0.0f, 0.4f, 0.0f);
  // Samples on a line give the line.
  const std::vector<p3> line = {{0, 0, 0}, {0.25f, 0.5f, 0}, {0.5f, 1.0f, 0}, {1.0f, 2.0f, 0}};
  EXPECT_NEAR(eval(line, 0.6f, 2).y, 1.2f, 1e-5);
  // Two samples are their straight line.
  expect_point(eval({{0, 0.2f, 0}, {1, 0.6f, 0}}, 0.5f, 2), 0.5f, 0.4f, 0.0f);
  EXPECT_NEAR(eval({{0, 0.2f, 0}, {1, 0.6f, 0}}, 0.25f, 2).y, 0.3f, 1e-6);
  // Two samples at one x: still a number.
  const float y = eval({{0, 0, 0}, {0.5f, 1, 0}, {0.5f, 0.2f, 0}, {1, 1, 0}}, 0.3f, 2).y;
  EXPECT_TRUE(std::isfinite(y));
  // Samples 2e-42 apart: slopes near 4e41 made the cubic overflow a float;
  // the segment then is the line between its samples.
  const p3 steep = eval({{7.9e-42f, 0, 0}, {5.7e-42f, 0.899f, 0}, {0.056f, 0.676f, 0}}, 0.00237f, 2);
  EXPECT_TRUE(std::isfinite(steep.y));
  EXPECT_GE(steep.y, 0.676f);
  EXPECT_LE(steep.y, 0.899f);
}

TEST(Curve, LinearAndFlat) {
  expect_point(eval(k_samples, 0.125f, 3, {0, 0, 42}), 0.125f, 0.5f, 42.0f);
  expect_point(eval(k_samples, 0.75f, 3, {0, 0, 42}), 0.75f, 0.7f, 42.0f);
  expect_point(eval(k_samples, 1.0f, 3), 1.0f, 1.0f, -9.0f);
  const std::vector<p3> inner = {{0.2f, 0.3f, 0}, {0.6f, 0.7f, 0}};
  EXPECT_NEAR(eval(inner, 0.1f, 3).y, 0.3f, 1e-6);  // before the first: held
  EXPECT_NEAR(eval(inner, 0.9f, 3).y, 0.7f, 1e-6);  // after the last: held

  expect_point(eval(k_samples, 0.3f, 4), 0.3f, 0.8f, 0.0f);
  expect_point(eval(k_samples, 0.5f, 4), 0.5f, 0.4f, 0.0f);  // at a sample's x: that sample
  expect_point(eval(k_samples, 0.99f, 4), 0.99f, 0.4f, 0.0f);
  EXPECT_NEAR(eval(inner, 0.1f, 4).y, 0.3f, 1e-6);
}

}  // namespace
