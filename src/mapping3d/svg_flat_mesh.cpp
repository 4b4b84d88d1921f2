/*
 * Turns the closed paths of an SVG image into flat triangle lists scaled to a given edge length.
 * Each path's cubic curves become a polyline in SVG units, which is then scaled, flipped and
 * triangulated. Paths left out are counted in the mesh.
 */
#include "mapping3d/svg_flat_mesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
constexpr std::size_t k_max_outline_points = 20000;

// Squared distance of p from the segment a-b (from a when the segment has no length).
float squared_distance_from_chord(Vector2d p, Vector2d a, Vector2d b) {
  // Clamping t to 0..1 measures to the segment, not to the endless line. With a = (0,0), b =
  // (10,0) and p = (12,0), t is 120 / 100, cut to 1, and the result is 4 instead of 0.
  const Vector2d d{b.x - a.x, b.y - a.y};
  float t = (p.x - a.x) * d.x + (p.y - a.y) * d.y;
  const float len2 = d.x * d.x + d.y * d.y;
  if (len2 > 0) t /= len2;
  if (!(t >= 0)) t = 0;  // also NaN
  if (t > 1) t = 1;
  const Vector2d e{a.x + t * d.x - p.x, a.y + t * d.y - p.y};
  return e.x * e.x + e.y * e.y;
}

}  // namespace

// Halves the curve at its midpoint until both control points lie within 0.1 of the chord, then
// adds only the end point; the caller must have added the start. Points come from depths 0 to 12,
// so one curve adds at most 4096.
void flatten_cubic(std::vector<Vector2d>& outline, int depth, Vector2d p1, Vector2d p2, Vector2d p3, Vector2d p4) {
  if (depth > 12) return;
  // Both control points: an S-shaped segment has its midpoint on the chord.
  const float tolerance2 = 0.1f * 0.1f;
  if (squared_distance_from_chord(p2, p1, p4) > tolerance2 || squared_distance_from_chord(p3, p1, p4) > tolerance2) {
    const Vector2d m{(p1.x + 3 * p2.x + 3 * p3.x + p4.x) / 8, (p1.y + 3 * p2.y + 3 * p3.y + p4.y) / 8};
    flatten_cubic(outline, depth + 1, p1, {(p1.x + p2.x) / 2, (p1.y + p2.y) / 2},
                  {(p1.x + 2 * p2.x + p3.x) / 4, (p1.y + 2 * p2.y + p3.y) / 4}, m);
    flatten_cubic(outline, depth + 1, m, {(p2.x + 2 * p3.x + p4.x) / 4, (p2.y + 2 * p3.y + p4.y) / 4},
                  {(p3.x + p4.x) / 2, (p3.y + p4.y) / 2}, p4);
    return;
  }
  // Skips a repeated point, which would give the polygon an edge of no length.
  if (!outline.empty() && outline.back().x == p4.x && outline.back().y == p4.y) return;
  outline.push_back(p4);
}

std::vector<Vector2d> path_outline(const t_svg_path& path, std::size_t limit) {
  std::vector<Vector2d> outline;
  const std::size_t n = path.point_count();
  if (n == 0) return outline;
  auto point = [&](std::size_t i) { return Vector2d{path.pts[2 * i], path.pts[2 * i + 1]}; };
  outline.push_back(point(0));
  // Neighbouring curves share a point: 7 points make two curves, from 0 and from 3, and leftover
  // points are ignored. The limit is tested between curves, so a result longer than the limit
  // tells the caller that the path is too large.
  for (std::size_t i = 0; i + 3 < n && outline.size() <= limit; i += 3)
    flatten_cubic(outline, 0, point(i), point(i + 1), point(i + 2), point(i + 3));
  return outline;
}

t_svg_flat_mesh build_svg_flat_mesh(const t_svg_image& image, double max_edge) {
  t_svg_flat_mesh mesh;
  if (image.shapes.empty()) return mesh;
  float minx = FLT_MAX, miny = FLT_MAX, maxx = -FLT_MAX, maxy = -FLT_MAX;
  for (const t_svg_shape& s : image.shapes) {
    minx = std::min(minx, s.bounds[0]);
    miny = std::min(miny, s.bounds[1]);
    maxx = std::max(maxx, s.bounds[2]);
    maxy = std::max(maxy, s.bounds[3]);
  }
  const double extent = std::max(static_cast<double>(maxy) - miny, static_cast<double>(maxx) - minx);
  // Written as a negation so that NaN is caught too. A purely horizontal or vertical drawing
  // passes, as the larger side counts.
  if (!(extent > 0.0) || !std::isfinite(extent)) {
    mesh.zero_extent = true;
    return mesh;
  }
  const float s = static_cast<float>(max_edge / extent);
  const float ox = (maxx - minx) * -0.5f;
  const float h = image.height;
  for (const t_svg_shape& shape : image.shapes)
    for (const t_svg_path& path : shape.paths) {
      if (!path.closed) {
        ++mesh.open_paths;
        continue;
      }
      std::vector<Vector2d> outline = path_outline(path, k_max_outline_points);
      std::vector<Vector2d> triangles;
      if (outline.size() > k_max_outline_points) {
        ++mesh.oversized_paths;
      } else {
        // SVG's y axis points down, so y is flipped at the image height. With bounds 0,0 to
        // 200,100, height 100 and max_edge 2, s is 0.01 and ox is -100, and the corner (200,0)
        // becomes (1,1).
        for (Vector2d& p : outline) p = {(p.x + ox) * s, (h - p.y) * s};
        triangulate_polygon(outline, triangles);
      }
      // An oversized path adds an empty list while an open one adds none, so list positions follow
      // the closed paths in order.
      mesh.triangle_lists.push_back(std::move(triangles));
    }
  return mesh;
}

// Counts points over all lists, not triangles; empty lists add nothing.
std::size_t triangle_point_count(const t_svg_flat_mesh& mesh) {
  std::size_t n = 0;
  for (const auto& list : mesh.triangle_lists) n += list.size();
  return n;
}
