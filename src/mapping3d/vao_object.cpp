/*
 * Owns the GL array and buffers of a mesh; upload_vertex_list() may run again, as it reuses the
 * third buffer's name.
 */
#include "mapping3d/vao_object.h"

#include <GL/glew.h>

zvr_3D_vao_object::~zvr_3D_vao_object() { delete_gl_objects(); }

// Names of 0 are skipped, so a second call deletes nothing.
void zvr_3D_vao_object::delete_gl_objects() {
  if (vertex_array_ != 0) glDeleteVertexArrays(1, &vertex_array_);
  for (unsigned int& b : buffers_)
    if (b != 0) glDeleteBuffers(1, &b);
  vertex_array_ = 0;
  buffers_[0] = buffers_[1] = buffers_[2] = 0;
}

void zvr_3D_vao_object::upload_vertex_list() {
  // Comes first because the size below must count the list without duplicates.
  sort_unique_vertices(vertex_list_);
  if (buffers_[2] == 0) glGenBuffers(1, &buffers_[2]);
  glBindBuffer(GL_ARRAY_BUFFER, buffers_[2]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertex_list_.size() * sizeof(zvr_vertex3D)),
               vertex_list_.empty() ? nullptr : vertex_list_.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}
