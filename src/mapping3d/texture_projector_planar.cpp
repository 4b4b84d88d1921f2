/*
 * Places a square plane in the scene, draws it with a grid, and gives the matrix that takes scene
 * points into the plane's space. The mesh supplies just its bounding box, which sets the pivot and
 * the corners, so it has to be loaded before the pivot is placed. Translation, rotation and scale
 * come from the handle base, whose mouse, menu and dialog code changes them; drawing and projector
 * matrix read the current values.
 */
#include "mapping3d/texture_projector_planar.h"

#include <GL/glew.h>
#include <tinyxml.h>
#include <wx/translation.h>

#include <exception>

#include <glm/gtc/matrix_transform.hpp>

#include "core/gl_pass_scopes.h"
#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/resource_paths.h"
#include "mapping3d/filebased_object.h"

zvr_widget3D_texture_projector_shape_planar::zvr_widget3D_texture_projector_shape_planar() {
  handle_visible = false;
  load_object_file("");
  place_pivot();
  rotation_rings = 4;
}

wxString zvr_widget3D_texture_projector_shape_planar::get_name() const {
  return wxGetTranslation("Content Projector");
}

bool zvr_widget3D_texture_projector_shape_planar::load_object_file(const wxString&) {
  return zvr_filebased_3D_object_with_handle::load_object_file(resource_path("skin/objects/mapping_objects/uv_plane.obj"));
}

void zvr_widget3D_texture_projector_shape_planar::place_pivot() {
  const glm::vec3 lo = mesh_ ? mesh_->bbox_min : glm::vec3(0.0f), hi = mesh_ ? mesh_->bbox_max : glm::vec3(0.0f);
  pivot = glm::vec4(lo + (hi - lo) * 0.5f, 0.0f);
}

glm::mat4 zvr_widget3D_texture_projector_shape_planar::get_projector_matrix() const {
  const glm::vec3 p(pivot);
  glm::mat4 m(1.0f);
  m = glm::translate(m, p);
  m = m * glm::inverse(rotation);
  m = glm::scale(m, glm::vec3(1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z));
  m = glm::translate(m, -p);
  // Written last, so it acts on a point first: with the pivot at 0, no rotation, scale 2 and
  // translation.x 1, a point at x 3 goes to 2, then to 1.
  m = glm::translate(m, glm::vec3(-translation.x, -translation.y, translation.z));
  return m;
}

// Rounds up to whole units: 2.5 gives 3, 2 gives 2, 0.5 gives 1. Zero, negative and NaN give 0,
// and the break at 10001 bounds the loop for a huge scale.
int zvr_widget3D_texture_projector_shape_planar::grid_lines(float s) {
  if (!(s > 0.0f)) return 0;
  int lines = 0;
  for (int k = 1;; ++k) {
    ++lines;
    if (!(static_cast<float>(k) < s) || lines > 10000) break;
  }
  return lines;
}

void zvr_widget3D_texture_projector_shape_planar::draw_projector_shape(bool with_handle) {
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  // Two pushes: the inner one takes the plane's transform, the outer one the handle's, since
  // draw_handle() multiplies onto the matrix without restoring it.
  matrix_push();
  apply_transform();
  const bool texturing = gl_texture_2d_off();
  const glm::vec3 lo = mesh_ ? mesh_->bbox_min : glm::vec3(0.0f), hi = mesh_ ? mesh_->bbox_max : glm::vec3(0.0f);
  // The x extent serves for y too: the plane is a square at its smallest z.
  const float corners[12] = {lo.x, lo.x, lo.z, lo.x, hi.x, lo.z, hi.x, hi.x, lo.z, hi.x, lo.x, lo.z};
  // With a buffer bound, GL would read `corners` as an offset into it instead of an address.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  const gl_vertex_array_on vertex_array;
  glVertexPointer(3, GL_FLOAT, 12, corners);
  glLineWidth(5.0f);
  gl_set_color(0.9f, 0.9f, 0.9f, 0.4f);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  const bool smooth = gl_set_enabled(GL_LINE_SMOOTH, true);
  gl_set_color(1.0f, 1.0f, 0.0f, 1.0f);
  glDrawArrays(GL_LINE_LOOP, 0, 4);
  const int x_lines = grid_lines(scale.x);
  matrix_push();
  for (int k = 0; k < x_lines; ++k) {
    glDrawArrays(GL_LINES, 0, 2);
    // The step is divided by the scale because the matrix already carries it: at scale 4 a step of
    // 0.25 comes out as one unit.
    matrix_translate(1.0f / scale.x, 0.0f, 0.0f);
  }
  matrix_pop();
  // Every third corner: corner 1 to corner 4.
  glVertexPointer(3, GL_FLOAT, 36, corners);
  const int y_lines = grid_lines(scale.y);
  matrix_push();
  for (int k = 0; k < y_lines; ++k) {
    glDrawArrays(GL_LINES, 0, 2);
    matrix_translate(0.0f, 1.0f / scale.y, 0.0f);
  }
  matrix_pop();
  glLineWidth(1.0f);
  gl_set_enabled(GL_LINE_SMOOTH, smooth);
  gl_set_enabled(GL_TEXTURE_2D, texturing);
  matrix_pop();
  if (with_handle && handle_visible) draw_handle();
  matrix_mode(GL_MODELVIEW);
  matrix_pop();
}

void zvr_widget3D_texture_projector_shape_planar::load(const TiXmlElement* element) {
  try {
    if (element)
      if (const TiXmlElement* handle = element->FirstChildElement("ObjectHandle3D"))
        zvr_widget3D_translation_handle::load(handle);
    // The saved handle holds no pivot, so it is set again from the mesh.
    place_pivot();
  } catch (const std::exception& e) {
    log_error(e.what());
  } catch (...) {
    log_error("LS004: Cannot load zvr_widget3D_texture_projector_shape_planar. Possibly corrupted file.");
  }
}

void zvr_widget3D_texture_projector_shape_planar::on_menu_command(wxCommandEvent& event) {
  zvr_widget3D_translation_handle::on_menu_command(event);
  update_dialog();
  changed = true;
}
