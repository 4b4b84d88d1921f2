// The curve model without widgets: the parameter of each repeat mode, the
// value of each curve type against hand-computed references, and the cache.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "controls/spline_curve.h"

namespace {

using points = std::vector<t_spline_point>;

double curve_y(const points& p, int32_t type, int32_t repeat, double x) {
  std::vector<float> scratch;
  return spline_curve_y(p, type, repeat, x, scratch);
}

struct t_value_case {
  const char* why;
  points pts;
  int32_t type;
  double x;
  double y;
};

TEST(SplineCurve, ValuesPerCurveTypeMatchHandComputedReferences) {
  const points zigzag = {{0, 0}, {0.5f, 1}, {1, 0.5f}};
  const points hill = {{0, 0}, {0.25f, 0.5f}, {0.5f, 1}, {0.75f, 0.5f}, {1, 0}};
  const points steps = {{0, 0}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 1}, {1, 1}};
  const points dip = {{0, 1}, {0.25f, 1}, {0.5f, 0}, {0.75f, 1}, {1, 1}};
  const t_value_case cases[] = {
      {"linear, first segment", zigzag, curve_linear, 0.25, 0.5},
      {"linear, at a point", zigzag, curve_linear, 0.5, 1.0},
      {"linear, second segment", zigzag, curve_linear, 0.75, 0.75},
      {"flat holds the left point's y", zigzag, curve_flat, 0.25, 0.0},
      {"flat takes a point's y at its x", zigzag, curve_flat, 0.5, 1.0},
      {"flat up to the next point", zigzag, curve_flat, 0.99, 1.0},
      // 2 * 0.5 * 0.5 * 0.1 + 0.25 * 1: the point at parameter 0.5, not the height at x = 0.5.
      {"bezier at parameter 0.5", {{0, 0}, {0.9f, 0.1f}, {1, 1}}, curve_bezier, 0.5, 0.3},
      {"bezier at parameter 0.25", {{0, 0}, {0.9f, 0.1f}, {1, 1}}, curve_bezier, 0.25, 0.1},
      // u = 4 * 0.375 = 1.5, middle segment at s = 0.5: 0.5 * (1.125 * 0.5 + 1.125 - 0.125 * 0.5).
      {"catmull middle segment", hill, curve_catmull, 0.375, 0.8125},
      // u = 0.5, first-segment quadratic at v = 0.25: 0.75 * 0.5 - 0.125 * 1.
      {"catmull first segment", hill, curve_catmull, 0.125, 0.25},
      {"catmull with two points is linear", {{0, 0.2f}, {1, 0.6f}}, curve_catmull, 0.5, 0.4},
      // Slopes 2, 0, 2, 0 (extrapolated 4, 6 | -2, -4); tangents t1 = 3, t2 = 1:
      // 3 * 0.1 + (6 - 6 - 1) * 0.01 / 0.25.
      {"akima inside the first segment", steps, curve_akima, 0.1, 0.26},
      {"akima through a point", steps, curve_akima, 0.375, 0.5},
      {"akima third segment", steps, curve_akima, 0.6, 0.688},
      // Raw 1.06 and 1.12: overshooting curves are clamped to [0, 1].
      {"akima overshoot clamped", steps, curve_akima, 0.9, 1.0},
      {"catmull overshoot clamped", dip, curve_catmull, 0.1, 1.0},
      // u = 2.5 between two zeros beside two ones: raw -0.125.
      {"catmull undershoot clamped", {{0, 0}, {0.25f, 1}, {0.5f, 0}, {0.75f, 0}, {1, 1}}, curve_catmull, 0.625, 0.0},
      {"unknown curve type gives 0", zigzag, 7, 0.25, 0.0},
  };
  for (const t_value_case& c : cases)
    EXPECT_NEAR(curve_y(c.pts, c.type, repeat_none, c.x), c.y, 2e-6) << c.why;
}

