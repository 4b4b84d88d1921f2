#pragma once
#include <cstdint>
#include <vector>

#include "mapping3d/vertex3d.h"

// A mesh in a GL vertex array object: the subclasses fill the first two
// buffers with what the array draws and keep the unique vertex positions in
// the third (the vertex pass and the vertex points draw from it). Main
// thread, with the GL context current.
class zvr_3D_vao_object {
 public:
  zvr_3D_vao_object() = default;
  virtual ~zvr_3D_vao_object();
  zvr_3D_vao_object(const zvr_3D_vao_object&) = delete;
  zvr_3D_vao_object& operator=(const zvr_3D_vao_object&) = delete;

  // Builds the unique vertex list and uploads it into the third buffer.
  virtual void build_vertex_list() = 0;

  const std::vector<zvr_vertex3D>& vertex_list() const { return vertex_list_; }
  unsigned int vertex_list_buffer() const { return buffers_[2]; }

 protected:
  // Deletes the array and the three buffers; the names become 0.
  void delete_gl_objects();
  // Sorts and deduplicates vertex_list_ and uploads it into a new third buffer.
  void upload_vertex_list();

  unsigned int vertex_array_ = 0;
  unsigned int buffers_[3] = {0, 0, 0};
  int32_t no_texture_coordinates = 1;
  std::vector<zvr_vertex3D> vertex_list_;
};
