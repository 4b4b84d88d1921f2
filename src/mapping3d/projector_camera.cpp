/*
 * Keeps the projector as two handles, one for its body and one for the point it is aimed at, and
 * derives the view, the projection and the drawn frustum from them. The view, the frustum and
 * aim_at_target go through safe_look_at with the same eye, centre and up, so they agree. The
 * mouse, the menu, the dialog and saved XML change the handles; the changes are marked in three
 * flags that take_changed collects and clears. aim_at_target brings both handles' rotations in
 * line after a move.
 */
#include "mapping3d/projector_camera.h"

#include <GL/glew.h>
#include <tinyxml.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/translation.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "core/context_menu.h"
#include "core/gl_pass_scopes.h"
#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "mapping3d/camera_dialog.h"
#include "mapping3d/mapping3d_links.h"

namespace {

const glm::vec4 k_body_start(0.5f, 1.0f, 10.0f, 0.0f);
const glm::vec4 k_target_start(0.5f, 0.5f, 5.0f, 0.0f);

enum t_menu_id : int { menu_show_dialog = 5999, menu_raise_dialog = 6000, menu_reset = 6001, menu_reset_view = 6002 };

}  // namespace

zvr_widget3D_camera::zvr_widget3D_camera() : body(this), target(this) {
  set_up_handles();
  Bind(wxEVT_MENU, &zvr_widget3D_camera::menu_event, this);
}

// The dialog was handed this camera when it was made, so it goes with it, through Destroy() as
// wxWidgets asks for top-level windows.
zvr_widget3D_camera::~zvr_widget3D_camera() {
  release_mouse();
  if (dialog_) {
    dialog_->Destroy();
    dialog_ = nullptr;
  }
}

void zvr_widget3D_camera::set_up_handles() {
  body.translation = k_body_start;
  body.update_dialog();
  body.changed = true;
  target.translation = k_target_start;
  target.update_dialog();
  target.changed = true;
  // The start positions must be set before this loop, which copies them as the handles' defaults.
  for (zvr_widget3D_translation_handle* h : {&body, &target}) {
    h->default_translation = h->translation;
    h->default_scale = h->scale;
    h->default_rotation = h->rotation;
    h->pivot = glm::vec4(0.0f, 0.0f, 0.3f, 0.0f);
    h->menu_enabled = false;
  }
  body.rotation_rings = 4;
  target.rotation_rings = 0;
}

void zvr_widget3D_camera::reset_handles() { set_up_handles(); }

wxString zvr_widget3D_camera::get_name() const { return wxGetTranslation("Video Projector"); }

// NaN, infinity, zero and negative values give the default; other values are limited to the range.
// load relies on this by passing 0 for a missing attribute.
float zvr_widget3D_camera::usable_fov(float value) {
  if (!std::isfinite(value) || !(value > 0.0f)) return default_fov;
  return std::clamp(value, min_fov, max_fov);
}

// Always has a direction and an up vector to work with: coinciding points look along -z, and an up
// vector parallel to the view is replaced by y, then by z. Looking straight down with up = y ends
// with z, which cannot be parallel as well.
glm::mat4 zvr_widget3D_camera::safe_look_at(const glm::vec3& eye, const glm::vec3& centre, const glm::vec3& up) {
  glm::vec3 f = centre - eye;
  if (!(glm::length(f) > 1e-6f) || !std::isfinite(glm::length(f))) f = glm::vec3(0.0f, 0.0f, -1.0f);
  f = glm::normalize(f);
  glm::vec3 u = up;
  // Also true for a vector of no usable length. Dividing by the length keeps the threshold
  // independent of it.
  const auto parallel = [&f](const glm::vec3& v) {
    const float l = glm::length(v);
    return !(l > 1e-6f) || !std::isfinite(l) || glm::length(glm::cross(f, v / l)) < 1e-6f;
  };
  if (parallel(u)) u = glm::vec3(0.0f, 1.0f, 0.0f);
  if (parallel(u)) u = glm::vec3(0.0f, 0.0f, 1.0f);
  // The centre is rebuilt from the direction, so that a replaced direction takes effect.
  return glm::lookAtRH(eye, eye + f, u);
}

float zvr_widget3D_camera::roll_of(const glm::mat4& rotation) {
  const glm::quat q = glm::quat_cast(glm::mat3(rotation));
  return glm::roll(q) * 57.29578f;
}

void zvr_widget3D_camera::get_projection_and_view(glm::mat4& projection, glm::mat4& view) const {
  // The tangent of half the vertical angle: 90 degrees gives 1, and with an aspect of 2 the
  // diagonal starts with 0.5 and 1. It undoes the arctangent with which the calibration stores its
  // field of view.
  const float t = std::tan(usable_fov(fov) * 0.008726646f);
  projection = glm::mat4(0.0f);
  projection[0][0] = 1.0f / (aspect * t);
  projection[1][1] = 1.0f / t;
  // The depth terms do not depend on the lens: z = -0.1 lands at depth -1 and z = -50 at about 1.
  projection[2][2] = -1.0040079f;
  projection[3][2] = -0.20040080f;
  projection[2][3] = -1.0f;
  view = safe_look_at(eye(), centre(), up());
}

