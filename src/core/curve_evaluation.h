#pragma once
#include <cstddef>
#include <cstdint>

// The point of a curve over count control points (x, y, z packed, three
// floats each) at parameter t in [0, 1]. Modes: 0 Bezier, 1 Catmull-Rom
// through the points; treating the points as samples of y(x): 2 Akima,
// 3 linear, 4 flat (steps). Modes 2 and 4 give (t, y, 0), mode 3 (t, y) and
// leaves z as the caller set it. t = 0 always gives the first point. An
// unknown mode or an empty list leaves result unchanged.
void evaluate_curve3d(float result[3], const float* points, uint32_t count, float t, unsigned mode);

// Catmull-Rom (tension 0.5) through samples one unit apart, with quadratic
// first and last segments. Fewer than two samples give 0, two the second value.
double catmull_rom_interpolate(const double* xs, size_t count, double x, const double* ys);
