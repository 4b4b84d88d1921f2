/*
 * Places one mesh in the scene under a transform handle and forwards drawing, picking and
 * selection to it. The drawing passes share under_object_transform, which applies object_matrix on
 * the modelview stack around the mesh's own draw. load_object_file picks the mesh class by file
 * extension, load by the saved XML element, and both place the pivot once the mesh's box is known.
 * mesh_ may be null, which the passes and selection calls accept.
 */
#include "mapping3d/object_with_handle.h"

#include <GL/glew.h>
#include <tinyxml.h>
#include <wx/filename.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include <glm/gtc/matrix_transform.hpp>

#include "core/logging.h"
#include "core/matrix_stack.h"
#include "mapping3d/obj_object.h"
#include "mapping3d/svg_object.h"

// Defined here, where the mesh type should be complete, because the header only declares it and
// unique_ptr needs the full type to delete it.
zvr_filebased_3D_object_with_handle::zvr_filebased_3D_object_with_handle() = default;

// Within a destructor the virtual call runs this class's version, not an override; the empty path
// just releases the mesh.
zvr_filebased_3D_object_with_handle::~zvr_filebased_3D_object_with_handle() { load_object_file(""); }

// The last factor acts first: a vertex is centred, fitted, moved by -pivot, scaled, rotated and
// moved by pivot plus translation. Scaling and turning therefore leave the pivot point in place:
// with pivot z 1, scale 2 and nothing else set, z = 0 goes to (0 - 1) * 2 + 1 = -1.
glm::mat4 zvr_filebased_3D_object_with_handle::object_matrix() const {
  glm::mat4 m(1.0f);
  const glm::vec3 p(pivot), t(translation);
  m = glm::translate(m, t + p);
  m = m * rotation;
  m = glm::scale(m, glm::vec3(scale));
  m = glm::translate(m, -p);
  if (!mesh_) return m;
  const glm::vec3 lo = mesh_->bbox_min, hi = mesh_->bbox_max;
  // The longest side becomes 4 units: a box of 2 by 8 by 1 gives min(0.5, 0.125, 1) * 4 = 0.5, and
  // 8 becomes 4.
  if (auto_scale) {
    // An extent of 0 gives an infinite quotient that the minimum passes over;
    // a mesh of no extent at all is not scaled.
    float k = std::min({1.0f / (hi.x - lo.x), 1.0f / (hi.y - lo.y), 1.0f / (hi.z - lo.z)}) * 4.0f;
    // A box whose upper corner lies below its lower one gives a negative factor and is left
    // unscaled too.
    if (std::isfinite(k) && k > 0.0f) m = glm::scale(m, glm::vec3(k));
  }
  // Applied to the vertex before the fit, so the offset is in the mesh's own units; y keeps its
  // place.
  if (auto_center) m = glm::translate(m, glm::vec3(-(lo.x + hi.x) / 2.0f, 0.0f, -(lo.z + hi.z) / 2.0f));
  return m;
}

template <typename F>
void zvr_filebased_3D_object_with_handle::under_object_transform(F draw) {
  if (!mesh_) return;
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  matrix_multiply(object_matrix());
  draw(*mesh_);
  // The draw may have selected another matrix stack; the pop must hit the one that was pushed.
  matrix_mode(GL_MODELVIEW);
  matrix_pop();
}

void zvr_filebased_3D_object_with_handle::draw_object(bool with_handle) {
  under_object_transform([](zvr_filebased_3D_selectable_group_member& m) { m.draw(); });
  // Outside the object transform, so the fit and centring of the mesh do not reach the handle.
  if (with_handle && handle_visible) {
    matrix_mode(GL_MODELVIEW);
    matrix_push();
    draw_handle();
    matrix_mode(GL_MODELVIEW);
    matrix_pop();
  }
}

void zvr_filebased_3D_object_with_handle::draw_highlighted() {
  under_object_transform([](zvr_filebased_3D_selectable_group_member& m) { m.draw_highlighted(); });
}

void zvr_filebased_3D_object_with_handle::draw_facet_highlight(int edge_size) {
  under_object_transform([edge_size](zvr_filebased_3D_selectable_group_member& m) { m.draw_facet_highlight(edge_size); });
}

void zvr_filebased_3D_object_with_handle::draw_facet_pick() {
  under_object_transform([](zvr_filebased_3D_selectable_group_member& m) { m.draw_facet_pick(); });
}

void zvr_filebased_3D_object_with_handle::draw_vertex_pick() {
  under_object_transform([](zvr_filebased_3D_selectable_group_member& m) { m.draw_vertex_pick(); });
  // The handle takes part in this pass and in draw_pick, but not in the facet pass.
  if (handle_visible) zvr_widget3D_translation_handle::draw_pick();
}