void zvr_widget3D_camera::aim_at_target() {
  const glm::mat4 v = safe_look_at(eye(), centre(), up());
  // The inverse view holds the camera's axes in world space; clearing its last column leaves the
  // rotation alone. The positions of the handles are not touched.
  glm::mat4 r = glm::inverse(v);
  r[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  body.rotation = r;
  body.update_dialog();
  body.changed = true;
  target.rotation = r;
  target.update_dialog();
  target.changed = true;
}

// Reading clears all three flags, so a change is reported to one caller only.
bool zvr_widget3D_camera::take_changed() {
  const bool any = changed || body.changed || target.changed;
  changed = body.changed = target.changed = false;
  return any;
}

void zvr_widget3D_camera::draw_frustum() {
  glLineWidth(2.0f);
  const bool texturing = gl_texture_2d_off();
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  // The inverse view lets the corners below be given in camera space, with the eye at the origin.
  matrix_multiply(glm::inverse(safe_look_at(eye(), centre(), up())));
  const float t = std::tan(usable_fov(fov) * 0.5f * 0.017453292f);
  float corners[24];
  // Corners 0 to 3 lie at distance 0.2, 4 to 7 at 0.8. A 90 degree lens with an aspect of 2 puts
  // the first at (0.4, 0.2, -0.2).
  for (int k = 0; k < 2; ++k) {
    const float d = k == 0 ? 0.2f : 0.8f;
    const float x = d * t * aspect, y = d * t;
    const float c[12] = {x, y, -d, -x, y, -d, -x, -y, -d, x, -y, -d};
    std::copy(c, c + 12, corners + 12 * k);
  }
  // The corners are read from memory; with a buffer bound, GL would take their address as an
  // offset into it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  const gl_vertex_array_on vertex_array;
  glVertexPointer(3, GL_FLOAT, 12, corners);
  if (show_handles) gl_set_color(1.0f, 161.0f / 255.0f, 0.0f, 1.0f);
  else gl_set_color(0.0f, 0.0f, 0.0f, 1.0f);
  // Each pair joins a near corner k to its far corner k + 4.
  const unsigned short sides[8] = {0, 4, 1, 5, 2, 6, 3, 7};
  glDrawElements(GL_LINES, 8, GL_UNSIGNED_SHORT, sides);
  glDrawArrays(GL_LINE_LOOP, 4, 4);
  glDrawArrays(GL_LINE_LOOP, 0, 4);
  if (show_handles) gl_set_color(0.1f, 0.1f, 0.1f, 0.8f);
  else gl_set_color(0.0f, 0.0f, 0.0f, 0.0f);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  glLineWidth(1.0f);
  matrix_pop();
  gl_set_enabled(GL_TEXTURE_2D, texturing);
}

void zvr_widget3D_camera::draw() {
  draw_frustum();
  if (!show_handles) return;
  for (zvr_widget3D_translation_handle* h : {&body, &target}) {
    // Acts on the modelview stack, which draw_frustum has selected.
    matrix_push();
    h->draw_handle();
    matrix_pop();
  }
}

void zvr_widget3D_camera::draw_pick() {
  if (show_handles) {
    body.draw_pick();
    target.draw_pick();
  }
  // With the handles switched off, a draw() made by the object pass shows the frustum alone; the
  // handles have had their own pick pass above. The setting is put back afterwards.
  const bool shown = show_handles;
  show_handles = false;
  zvr_3D_selectable_object::draw_object_pick();
  show_handles = shown;
}

bool zvr_widget3D_camera::on_mouse(wxMouseEvent& event) {
  if (event.ButtonDClick()) {
    show_handles = !show_handles;
    changed = true;
  }
  if (event.GetEventType() == wxEVT_RIGHT_UP) show_context_menu();
  // The end of a left drag: the rotations are renewed from where the handles now stand.
  if (event.GetEventType() == wxEVT_LEFT_UP) aim_at_target();
  return false;
}

void zvr_widget3D_camera::show_context_menu() {
  wxMenu menu;
  if (dialog_shown) menu.Append(menu_raise_dialog, wxGetTranslation("Raise Translation Dialog"), wxGetTranslation("Raise Translation Dialog"));
  else menu.Append(menu_show_dialog, wxGetTranslation("Show Translation Dialog"), wxGetTranslation("Show Translation Dialog"));
  menu.AppendSeparator();
  menu.Append(menu_reset, wxGetTranslation("Reset Projector"), wxGetTranslation("Reset Projector to default position"));
  menu.AppendSeparator();
  menu.AppendSeparator();
  menu.Append(menu_reset_view, wxGetTranslation("Reset View"), wxGetTranslation("Reset View"));
  popup_context_menu(this, &menu);
}

void zvr_widget3D_camera::on_menu_command(wxCommandEvent& event) {
  switch (event.GetId()) {
    case menu_show_dialog:
      show_dialog(!dialog_shown);
      break;
    case menu_raise_dialog:
      if (dialog_) dialog_->Raise();
      break;
    case menu_reset:
      reset_handles();
      break;
    case menu_reset_view:
      if (mapping3d_links().reset_view) mapping3d_links().reset_view();
      break;
    default:
      break;
  }
}

void zvr_widget3D_camera::save(TiXmlElement* parent) const {
  if (!parent) return;
  TiXmlElement element("Filebased3DCamera");
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(fov));
  element.SetAttribute("FOV", text);
  // Both handles are stored under the same element name and load tells them apart by order alone,
  // so the body must come first.
  body.save(&element);
  target.save(&element);
  parent->InsertEndChild(element);
}

