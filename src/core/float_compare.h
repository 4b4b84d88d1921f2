#pragma once
#include <cfloat>
#include <cmath>

// The equality the GL state caches use: a difference under FLT_EPSILON.
inline bool floats_equal(float a, float b) { return std::fabs(a - b) < FLT_EPSILON; }

// "Equal", "zero" and "changed" of values: within FLT_EPSILON for floats and
// DBL_EPSILON for doubles.
inline constexpr float k_float_tolerance = FLT_EPSILON;
inline constexpr double k_double_tolerance = DBL_EPSILON;
inline bool fp_eq(float a, float b) { return std::fabs(a - b) < k_float_tolerance; }
inline bool fp_eq(double a, double b) { return std::fabs(a - b) < k_double_tolerance; }