TEST(SplineCurve, EndsHoldInRepeatModeNone) {
  const points p = {{0.25f, 0.125f}, {0.5f, 0.5f}, {0.75f, 0.875f}};
  for (int32_t type : {0, 1, 2, 3, 4, 7}) {
    EXPECT_DOUBLE_EQ(curve_y(p, type, repeat_none, -5.0), 0.125) << type;
    EXPECT_DOUBLE_EQ(curve_y(p, type, repeat_none, 0.25), 0.125) << type;
    EXPECT_DOUBLE_EQ(curve_y(p, type, repeat_none, 0.75), 0.875) << type;
    EXPECT_DOUBLE_EQ(curve_y(p, type, repeat_none, 3.0), 0.875) << type;
  }
}

TEST(SplineCurve, DegenerateCurves) {
  EXPECT_EQ(curve_y({}, curve_catmull, repeat_none, 0.5), 0.0);
  // One pivot: every x, every mode.
  for (int32_t repeat : {repeat_none, repeat_wrap, repeat_bounce})
    for (double x : {-1.0, 0.0, 0.3, 0.7, 2.0})
      EXPECT_NEAR(curve_y({{0.3f, 0.7f}}, curve_catmull, repeat, x), 0.7, 1e-6) << repeat << " " << x;
  // The last point not right of the first: the parameter is the mean y.
  EXPECT_NEAR(spline_parameter({{0.6f, 0.2f}, {0.5f, 0.4f}, {0.4f, 0.9f}}, repeat_wrap, 0.1), 0.5, 1e-6);
}

struct t_parameter_case {
  int32_t repeat;
  float first_x, last_x;
  double x;
  double p;
};

TEST(SplineCurve, RepeatModesMapTheInputOntoThePointSpan) {
  const t_parameter_case cases[] = {
      {repeat_wrap, 0.25f, 0.5f, 0.6, 0.35},
      {repeat_wrap, 0.25f, 0.5f, 0.0, 0.25},  // the end of one period is the start of the next
      {repeat_wrap, 0.25f, 0.5f, 0.5, 0.25},
      {repeat_wrap, 0.25f, 0.5f, 1.0, 0.25},
      {repeat_wrap, 0.25f, 0.5f, -3.0, 0.25},  // clamped first
      {repeat_bounce, 0.0f, 0.5f, 0.25, 0.25},
      {repeat_bounce, 0.0f, 0.5f, 0.75, 0.25},  // the second period runs backwards
      {repeat_bounce, 0.0f, 0.5f, 0.5, 0.5},
      {repeat_bounce, 0.0f, 0.5f, 1.0, 0.0},
      {repeat_none, 0.25f, 0.5f, 0.6, 0.6},
      {repeat_none, 0.25f, 0.5f, 7.0, 1.0},
      {5, 0.25f, 0.5f, 0.6, 0.6},  // an unknown mode does not repeat
  };
  for (const t_parameter_case& c : cases)
    EXPECT_NEAR(spline_parameter({{c.first_x, 0}, {c.last_x, 1}}, c.repeat, c.x), c.p, 1e-9)
        << "mode " << c.repeat << " x " << c.x;
  // Wrapped and bounced values follow the curve inside the span.
  const points line = {{0, 0}, {0.5f, 1}};
  EXPECT_NEAR(curve_y(line, curve_linear, repeat_wrap, 0.75), 0.5, 1e-6);
  EXPECT_NEAR(curve_y(line, curve_linear, repeat_bounce, 0.75), 0.5, 1e-6);
  EXPECT_NEAR(curve_y(line, curve_linear, repeat_bounce, 0.6), 0.8, 1e-6);
  // Akima reaches the span's ends through the evaluator: the end samples hold there.
  const points bump = {{0, 0.2f}, {0.25f, 0.6f}, {0.5f, 0.4f}};
  EXPECT_NEAR(curve_y(bump, curve_akima, repeat_bounce, 0.5), 0.4, 1e-6);  // p = the last x
  EXPECT_NEAR(curve_y(bump, curve_akima, repeat_bounce, 1.0), 0.2, 1e-6);  // p = 0
  EXPECT_NEAR(curve_y(bump, curve_akima, repeat_wrap, 0.5), 0.2, 1e-6);    // the next period's start
}

struct t_span_case {
  const char* why;
  points pts;
};