void zvr_widget3D_camera::load(const TiXmlElement* element) {
  try {
    if (!element) return;
    const TiXmlElement* first = element->FirstChildElement("ObjectHandle3D");
    if (first) {
      body.load(first);
      if (const TiXmlElement* second = first->NextSiblingElement("ObjectHandle3D")) target.load(second);
    }
    double value = 0.0;
    // A missing or unusable "FOV" would give an infinite projection: the default.
    const bool read = element->QueryDoubleAttribute("FOV", &value) == TIXML_SUCCESS;
    // A missing attribute becomes 0, which usable_fov turns into the default. Comparing the result
    // with the wanted value then reports each replaced or limited number, NaN included.
    const float wanted = read ? static_cast<float>(value) : 0.0f;
    fov = usable_fov(wanted);
    if (!read || fov != wanted)
      log_error(wxString::Format("M030: Projector field of view %s taken as %g", read ? wxString::Format("%g", value) : wxString("(missing)"),
                                 static_cast<double>(fov)));
  } catch (const std::exception& e) {
    log_error(e.what());
  } catch (...) {
    log_error("LS002: Cannot load Filebased3DCamera. Possibly corrupted file.");
  }
}

void zvr_widget3D_camera::show_dialog(bool visible) {
  dialog_shown = visible;
  // Made on first use and kept; hiding it does not destroy it.
  if (!dialog_) dialog_ = new zvr_dialog_3Dtransformation_camera(this, wxTheApp ? wxTheApp->GetTopWindow() : nullptr, get_name());
  dialog_->Show(visible);
  if (visible) update_dialog();
}

void zvr_widget3D_camera::update_dialog() {
  if (!dialog_) return;
  using d = zvr_dialog_3Dtransformation_camera;
  // Remembered as the value apply_dialog measures a typed roll against.
  roll_shown = roll_of(body.rotation);
  for (int i = 0; i < 3; ++i) {
    // Counts on the x, y and z rows of a handle having consecutive numbers.
    dialog_->set_value(static_cast<d::t_row>(d::body_x + i), std::clamp(body.translation[i], -20.0f, 20.0f));
    dialog_->set_value(static_cast<d::t_row>(d::target_x + i), std::clamp(target.translation[i], -20.0f, 20.0f));
  }
  dialog_->set_value(d::roll, std::clamp(roll_shown, -89.0f, 89.0f));
  dialog_->set_value(d::field_of_view, std::clamp(fov, min_fov, max_fov));
}

void zvr_widget3D_camera::apply_dialog() {
  if (!dialog_) return;
  using d = zvr_dialog_3Dtransformation_camera;
  glm::vec4 b(0.0f), t(0.0f);
  for (int i = 0; i < 3; ++i) {
    dialog_->get_value(static_cast<d::t_row>(d::body_x + i), b[i]);
    dialog_->get_value(static_cast<d::t_row>(d::target_x + i), t[i]);
  }
  float typed_fov = fov;
  dialog_->get_value(d::field_of_view, typed_fov);
  // Beyond the field's range the projection turns over (tan past 90 degrees):
  // the value is limited as the field shows it.
  fov = usable_fov(typed_fov);
  for (int i = 0; i < 4; ++i) {
    b[i] = std::clamp(b[i], -20.0f, 20.0f);
    t[i] = std::clamp(t[i], -20.0f, 20.0f);
  }
  body.translation = b;
  body.update_dialog();
  body.changed = true;
  target.translation = t;
  target.update_dialog();
  target.changed = true;
  // A roll that is no number leaves the roll as it is.
  float r = roll_shown;
  dialog_->get_value(d::roll, r);
  glm::quat q = glm::quat_cast(glm::mat3(body.rotation));
  // Only the difference is turned: from a shown roll of 10, typing 25 adds 15 degrees. Multiplied
  // on the right, it turns about the body's own z axis.
  const float delta = (r - roll_shown) * 0.017453292f;
  q = q * glm::quat(std::cos(delta / 2.0f), 0.0f, 0.0f, std::sin(delta / 2.0f));
  const float len = glm::length(q);
  // Keeps the quaternion at length 1 over repeated edits; one of no usable length becomes no
  // rotation.
  q = len > 0.0f && std::isfinite(len) ? q / len : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  body.rotation = glm::mat4(glm::mat3_cast(q));
  body.update_dialog();
  body.changed = true;
  // Must follow the new positions and the roll, from which both rotations are worked out again.
  aim_at_target();
  // Shows the limited values and renews roll_shown, so that applying again does not add the same
  // roll twice.
  update_dialog();
  changed = true;
}
