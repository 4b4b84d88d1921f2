/*
 * Cuts a closed outline into triangles by ear clipping. v lists the remaining corners
 * counter-clockwise as indices into a copy of the input; each ear found gives one triangle and
 * loses its middle corner, until two corners remain.
 */
#include "mapping3d/polygon_triangulation.h"

#include <cstddef>

namespace {

float cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// Expects a, b, c counter-clockwise. A point on an edge counts as inside, so an ear touching
// another corner is refused.
bool inside_or_on(const Vector2d& a, const Vector2d& b, const Vector2d& c, const Vector2d& p) {
  return cross(c.x - b.x, c.y - b.y, p.x - b.x, p.y - b.y) >= 0.0f &&
         cross(a.x - c.x, a.y - c.y, p.x - c.x, p.y - c.y) >= 0.0f &&
         cross(b.x - a.x, b.y - a.y, p.x - a.x, p.y - a.y) >= 0.0f;
}

bool is_ear(const std::vector<Vector2d>& pts, const std::vector<std::size_t>& v, std::size_t m, std::size_t u,
            std::size_t vi, std::size_t w) {
  const Vector2d& a = pts[v[u]];
  const Vector2d& b = pts[v[vi]];
  const Vector2d& c = pts[v[w]];
  const float turn = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  // Also refuses NaN corners.
  if (!(turn >= 1e-10f)) return false;
  for (std::size_t p = 0; p < m; ++p) {
    if (p == u || p == vi || p == w) continue;
    if (inside_or_on(a, b, c, pts[v[p]])) return false;
  }
  return true;
}

}  // namespace

void triangulate_polygon(const std::vector<Vector2d>& points, std::vector<Vector2d>& triangles) {
  std::vector<Vector2d> pts(points);
  if (!pts.empty() && pts.back().x == pts.front().x && pts.back().y == pts.front().y) pts.pop_back();
  const std::size_t n = pts.size();
  if (n < 3) return;

  // Twice the signed area, positive for a counter-clockwise outline: the unit square gives 2 and
  // keeps its order, its reverse gives -2 and is turned round.
  double area = 0.0;
  for (std::size_t p = n - 1, q = 0; q < n; p = q++)
    area += static_cast<double>(pts[p].x) * pts[q].y - static_cast<double>(pts[q].x) * pts[p].y;
  std::vector<std::size_t> v(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = area > 0.0 ? k : n - 1 - k;

  std::size_t m = n;
  std::size_t attempts = 2 * m;
  std::size_t vi = m - 1;
  while (m > 2) {
    if (attempts == 0) return;  // not simple: keep what was found
    --attempts;
    // The last middle corner becomes the first, so each attempt moves on by one. After an erase,
    // vi may equal m and wraps to 0.
    std::size_t u = vi;
    if (u >= m) u = 0;
    vi = u + 1;
    if (vi >= m) vi = 0;
    std::size_t w = vi + 1;
    if (w >= m) w = 0;
    if (!is_ear(pts, v, m, u, vi, w)) continue;
    triangles.push_back(pts[v[u]]);
    triangles.push_back(pts[v[vi]]);
    triangles.push_back(pts[v[w]]);
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(vi));
    --m;
    attempts = 2 * m;
  }
}
