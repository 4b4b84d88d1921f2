/*
 * Turns OBJ text from a stream or a file into indexed triangle meshes. Both readers let tinyobj
 * parse and triangulate, join its warnings and errors into the message, and pass the result to one
 * conversion step. That step merges corners with the same position, normal and texture coordinate
 * into one vertex, separately for each shape. Faces it cannot use are counted and left out, so the
 * rest of the mesh still arrives.
 */
#include "mapping3d/obj_mesh_data.h"

#include <sys/stat.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <fstream>
#include <unordered_map>

namespace {

// 1 GiB; a file of exactly this size is still accepted.
constexpr std::uint64_t k_max_file_bytes = std::uint64_t(1) << 30;

struct t_corner_key {
  int v, n, t;
  bool operator==(const t_corner_key& o) const { return v == o.v && n == o.n && t == o.t; }
};
struct t_corner_hash {
  std::size_t operator()(const t_corner_key& k) const {
    // The casts keep an absent index (-1) to 32 bits instead of letting its sign fill the upper
    // half.
    std::uint64_t h = static_cast<std::uint32_t>(k.v);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(k.n);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(k.t);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// Only -1 stands for an absent index, and only where optional; other negatives fail. With count 3,
// the valid indices are 0 to 2.
bool in_range(int index, std::size_t count, bool optional) {
  if (index < 0) return optional && index == -1;
  return static_cast<std::size_t>(index) < count;
}

void convert(const tinyobj::attrib_t& attrib, const std::vector<tinyobj::shape_t>& shapes, t_obj_mesh& mesh) {
  mesh = t_obj_mesh();
  const std::size_t positions = attrib.vertices.size() / 3;
  const std::size_t normals = attrib.normals.size() / 3;
  const std::size_t texcoords = attrib.texcoords.size() / 2;
  std::vector<bool> shape_normals, shape_texcoords;
  // Most positions come with one normal and coordinate pair: the first
  // corner of each position is found by index, only the others by hash.
  struct t_first {
    int n = 0, t = 0;
    std::uint32_t index = 0;  // + 1; 0 while the position has no vertex
  };
  std::vector<t_first> first;
  std::unordered_map<t_corner_key, std::uint32_t, t_corner_hash> seen;
  for (const tinyobj::shape_t& source : shapes) {
    t_obj_shape shape;
    shape.name = source.name;
    const tinyobj::mesh_t& m = source.mesh;
    // Indices count from each shape's own first vertex, so both lookups must start empty for every
    // shape.
    first.assign(positions, t_first());
    seen.clear();
    shape.positions.reserve(3 * std::min(positions, m.indices.size()));
    shape.normals.reserve(3 * std::min(positions, m.indices.size()));
    shape.texcoords.reserve(2 * std::min(positions, m.indices.size()));
    shape.indices.reserve(m.indices.size());
    bool with_normals = false, with_texcoords = false;
    std::size_t offset = 0;
    for (const unsigned char fv : m.num_face_vertices) {
      if (offset + fv > m.indices.size()) break;
      const tinyobj::index_t* corner = &m.indices[offset];
      // Advanced before the face is judged, so that a dropped face's corners are still skipped.
      offset += fv;
      // All three corners are checked before any is stored, so a dropped face leaves no stray
      // vertices.
      bool usable = fv == 3;
      for (unsigned k = 0; usable && k < 3; ++k)
        usable = in_range(corner[k].vertex_index, positions, false) &&
                 in_range(corner[k].normal_index, normals, true) &&
                 in_range(corner[k].texcoord_index, texcoords, true);
      if (!usable) {
        ++mesh.dropped_faces;
        continue;
      }
      for (unsigned k = 0; k < 3; ++k) {
        const t_corner_key key{corner[k].vertex_index, corner[k].normal_index, corner[k].texcoord_index};
        t_first& by_position = first[static_cast<std::size_t>(key.v)];
        if (by_position.index != 0 && by_position.n == key.n && by_position.t == key.t) {
          shape.indices.push_back(by_position.index - 1);
          continue;
        }
        std::uint32_t index = static_cast<std::uint32_t>(shape.vertex_count());
        bool added = true;
        // Say position 5 comes first with normal 2: it takes the direct entry. Position 5 with
        // normal 3 then goes to the hash, and when that pair returns, emplace changes nothing and
        // yields the index stored earlier.
        if (by_position.index == 0) {
          by_position = {key.n, key.t, index + 1};
        } else {
          const auto inserted = seen.emplace(key, index);
          added = inserted.second;
          index = inserted.first->second;
        }
        if (added) {
          const float* p = &attrib.vertices[3 * static_cast<std::size_t>(key.v)];
          shape.positions.insert(shape.positions.end(), p, p + 3);
          if (key.n >= 0) {
            const float* n = &attrib.normals[3 * static_cast<std::size_t>(key.n)];
            shape.normals.insert(shape.normals.end(), n, n + 3);
            with_normals = true;
          } else {
            // Zeros keep the arrays parallel: vertex i has its normal at 3 * i even if the file
            // gave none.
            shape.normals.insert(shape.normals.end(), {0.0f, 0.0f, 0.0f});
          }
          if (key.t >= 0) {
            const float* t = &attrib.texcoords[2 * static_cast<std::size_t>(key.t)];
            shape.texcoords.insert(shape.texcoords.end(), t, t + 2);
            with_texcoords = true;
          } else {
            shape.texcoords.insert(shape.texcoords.end(), {0.0f, 0.0f});
          }
        }
        shape.indices.push_back(index);
      }
    }
    // The flags cover the whole mesh: if one shape has normals, the others keep their zero-filled
    // ones.
    mesh.has_normals = mesh.has_normals || with_normals;
    mesh.has_texcoords = mesh.has_texcoords || with_texcoords;
    mesh.shapes.push_back(std::move(shape));
  }
  // Arrays that no shape fills are left out altogether.
  for (t_obj_shape& shape : mesh.shapes) {
    // Swapping with an empty vector also releases the memory, which clear() would not.
    if (!mesh.has_normals) std::vector<float>().swap(shape.normals);
    if (!mesh.has_texcoords) std::vector<float>().swap(shape.texcoords);
  }
}

}  // namespace

void read_obj_stream(std::istream& in, t_obj_mesh& mesh, std::string& message) {
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  std::string warn, err;
  tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in, nullptr, true, false);
  message = warn + err;
  convert(attrib, shapes, mesh);
}

// The mesh and message are emptied first, so an early return leaves no old data in them. The
// result loaded means the parser was run; what it complained about is in message.
t_obj_read read_obj_file(const std::string& path, t_obj_mesh& mesh, std::string& message) {
  mesh = t_obj_mesh();
  message.clear();
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return t_obj_read::missing;
  if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > k_max_file_bytes)
    return t_obj_read::unreadable;
  // Opened only to tell an unreadable file from one with bad content; tinyobj opens the path again
  // itself.
  std::ifstream probe(path, std::ios::binary);
  if (!probe) return t_obj_read::unreadable;
  probe.close();
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  std::string warn, err;
  tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), nullptr, true, false);
  message = warn + err;
  convert(attrib, shapes, mesh);
  return t_obj_read::loaded;
}