// Stored pivots can hold any float. Whatever the span, wrap and bounce stay
// inside it, no parameter is NaN, and every value is finite in [0, 1].
TEST(SplineCurve, AnySpanGivesADefinedParameterAndAValueInRange) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const t_span_case spans[] = {
      {"narrower than a millionth: the offset leaves o negative", {{0.5f, 0.2f}, {std::nextafter(0.5f, 1.0f), 0.8f}}},
      {"so narrow the period count passes every integer", {{0, 0.2f}, {1e-30f, 0.8f}}},
      {"the narrowest float", {{0, 0.2f}, {std::numeric_limits<float>::denorm_min(), 0.8f}}},
      {"empty", {{0.5f, 0.2f}, {0.5f, 0.8f}}},
      {"backwards", {{0.7f, 0.2f}, {0.3f, 0.8f}}},
      {"as wide as floats go", {{-3e38f, 0.2f}, {0.5f, 0.6f}, {3e38f, 0.8f}}},
      {"infinite end", {{0, 0.2f}, {inf, 0.8f}}},
      {"infinite start", {{-inf, 0.2f}, {0.5f, 0.8f}}},
      {"infinite both", {{-inf, 0.2f}, {inf, 0.8f}}},
      {"NaN first x", {{nan, 0.2f}, {1, 0.8f}}},
      {"NaN last x", {{0, 0.2f}, {0.5f, 0.4f}, {nan, 0.8f}}},
      {"NaN y alone", {{0.5f, nan}}},
      {"y not finite", {{0, inf}, {0.5f, -inf}, {1, nan}}},
  };
  const double xs[] = {-1, 0, 0.3, 0.5, 0.75, 1, 2, std::nan(""), HUGE_VAL, -HUGE_VAL};
  for (const t_span_case& s : spans) {
    const double first = s.pts.front().x, last = s.pts.back().x;
    for (int32_t repeat : {repeat_none, repeat_wrap, repeat_bounce}) {
      for (double x : xs) {
        const double p = spline_parameter(s.pts, repeat, x);
        EXPECT_FALSE(std::isnan(p)) << s.why << ", mode " << repeat << ", x " << x;
        if (repeat != repeat_none && last > first) {
          EXPECT_TRUE(p >= first && p <= last) << s.why << ", mode " << repeat << ", x " << x << ": p " << p;
        }
        for (int32_t type : {0, 1, 2, 3, 4, 7}) {
          const double y = curve_y(s.pts, type, repeat, x);
          EXPECT_TRUE(y >= 0.0 && y <= 1.0)
              << s.why << ", mode " << repeat << ", type " << type << ", x " << x << ": " << y;
        }
      }
    }
  }
}

TEST(SplineCurve, CurveTypeModes) {
  const unsigned expected[] = {2, 0, 1, 3, 4};
  for (int32_t type = 0; type <= 4; ++type) {
    unsigned mode = 99;
    ASSERT_TRUE(curve_type_mode(type, mode));
    EXPECT_EQ(mode, expected[type]) << type;
  }
  unsigned mode = 99;
  EXPECT_FALSE(curve_type_mode(5, mode));
  EXPECT_FALSE(curve_type_mode(-1, mode));
}

TEST(SplineCurve, CacheIsBoundedAndNeverHoldsNaN) {
  zvr_spline_value_cache cache;
  for (std::size_t i = 0; i < zvr_spline_value_cache::k_capacity; ++i)
    cache.store(static_cast<double>(i) * 0.25, wxRealPoint(static_cast<double>(i), 0.5));
  EXPECT_EQ(cache.size(), zvr_spline_value_cache::k_capacity);
  ASSERT_NE(cache.find(0.75), nullptr);
  EXPECT_EQ(cache.find(0.75)->x, 3.0);
  EXPECT_EQ(cache.find(0.7500001), nullptr);  // keys are exact
  // One more distinct x empties it first: a new x every frame costs bounded memory.
  cache.store(2.0, wxRealPoint(2.0, 0.25));
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.find(0.75), nullptr);
  cache.store(std::numeric_limits<double>::quiet_NaN(), wxRealPoint(0, 0));
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.find(std::numeric_limits<double>::quiet_NaN()), nullptr);
}

}  // namespace
