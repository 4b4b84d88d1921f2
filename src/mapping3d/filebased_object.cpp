#include "mapping3d/filebased_object.h"

#include <GL/glew.h>

#include "core/gl_state_cache.h"

void zvr_filebased_3D_selectable_group_member::draw_vertex_list_points() {
  if (vertex_list().empty()) build_vertex_list();
  const bool smooth = gl_set_enabled(GL_POINT_SMOOTH, true);
  glPointSize(12.0f);
  glEnableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_list_buffer());
  glVertexPointer(3, GL_FLOAT, 12, nullptr);
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(vertex_list().size()));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glPointSize(1.0f);
  gl_set_enabled(GL_POINT_SMOOTH, smooth);
}

void zvr_filebased_3D_selectable_group_member::draw_highlighted_with_vertices() {
  draw_outlined(8.0f, 1.0f, 1.0f, 1.0f, 0.8f);
  if (vertex_list().empty()) build_vertex_list();
  glEnableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_list_buffer());
  glVertexPointer(3, GL_FLOAT, 12, nullptr);
  draw_selected_vertices();
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}
