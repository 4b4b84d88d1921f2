#pragma once
#include <vector>

// A 2D point of the flat meshes, 8 bytes, uploaded to GL as it lies.
struct Vector2d {
  float x, y;
};
static_assert(sizeof(Vector2d) == 8, "triangle lists are uploaded as packed floats");

// Ear clipping of one closed polygon: appends three points per triangle,
// counter-clockwise whatever the outline's turn, taken unchanged from the
// input. A last point repeating the first is dropped first; fewer than three
// points give nothing. A polygon that is not simple stops after 2m failed
// attempts in a row and keeps the triangles found so far.
void triangulate_polygon(const std::vector<Vector2d>& points, std::vector<Vector2d>& triangles);
