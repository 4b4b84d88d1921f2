// OBJ files through tinyobjloader and the conversion into per-shape arrays:
// every index names a vertex of its shape, triangles are whole, and the
// normal and texture coordinate arrays line up with the positions of every
// shape (or are absent from every shape).
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "mapping3d/obj_mesh_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  t_obj_mesh mesh;
  std::string message;
  read_obj_stream(in, mesh, message);
  for (const t_obj_shape& s : mesh.shapes) {
    if (s.positions.size() % 3 != 0) zvr_fuzz::fail("positions are not whole vertices");
    if (s.indices.size() % 3 != 0) zvr_fuzz::fail("indices are not whole triangles");
    for (uint32_t i : s.indices)
      if (i >= s.vertex_count()) zvr_fuzz::fail("an index past the shape's vertices");
    if (mesh.has_normals != !s.normals.empty() && s.vertex_count() > 0) zvr_fuzz::fail("normals not padded");
    if (!s.normals.empty() && s.normals.size() != s.positions.size()) zvr_fuzz::fail("normals do not line up");
    if (!s.texcoords.empty() && s.texcoords.size() / 2 != s.vertex_count()) zvr_fuzz::fail("coordinates do not line up");
  }
  return 0;
}
