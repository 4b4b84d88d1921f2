#pragma once
#include <cstdint>
#include <vector>

// One control point of a warp surface: position, texture coordinate and tint.
struct t_mesh_control {
  float x = 0.0f, y = 0.0f;
  float s = 0.0f, t = 0.0f;
  float r = 1.0f, g = 1.0f, b = 1.0f;
};

inline constexpr int32_t keystone_mesh_floats_per_vertex = 8;  // x, y, r, g, b, a, s, t

// The tensor-product Bézier surface over n x n controls (column-major:
// column i, row j at i * n + j) sampled on a (p + 1) x (p + 1) grid at the
// parameters float(k) * float(1 / p): vertex (a, b) at a * (p + 1) + b, a
// along a column (rows 0 to n - 1), b across the columns, alpha 1. Two
// triangles per cell: k, k + 1, k + p + 1 and k + 1, k + p + 2, k + p + 1.
// p = 0 gives one vertex and no triangles. The buffers are reused.
void build_surface_mesh(const std::vector<t_mesh_control>& controls, int32_t n, int32_t p,
                        std::vector<float>& vertices, std::vector<uint32_t>& indices);
