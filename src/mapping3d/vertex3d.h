#pragma once
#include <vector>

// One mesh vertex position, 12 bytes, uploaded to GL as it lies in memory.
struct zvr_vertex3D {
  float x, y, z;
};
static_assert(sizeof(zvr_vertex3D) == 12, "vertex lists are uploaded as packed floats");

// Equal when every coordinate is within fp_eq of the other's.
bool operator==(const zvr_vertex3D& p, const zvr_vertex3D& q);
inline bool operator!=(const zvr_vertex3D& p, const zvr_vertex3D& q) { return !(p == q); }
// By z, then y, then x, compared exactly: a strict weak ordering, so that
// std::sort stays defined when coordinates lie within the tolerance of
// each other (a tolerance inside the order is not transitive).
bool operator<(const zvr_vertex3D& p, const zvr_vertex3D& q);

// Sorts the list by that order and removes each vertex equal to the one
// kept before it; the first of a run stays.
void sort_unique_vertices(std::vector<zvr_vertex3D>& list);
