#pragma once
#include <cfloat>
#include <cmath>

// The equality the GL state caches use: a difference under FLT_EPSILON.
inline bool floats_equal(float a, float b) { return std::fabs(a - b) < FLT_EPSILON; }
