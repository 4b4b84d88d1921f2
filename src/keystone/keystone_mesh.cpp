/*
 * Turns a square net of control points into vertices and triangle indices. The Bernstein weights
 * are tabulated once and serve both directions: a first pass reduces each column to one point per
 * parameter, a second blends those points across the columns. Splitting it this way takes n
 * products per channel and vertex in the second pass, where a direct sum would take n * n.
 */
#include "keystone/keystone_mesh.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace {

constexpr std::size_t channels = 7;  // x, y, s, t, r, g, b

// Bernstein weights of degree n - 1 at each of the p + 1 parameters: the same
// sums the evaluators and a Horner evaluation of the curve form.
void bernstein_table(int32_t n, int32_t p, std::vector<float>& weights) {
  const auto samples = static_cast<std::size_t>(p) + 1;
  weights.assign(samples * static_cast<std::size_t>(n), 0.0f);
  // The step and each product are rounded to float on purpose of the documented grid, so the last
  // parameter may lie a rounding step beside 1. With p = 0 there is one sample, at 0.
  const float h = p > 0 ? static_cast<float>(1.0 / static_cast<double>(p)) : 0.0f;
  for (std::size_t k = 0; k < samples; ++k) {
    const double t = static_cast<double>(static_cast<float>(k) * h);
    double binomial = 1.0;
    for (int32_t i = 0; i < n; ++i) {
      const double w = binomial * std::pow(t, i) * std::pow(1.0 - t, n - 1 - i);
      weights[k * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)] = static_cast<float>(w);
      // Steps from one binomial coefficient to the next without factorials: for n = 4 the values
      // are 1, 3, 3, 1. At n = 3 and t = 0.5 the weights become 0.25, 0.5, 0.25.
      binomial = binomial * static_cast<double>(n - 1 - i) / static_cast<double>(i + 1);
    }
    // The curve starts exactly at its first point.
    if (k == 0) {
      for (int32_t i = 0; i < n; ++i) weights[static_cast<std::size_t>(i)] = i == 0 ? 1.0f : 0.0f;
    }
  }
}

}  // namespace

void build_surface_mesh(const std::vector<t_mesh_control>& controls, int32_t n, int32_t p,
                        std::vector<float>& vertices, std::vector<uint32_t>& indices) {
  vertices.clear();
  indices.clear();
  // Unusable input leaves both buffers empty, not with the last mesh. Surplus controls are
  // ignored.
  if (n < 1 || p < 0 || controls.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) return;
  const auto un = static_cast<std::size_t>(n);
  const auto samples = static_cast<std::size_t>(p) + 1;
  std::vector<float> weights;
  bernstein_table(n, p, weights);

  // Columns first: cross[a][i] is column i's curve at parameter a.
  std::vector<std::array<float, channels>> cross(samples * un);
  for (std::size_t a = 0; a < samples; ++a) {
    const float* w = &weights[a * un];
    for (std::size_t i = 0; i < un; ++i) {
      std::array<float, channels> sum{};
      for (std::size_t j = 0; j < un; ++j) {
        const t_mesh_control& c = controls[i * un + j];
        const float f = w[j];
        sum[0] += f * c.x;
        sum[1] += f * c.y;
        sum[2] += f * c.s;
        sum[3] += f * c.t;
        sum[4] += f * c.r;
        sum[5] += f * c.g;
        sum[6] += f * c.b;
      }
      cross[a * un + i] = sum;
    }
  }

  vertices.resize(samples * samples * keystone_mesh_floats_per_vertex);
  float* out = vertices.data();
  for (std::size_t a = 0; a < samples; ++a) {
    const std::array<float, channels>* d = &cross[a * un];
    for (std::size_t b = 0; b < samples; ++b) {
      const float* w = &weights[b * un];
      std::array<float, channels> v{};
      for (std::size_t i = 0; i < un; ++i)
        for (std::size_t c = 0; c < channels; ++c) v[c] += w[i] * d[i][c];
      // The order changes here: the sums hold s and t before the colour, the vertex holds them
      // last.
      out[0] = v[0];
      out[1] = v[1];
      out[2] = v[4];
      out[3] = v[5];
      out[4] = v[6];
      out[5] = 1.0f;
      out[6] = v[2];
      out[7] = v[3];
      out += keystone_mesh_floats_per_vertex;
    }
  }

  const auto row = static_cast<uint32_t>(samples);
  indices.reserve(static_cast<std::size_t>(p) * static_cast<std::size_t>(p) * 6);
  for (uint32_t a = 0; a + 1 < row; ++a) {
    for (uint32_t b = 0; b + 1 < row; ++b) {
      // For p = 2 a row has 3 vertices; cell a = 1, b = 0 gives k = 3 and the triangles 3, 4, 6
      // and 4, 7, 6. Both turn the same way, which face culling relies on.
      const uint32_t k = a * row + b;
      indices.insert(indices.end(), {k, k + 1, k + row, k + 1, k + row + 1, k + row});
    }
  }
}
