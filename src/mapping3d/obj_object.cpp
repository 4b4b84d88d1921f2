/*
 * Uploads the shapes of an OBJ mesh into one vertex buffer and one index buffer, records the
 * layout in a vertex array object and replays it with base-vertex draw calls. load_file fills
 * mesh_ and the buffers; draw then walks the same shapes in the same order, so its running offsets
 * match what was uploaded. mesh_ stays in memory after the upload because draw and
 * build_vertex_list read it. The group member class puts the same mesh into a selectable group.
 */
#include "mapping3d/obj_object.h"

#include <GL/glew.h>

#include <algorithm>

#include "core/gl_state_cache.h"
#include "core/logging.h"

namespace {
template <typename T>
std::size_t bytes_of(const std::vector<T>& v) {
  return v.size() * sizeof(T);
}
}  // namespace

zvr_obj_object::~zvr_obj_object() { delete_gl_objects(); }

bool zvr_obj_object::load_file(const wxString& name) {
  file_name = name;
  delete_gl_objects();
  // Cleared before the empty-name return, so that an empty name leaves no shapes behind either.
  mesh_ = t_obj_mesh();
  if (file_name.empty()) return true;
  std::string message;
  const std::string path(file_name.fn_str());
  const t_obj_read read = read_obj_file(path, mesh_, message);
  if (read == t_obj_read::missing) {
    log_info_text("ME005: OBJ load issue, file " + file_name + " does not exist");
    return false;
  }
  if (read == t_obj_read::unreadable) {
    log_info_text("ME005: OBJ load issue, file " + file_name + " cannot be read");
    return false;
  }
  const wxString text = wxString::FromUTF8(message.c_str());
  if (!message.empty()) log_info_text("ME005: OBJ load issue" + text);
  if (mesh_.shapes.size() > 1)
    log_info_text(
        "ME006: OBJ has more than one shape. This my lead to problems when selecting faces or vertices. Please "
        "export object as one OBJ shape." +
        text);

  // Byte totals over all shapes; p and p + n later serve as the offsets of the normals and texture
  // coordinates. Two shapes of 4 and 3 vertices with both give p = 84, n = 84, t = 56: normals
  // start at 84, texture coordinates at 168.
  std::size_t p = 0, n = 0, t = 0, ib = 0;
  for (const t_obj_shape& s : mesh_.shapes) {
    p += bytes_of(s.positions);
    n += bytes_of(s.normals);
    t += bytes_of(s.texcoords);
    ib += bytes_of(s.indices);
  }
  glGenBuffers(1, &buffers_[0]);
  glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(p + n + t), nullptr, GL_STATIC_DRAW);
  std::size_t offset = 0;
  auto copy = [&](const auto& v) {
    if (v.empty()) return;
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes_of(v)), v.data());
    offset += bytes_of(v);
  };
  // Grouped by attribute, not by shape: one pointer per attribute and one base vertex per shape
  // then serve all three arrays.
  for (const t_obj_shape& s : mesh_.shapes) copy(s.positions);
  for (const t_obj_shape& s : mesh_.shapes) copy(s.normals);
  for (const t_obj_shape& s : mesh_.shapes) copy(s.texcoords);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  glGenBuffers(1, &buffers_[1]);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ib), nullptr, GL_STATIC_DRAW);
  offset = 0;
  // Indices go in unchanged, still counting from their shape's first vertex; draw supplies the
  // base vertex.
  for (const t_obj_shape& s : mesh_.shapes) {
    if (s.indices.empty()) continue;
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes_of(s.indices)),
                    s.indices.data());
    offset += bytes_of(s.indices);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

  glGenVertexArrays(1, &vertex_array_);
  glBindVertexArray(vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 12, nullptr);
  if (n > 0) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 12, reinterpret_cast<const void*>(p));
  }
  if (t > 0) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 8, reinterpret_cast<const void*>(p + n));
    no_texture_coordinates = 0;
  }
  // The pointers above have already captured this buffer. The index buffer is part of the vertex
  // array object's state, so it must stay bound until that object is unbound.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);

  for (const t_obj_shape& s : mesh_.shapes)
    for (std::size_t i = 0; i + 2 < s.positions.size(); i += 3) {
      const glm::vec3 v(s.positions[i], s.positions[i + 1], s.positions[i + 2]);
      bbox_min = glm::min(bbox_min, v);
      bbox_max = glm::max(bbox_max, v);
    }
  return true;
}

void zvr_obj_object::draw() {
  last_draw_calls_ = 0;
  if (vertex_array_ == 0) return;
  glBindVertexArray(vertex_array_);
  const int offset_location = zvr_3D_selectable_object::facet_offset_location();
  std::size_t index_offset = 0, base_vertex = 0, triangles = 0;
  for (const t_obj_shape& s : mesh_.shapes) {
    // Primitive numbering restarts with each draw call, so the shader gets the triangle count of
    // the shapes before this one: shapes of 12 and 20 triangles get 0 and 12.
    if (offset_location >= 0) glUniform1i(offset_location, static_cast<GLint>(triangles));
    if (!s.indices.empty()) {
      glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(s.indices.size()), GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(index_offset), static_cast<GLint>(base_vertex));
      ++last_draw_calls_;
    }
    // Advanced for a shape without indices too, since its vertices still take up room in the
    // buffer.
    index_offset += bytes_of(s.indices);
    base_vertex += s.vertex_count();
    triangles += s.indices.size() / 3;
  }
  glBindVertexArray(0);
}

// Appends in the order of the vertex buffer, shape after shape, and uploads once the list is
// complete.
void zvr_obj_object::build_vertex_list() {
  for (const t_obj_shape& s : mesh_.shapes)
    for (std::size_t i = 0; i + 2 < s.positions.size(); i += 3)
      vertex_list_.push_back({s.positions[i], s.positions[i + 1], s.positions[i + 2]});
  upload_vertex_list();
}

void zvr_obj_object::save(TiXmlElement* parent) const { save_file_name(parent, "OBJObject3D"); }

void zvr_obj_object::load(const TiXmlElement* element) { load_file_name(element, "zvr_obj_object"); }

zvr_3D_selectable_group_member_obj::zvr_3D_selectable_group_member_obj(zvr_3D_selectable_group* group,
                                                                       const wxString& file)
    : zvr_filebased_3D_selectable_group_member(group) {
  load_file(file);
}

// zvr_filebased_3D_object_with_handle::load looks for the first of these names, so the two must
// change together.
void zvr_3D_selectable_group_member_obj::save(TiXmlElement* parent) const {
  save_member(parent, "SelectableGroupMemberOBJObject3D", "OBJObject3D");
}

void zvr_3D_selectable_group_member_obj::load(const TiXmlElement* element) {
  load_member(element, "OBJObject3D", "zvr_obj_object");
}
