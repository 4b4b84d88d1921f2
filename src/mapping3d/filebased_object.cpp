/*
 * Stores and reloads the file reference of file meshes and draws their vertex points. Paths are
 * made relative on save and resolved on load when the link table has a function for it, and
 * otherwise pass unchanged. Loading ends in the virtual load_file, and exceptions from it are
 * logged here rather than passed on. The drawing methods build the vertex list on demand and need
 * a current GL context.
 */
#include "mapping3d/filebased_object.h"

#include <GL/glew.h>
#include <tinyxml.h>

#include <exception>
#include <string>

#include "core/gl_pass_scopes.h"
#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "mapping3d/mapping3d_links.h"

void zvr_filebased_3D_object::save_file_name(TiXmlElement* parent, const char* tag) const {
  TiXmlElement element(tag);
  const auto& relative = mapping3d_links().make_path_relative;
  const wxString path = relative ? relative(file_name) : file_name;
  // mb_str() converts with wxConvLibc by default, the same conversion load_file_name reads with;
  // the two must stay paired.
  element.SetAttribute("filename", std::string(path.mb_str()));
  parent->InsertEndChild(element);
}

void zvr_filebased_3D_object::load_file_name(const TiXmlElement* element, const char* class_name) {
  try {
    const char* name = element ? element->Attribute("filename") : nullptr;
    if (!name) return;
    const wxString stored(name, wxConvLibc);
    const auto& resolve = mapping3d_links().resolve_path;
    load_file(resolve ? resolve(stored) : stored);
  } catch (const std::exception& e) {
    log_error(e.what());
  } catch (...) {
    log_error(std::string("LS002: Cannot load ") + class_name + ". Possibly corrupted file.");
  }
}

void zvr_filebased_3D_selectable_group_member::save_member(TiXmlElement* parent, const char* member_tag,
                                                            const char* object_tag) const {
  TiXmlElement element(member_tag);
  zvr_3D_selectable_object::save(&element);
  save_file_name(&element, object_tag);
  parent->InsertEndChild(element);
}

void zvr_filebased_3D_selectable_group_member::load_member(const TiXmlElement* element, const char* object_tag,
                                                            const char* class_name) {
  if (!element) return;
  // The mesh is loaded before the selection state, so that the state is applied to the new mesh;
  // either child may be absent.
  if (const TiXmlElement* file = element->FirstChildElement(object_tag)) load_file_name(file, class_name);
  if (const TiXmlElement* sel = element->FirstChildElement("SelectableObject3D")) zvr_3D_selectable_object::load(sel);
}

void zvr_filebased_3D_selectable_group_member::draw_vertex_list_points() {
  if (vertex_list().empty()) build_vertex_list();
  const bool smooth = gl_set_enabled(GL_POINT_SMOOTH, true);
  glPointSize(12.0f);
  const gl_vertex_array_on vertex_array;
  glBindBuffer(GL_ARRAY_BUFFER, vertex_list_buffer());
  // Three 4-byte floats make the stride of 12, so vertex 2 starts at byte 24.
  glVertexPointer(3, GL_FLOAT, 12, nullptr);
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(vertex_list().size()));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glPointSize(1.0f);
  gl_set_enabled(GL_POINT_SMOOTH, smooth);
}

void zvr_filebased_3D_selectable_group_member::draw_highlighted_with_vertices() {
  // The outline comes first, so the selected vertices are drawn after it; the vertex pointer must
  // be set before draw_selected_vertices.
  draw_outlined(8.0f, 1.0f, 1.0f, 1.0f, 0.8f);
  if (vertex_list().empty()) build_vertex_list();
  const gl_vertex_array_on vertex_array;
  glBindBuffer(GL_ARRAY_BUFFER, vertex_list_buffer());
  glVertexPointer(3, GL_FLOAT, 12, nullptr);
  draw_selected_vertices();
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}
