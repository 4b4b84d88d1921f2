#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mapping3d/polygon_triangulation.h"
#include "mapping3d/svg_reader.h"

// Flattens one cubic segment into the outline: halves it until both control
// points lie within 0.1 of the chord, never deeper than 12 levels (a segment still
// bent at depth 12 adds nothing), appending each end point that differs from
// the outline's last.
void flatten_cubic(std::vector<Vector2d>& outline, int depth, Vector2d p1, Vector2d p2, Vector2d p3, Vector2d p4);

// The outline of one path: its start point, then every segment flattened;
// it stops growing once it holds more than limit points.
std::vector<Vector2d> path_outline(const t_svg_path& path, std::size_t limit = SIZE_MAX);

struct t_svg_flat_mesh {
  std::vector<std::vector<Vector2d>> triangle_lists;  // one per closed path, 3 points per triangle
  std::size_t open_paths = 0;       // paths left out for not being closed
  std::size_t oversized_paths = 0;  // outlines left out for their size
  bool zero_extent = false;         // the drawing has no size to scale
};

// Every closed path of the drawing as triangles in the x-y plane: scaled so
// that the larger extent of the shapes' bounds is max_edge, x shifted by
// minus half the drawing's width, y flipped about the canvas height (the
// canvas bottom at y = 0). A drawing whose shapes span no width and no height
// is not divided by: it gives no triangles and zero_extent. Outlines over
// 20000 points are not triangulated (ear clipping is cubic at worst).
t_svg_flat_mesh build_svg_flat_mesh(const t_svg_image& image, double max_edge);

// Points of all lists together.
std::size_t triangle_point_count(const t_svg_flat_mesh& mesh);
