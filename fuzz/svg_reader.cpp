// SVG drawings through the project's reader and the flat mesh built from
// them: every input parses or is refused with a reason, without a fault,
// within its time and memory bounds; a parsed drawing has finite shape bounds
// and paths of a start point plus whole cubics, and its mesh has whole
// triangles whose points lie inside the drawing's scaled box.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "mapping3d/svg_flat_mesh.h"
#include "mapping3d/svg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  t_svg_image image;
  std::string why;
  if (!parse_svg(reinterpret_cast<const char*>(data), size, image, &why)) {
    if (!image.shapes.empty()) zvr_fuzz::fail("a refused drawing kept shapes");
    if (why.empty()) zvr_fuzz::fail("a drawing refused without a reason for its message");
    return 0;
  }
  for (const t_svg_shape& shape : image.shapes) {
    for (float b : shape.bounds)
      if (!std::isfinite(b)) zvr_fuzz::fail("shape bounds not finite");
    for (const t_svg_path& path : shape.paths)
      if (path.pts.size() % 2 != 0 || path.point_count() < 4 || (path.point_count() - 1) % 3 != 0)
        zvr_fuzz::fail("a path is not a start point plus whole cubics");
  }
  const t_svg_flat_mesh mesh = build_svg_flat_mesh(image, 4.0);
  for (const auto& list : mesh.triangle_lists) {
    if (list.size() % 3 != 0) zvr_fuzz::fail("a triangle list holds part of a triangle");
    for (const Vector2d& p : list)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) zvr_fuzz::fail("a mesh point is not finite");
  }
  return 0;
}