void zvr_filebased_3D_object_with_handle::draw_pick() {
  under_object_transform([](zvr_filebased_3D_selectable_group_member& m) { m.draw_object_pick(); });
  if (handle_visible) zvr_widget3D_translation_handle::draw_pick();
}

void zvr_filebased_3D_object_with_handle::toggle_hovered_vertex() {
  if (mesh_) mesh_->toggle_hovered_vertex();
}

void zvr_filebased_3D_object_with_handle::clear_selected_vertices() {
  if (mesh_) mesh_->clear_selected_vertices();
}

bool zvr_filebased_3D_object_with_handle::on_mouse(wxMouseEvent& event) {
  // The handle works on a copy, so the caller's event keeps its state. A false result ends the
  // handling before the double click is looked at.
  wxMouseEvent copy(event);
  if (!zvr_widget3D_translation_handle::on_mouse(copy)) return false;
  if (event.ButtonDClick(wxMOUSE_BTN_ANY)) {
    handle_visible = !handle_visible;
    update_dialog();
    changed = true;
    return false;
  }
  return true;
}

bool zvr_filebased_3D_object_with_handle::load_object_file(const wxString& path) {
  mesh_.reset();
  if (path.empty()) return true;
  const wxString extension = wxFileName(path).GetExt().Lower();
  // Built with an empty name, since a constructor cannot return whether the load worked; load_file
  // below does.
  if (extension == "obj") mesh_ = std::make_unique<zvr_3D_selectable_group_member_obj>(this, "");
  else if (extension == "svg") mesh_ = std::make_unique<zvr_3D_selectable_group_member_svg3D>(this, "");
  else return false;
  if (mesh_->load_file(path)) {
    place_pivot();
    return true;
  }
  // Not through the virtual load: a kind that always loads its own file
  // would come back here for ever when that file does not load.
  mesh_.reset();
  return false;
}

void zvr_filebased_3D_object_with_handle::place_pivot() {
  // Box front z 1 and scale z 1 put the pivot at z = 1.05. The scale is read at the time of the
  // call.
  if (mesh_) pivot = glm::vec4(0.0f, 0.0f, mesh_->bbox_max.z + 0.05f * scale.z, 0.0f);
}

zvr_3D_selectable_object::t_selection zvr_filebased_3D_object_with_handle::get_selected_vertices(bool raw) const {
  if (!mesh_) return {};
  t_selection copy = mesh_->selected_vertices();
  if (raw) return copy;
  // The place the vertex is drawn at: the object matrix on the mesh's list.
  const glm::mat4 m = object_matrix();
  const auto& list = mesh_->vertex_list();
  for (auto& [index, v] : copy) {
    glm::vec4 p(v.x, v.y, v.z, 1.0f);
    // The selection's key is an index into the vertex list; one beyond its end falls back to the
    // coordinates stored in the selection. Only x, y and z are replaced, the entry's other fields
    // stay.
    if (index < list.size()) p = glm::vec4(list[index].x, list[index].y, list[index].z, 1.0f);
    const glm::vec4 scene = m * p;
    v.x = scene.x;
    v.y = scene.y;
    v.z = scene.z;
  }
  return copy;
}

void zvr_filebased_3D_object_with_handle::set_selected_vertices(const t_selection& selection) {
  if (mesh_) mesh_->set_selected_vertices(selection);
}

void zvr_filebased_3D_object_with_handle::save(TiXmlElement* parent) const {
  TiXmlElement element("FilebasedObjectWithHandle3D");
  if (mesh_) mesh_->save(&element);
  zvr_widget3D_translation_handle::save(&element);
  parent->InsertEndChild(element);
}

void zvr_filebased_3D_object_with_handle::load(const TiXmlElement* element) {
  if (!element) return;
  try {
    if (const TiXmlElement* obj = element->FirstChildElement("SelectableGroupMemberOBJObject3D")) {
      mesh_ = std::make_unique<zvr_3D_selectable_group_member_obj>(this, "");
      mesh_->load(obj);
    }
    if (const TiXmlElement* svg = element->FirstChildElement("SelectableGroupMemberSVGObject3D")) {
      mesh_ = std::make_unique<zvr_3D_selectable_group_member_svg3D>(this, "");
      mesh_->load(svg);
    }
    if (const TiXmlElement* handle = element->FirstChildElement("ObjectHandle3D"))
      zvr_widget3D_translation_handle::load(handle);
    // Comes after the handle's load because it uses the scale just read, and it replaces the pivot
    // when there is a mesh.
    place_pivot();
  } catch (const std::exception& e) {
    log_error(e.what());
  } catch (...) {
    log_error("LS002: Cannot load zvr_filebased_3D_object_with_handle. Possibly corrupted file.");
  }
}
