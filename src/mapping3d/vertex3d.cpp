#include "mapping3d/vertex3d.h"

#include <algorithm>

#include "core/float_compare.h"

bool operator==(const zvr_vertex3D& p, const zvr_vertex3D& q) {
  return fp_eq(p.x, q.x) && fp_eq(p.y, q.y) && fp_eq(p.z, q.z);
}

bool operator<(const zvr_vertex3D& p, const zvr_vertex3D& q) {
  if (p.z != q.z) return p.z < q.z;
  if (p.y != q.y) return p.y < q.y;
  return p.x < q.x;
}

void sort_unique_vertices(std::vector<zvr_vertex3D>& list) {
  // NaN would break the order too; the readers let none through, and this
  // keeps the sort defined if one ever comes.
  for (zvr_vertex3D& v : list) {
    if (v.x != v.x) v.x = 0.0f;
    if (v.y != v.y) v.y = 0.0f;
    if (v.z != v.z) v.z = 0.0f;
  }
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  list.shrink_to_fit();
}
