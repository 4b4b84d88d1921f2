/*
 * Loads an SVG drawing as flat triangles and keeps them in a single vertex buffer for drawing.
 * load_file reads and triangulates the drawing, uploads the points and widens the bounding box;
 * draw needs the vertex array that load_file leaves behind. build_vertex_list passes the same
 * triangles on to the vertex list as 3D points.
 */
#include "mapping3d/svg_object.h"

#include <GL/glew.h>
#include <wx/filename.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/singleton.h"
#include "mapping3d/svg_flat_mesh.h"

std::size_t zvr_svg3D_object::point_count() const {
  std::size_t n = 0;
  for (const auto& list : triangle_lists_) n += list.size();
  return n;
}

bool zvr_svg3D_object::load_file(const wxString& name) {
  file_name = name;
  t_svg_image image;
  std::string why;
  if (!read_svg_file(std::string(name.fn_str()), image, &why)) {
    // A missing file is its owner's to report; one that is there and refused is told here.
    if (wxFileName::Exists(name)) log_error("M022: SVG drawing " + name + " refused: " + wxString::FromUTF8(why.c_str()));
    return false;
  }
  double max_edge = 4.0;
  {
    SingletonAccessor<zvr_config> cfg;
    max_edge = cfg->get_double("/keystone/", "widget3D_svg_default_max_edge", 4.0);
  }
  t_svg_flat_mesh mesh = build_svg_flat_mesh(image, max_edge);
  for (std::size_t i = 0; i < mesh.open_paths; ++i)
    log_info("M006: SVG Path is not closed. Only closed paths can be used as shapes.");
  if (mesh.zero_extent) {
    log_info_text("M020: SVG drawing " + name + " has no extent; it cannot be scaled.");
    return false;
  }
  if (mesh.oversized_paths > 0)
    log_info("M021: %zu SVG paths have too many points to be filled; they are left out.", mesh.oversized_paths);
  // Every refusal has returned by now, so a failed reload keeps the earlier triangles and buffers,
  // although file_name already holds the new name. The old GL objects must go before their handles
  // are overwritten below.
  delete_gl_objects();
  triangle_lists_ = std::move(mesh.triangle_lists);
  const std::size_t points = point_count();
  glGenBuffers(1, &buffers_[0]);
  glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points * sizeof(Vector2d)), nullptr, GL_STATIC_DRAW);
  // Counts bytes, not points: with 8-byte points, a list of 3 puts the next list at byte 24. The
  // lists end up packed without gaps, which lets draw() use one call for all of them.
  std::size_t offset = 0;
  for (const auto& list : triangle_lists_) {
    if (list.empty()) continue;
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(list.size() * sizeof(Vector2d)),
                    list.data());
    offset += list.size() * sizeof(Vector2d);
  }
  glGenVertexArrays(1, &vertex_array_);
  glBindVertexArray(vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
  glEnableClientState(GL_VERTEX_ARRAY);
  // The vertex array records the buffer bound at this moment, so the buffer may be unbound
  // afterwards. The stride of 8 is two floats and must match Vector2d.
  glVertexPointer(2, GL_FLOAT, 8, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  for (const auto& list : triangle_lists_)
    for (const Vector2d& p : list) {
      bbox_min = glm::min(bbox_min, glm::vec3(p.x, p.y, 0.0f));
      bbox_max = glm::max(bbox_max, glm::vec3(p.x, p.y, 0.0f));
    }
  return true;
}

void zvr_svg3D_object::draw() {
  // Without a vertex array there is nothing to draw, and the matrix stack is left untouched.
  if (vertex_array_ == 0) return;
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  glBindVertexArray(vertex_array_);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(point_count()));
  glBindVertexArray(0);
  matrix_mode(GL_MODELVIEW);
  matrix_pop();
}

void zvr_svg3D_object::build_vertex_list() {
  for (const auto& list : triangle_lists_)
    for (const Vector2d& p : list) vertex_list_.push_back({p.x, p.y, 0.0f});
  upload_vertex_list();
}

void zvr_svg3D_object::save(TiXmlElement* parent) const { save_file_name(parent, "SVGObject3D"); }

void zvr_svg3D_object::load(const TiXmlElement* element) { load_file_name(element, "zvr_svg_object"); }

zvr_3D_selectable_group_member_svg3D::zvr_3D_selectable_group_member_svg3D(zvr_3D_selectable_group* group,
                                                                           const wxString& file)
    : zvr_filebased_3D_selectable_group_member(group) {
  // With an empty name the member starts without a mesh. The result of load_file is not passed on,
  // so a refused file still leaves a constructed member.
  if (!file.empty()) load_file(file);
}

void zvr_3D_selectable_group_member_svg3D::save(TiXmlElement* parent) const {
  save_member(parent, "SelectableGroupMemberSVGObject3D", "SVGObject3D");
}

void zvr_3D_selectable_group_member_svg3D::load(const TiXmlElement* element) {
  load_member(element, "SVGObject3D", "zvr_svg_object");
}
