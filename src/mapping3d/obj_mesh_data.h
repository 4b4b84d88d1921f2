#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// An OBJ file as the meshes take it: per shape, parallel arrays of
// positions, normals and texture coordinates with triangle indices that
// count from the shape's own first vertex. tinyobjloader parses the file;
// its shared attribute store with separate indices is turned into that form
// here (one vertex per distinct position/normal/texture index triple).
struct t_obj_shape {
  std::string name;
  std::vector<float> positions;   // 3 per vertex
  std::vector<float> normals;     // 3 per vertex, or none in the whole mesh
  std::vector<float> texcoords;   // 2 per vertex, or none in the whole mesh
  std::vector<uint32_t> indices;  // 3 per triangle
  std::size_t vertex_count() const { return positions.size() / 3; }
};

struct t_obj_mesh {
  std::vector<t_obj_shape> shapes;
  // When any shape has normals (texture coordinates), every shape has them:
  // the missing ones are filled with zeros, so that the concatenated arrays
  // line up with the positions and none is read past its end.
  bool has_normals = false;
  bool has_texcoords = false;
  // Faces left out because an index named no vertex, normal or coordinate.
  std::size_t dropped_faces = 0;
};

enum class t_obj_read { loaded, missing, unreadable };

// Reads an OBJ file (material files are looked for in the working folder;
// materials are not used). message gets the loader's warnings and errors.
// A file over 1 GiB counts as unreadable.
t_obj_read read_obj_file(const std::string& path, t_obj_mesh& mesh, std::string& message);

// The same from a stream (materials are not read).
void read_obj_stream(std::istream& in, t_obj_mesh& mesh, std::string& message);
