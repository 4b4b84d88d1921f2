/*
 * Moves, turns and scales an object through seven pickable parts, a context menu and a dialog,
 * which work on the same translation, rotation and scale. A left press stores these values and the
 * pointer position; later motions compute the new transform from that start and the picked part,
 * so rounding does not build up over a drag. Edits by mouse, dialog or reset pass through
 * update_dialog(), which clamps and shows the values while a dialog exists, and then set
 * `changed`.
 */
#include "mapping3d/translation_handle.h"

#include <GL/glew.h>
#include <tinyxml.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "core/context_menu.h"
#include "core/gl_pass_scopes.h"
#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/resource_paths.h"
#include "core/text_control_values.h"
#include "core/xml_vectors.h"
#include "mapping3d/mapping3d_links.h"
#include "mapping3d/obj_object.h"
#include "mapping3d/transformation_dialog.h"

namespace {
// In the order of t_member, which indexes the parts built from this list.
const char* const k_part_files[] = {"handle_x.obj",     "handle_y.obj",    "handle_z.obj",   "handle_scale.obj",
                                    "handle_xrot.obj", "handle_yrot.obj", "handle_zrot.obj"};

void translate(const glm::vec4& v, float sign = 1.0f) { matrix_translate(sign * v.x, sign * v.y, sign * v.z); }
}  // namespace

zvr_widget3D_translation_handle::zvr_widget3D_translation_handle(zvr_3D_selectable_group* group)
    : zvr_3D_selectable_group_member(group) {
  scale = default_scale;
  rotation = default_rotation;
  update_dialog();
  changed = true;
  for (const char* file : k_part_files)
    members_.push_back(
        std::make_unique<zvr_3D_selectable_group_member_obj>(this, resource_path(wxString("skin/objects/") + file)));
  Bind(wxEVT_MENU, &zvr_widget3D_translation_handle::menu_event, this);
}

zvr_widget3D_translation_handle::~zvr_widget3D_translation_handle() {
  members_.clear();
  if (dialog_) {
    dialog_->Destroy();
    dialog_ = nullptr;
  }
}

wxString zvr_widget3D_translation_handle::get_name() const { return wxGetTranslation("3D Object"); }

// The last call acts on a point first. With the pivot at x 1, scale 2, no rotation and no
// translation, x 3 becomes 2, then 4, then 5, while the pivot itself stays put. The two pivot
// moves between rotation and scale cancel out.
void zvr_widget3D_translation_handle::apply_transform() const {
  translate(translation);
  translate(pivot);
  matrix_multiply(rotation);
  translate(pivot, -1.0f);
  translate(pivot);
  matrix_scale(scale.x, scale.y, scale.z);
  translate(pivot, -1.0f);
}

void zvr_widget3D_translation_handle::apply_screen_size_transform() const {
  translate(translation);
  translate(pivot);
  matrix_multiply(rotation);
  translate(pivot, -1.0f);
  // No move back by the pivot follows, so the parts' own origin lands on the pivot.
  translate(pivot);
  const glm::mat4 modelview = matrix_get(GL_MODELVIEW_MATRIX);
  const glm::mat4 projection = matrix_get(GL_PROJECTION_MATRIX);
  // The inverse's last column is the eye in local space, so d is its distance from the pivot.
  // projection[1][1] is the cotangent of half the vertical view angle; with d 10 and a value of 2,
  // tan(phi) is 0.5 and k is 1.125. As k grows with d, it cancels the shrinking by perspective.
  const float d = glm::length(glm::vec3(glm::inverse(modelview)[3]));
  const float phi = std::atan(1.0f / projection[1][1]);
  const float k = 0.1125f * d / (2.0f * std::tan(phi));
  // A matrix that cannot be inverted or an eye on the pivot gives no usable factor; the scale is
  // then left out.
  if (std::isfinite(k) && k > 0.0f) matrix_scale(k, k, k);
}

// Depth testing is off while the parts are drawn, so a later part covers an earlier one; drawing
// and picking both go through here to keep that order alike. With rotation_rings 4 the X and Y
// rings are skipped, in picking too.
template <typename F>
void zvr_widget3D_translation_handle::for_each_drawn_member(F f) const {
  const t_member order[] = {arrow_x, ring_x, arrow_y, ring_y, arrow_z, ring_z, knob_scale};
  for (t_member m : order) {
    if (m == ring_x && !(rotation_rings & 2)) continue;
    if (m == ring_y && !(rotation_rings & 1)) continue;
    if (m == ring_z && !(rotation_rings & 4)) continue;
    f(*members_[m]);
  }
}

void zvr_widget3D_translation_handle::draw_pick() {
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  apply_screen_size_transform();
  const bool texturing = gl_texture_2d_off();
  const bool depth = gl_set_enabled(GL_DEPTH_TEST, false);
  for_each_drawn_member([](zvr_3D_selectable_group_member_obj& m) { m.draw_object_pick(); });
  gl_set_enabled(GL_DEPTH_TEST, depth);
  gl_set_enabled(GL_TEXTURE_2D, texturing);
  matrix_mode(GL_MODELVIEW);
  matrix_pop();
}

// Leaves its transform on the current matrix: the caller has to push before and pop after, unlike
// with draw_pick().
void zvr_widget3D_translation_handle::draw_handle() {
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glUseProgram(0);
  apply_screen_size_transform();
  const bool texturing = gl_texture_2d_off();
  const bool depth = gl_set_enabled(GL_DEPTH_TEST, false);
  gl_set_color(80.0f / 255.0f, 165.0f / 255.0f, 241.0f / 255.0f, 1.0f);
  // The qualified name calls the base draw() directly, past any override in the part's class.
  for_each_drawn_member([](zvr_3D_selectable_group_member_obj& m) { m.zvr_obj_object::draw(); });
  glUseProgram(static_cast<GLuint>(program));
  gl_set_enabled(GL_DEPTH_TEST, depth);
  gl_set_enabled(GL_TEXTURE_2D, texturing);
}

// Returns false when it used the event to change the transform or open the menu, and true
// otherwise, also for the press.
bool zvr_widget3D_translation_handle::on_mouse(wxMouseEvent& event) {
  // The canvas hands over its own events: client pixels, y from the top.
  const int x = event.GetX();
  const int y = canvas_height.load() - event.GetY();
  if (event.LeftDown()) {
    drag_start_x_ = x;
    drag_start_y_ = y;
    // The transpose is the inverse of a pure rotation, so this is the translation along the
    // handle's own axes; the arrow drags add to one of them and rotate back.
    drag_local_translation_ = glm::transpose(rotation) * translation;
    drag_start_rotation_ = rotation;
    drag_start_scale_ = scale;
    drag_pressed_ = true;
    return true;
  }
  if (event.RightUp() && menu_enabled) {
    show_context_menu();
    return false;
  }
  // The release ends the drag where it happened: of a quick drag the motions
  // before it may never come, and the part follows the pointer's whole way.
  const bool release = event.LeftUp() && drag_pressed_;
  if (event.LeftUp()) drag_pressed_ = false;
  if (!release && !(event.Dragging() && event.ButtonIsDown(wxMOUSE_BTN_ANY))) return true;
  const float dx = static_cast<float>(x - drag_start_x_);
  const float dy = static_cast<float>(y - drag_start_y_);
  const uint32_t m = pick_result(pick_object);
  const glm::quat q0 = glm::quat_cast(drag_start_rotation_);
  glm::quat q = q0;
  const glm::vec4 l = drag_local_translation_;
  const float degree = glm::pi<float>() / 180.0f;
  auto is = [&](t_member part) { return members_[part]->pick_id() == m; };
  if (is(arrow_x)) {
    // A hundredth of a unit per pixel: 50 pixels to the right take l.x from 1 to 1.5.
    translation = drag_start_rotation_ * glm::vec4(l.x + 0.01f * dx, l.y, l.z, 0.0f);
  } else if (is(arrow_y)) {
    translation = drag_start_rotation_ * glm::vec4(l.x, l.y + 0.01f * dy, l.z, 0.0f);
  } else if (is(arrow_z)) {
    translation = drag_start_rotation_ * glm::vec4(l.x, l.y, l.z - 0.01f * dx, 0.0f);
  } else if (is(knob_scale)) {
    // All components get the same addition, so unequal scales keep their differences, not their
    // ratios: 1 and 2 become 1.5 and 2.5 after 50 pixels up.
    scale = drag_start_scale_ + glm::vec4(0.01f * dy);
  } else if (is(ring_x)) {
    // A quarter of a degree per pixel, so 40 pixels turn 10 degrees. Multiplying on the right
    // turns about the handle's own axis as it stood at the press.
    q = q0 * glm::angleAxis(-dx * 0.25f * degree, glm::vec3(1, 0, 0));
  } else if (is(ring_y)) {
    q = q0 * glm::angleAxis(dx * 0.25f * degree, glm::vec3(0, 1, 0));
  } else if (is(ring_z)) {
    q = q0 * glm::angleAxis(-dx * 0.25f * degree, glm::vec3(0, 0, 1));
  } else {
    return true;
  }
  // Keeps the matrix a pure rotation, which the transpose at the next press relies on.
  const float length = glm::length(q);
  q = length > 0.0f ? q / length : glm::quat(1, 0, 0, 0);
  rotation = glm::mat4_cast(q);
  update_dialog();
  changed = true;
  return false;
}

void zvr_widget3D_translation_handle::show_context_menu() {
  wxMenu menu;
  const wxString dialog_label = wxGetTranslation(dialog_shown ? "Raise Translation Dialog" : "Show Translation Dialog");
  menu.Append(dialog_shown ? 6003 : 6002, dialog_label, dialog_label);
  menu.AppendSeparator();
  menu.Append(6001, wxGetTranslation("Reset Translation"), wxGetTranslation("Reset Translation"));
  menu.AppendSeparator();
  menu.AppendCheckItem(5999, wxGetTranslation("Auto Scale"), wxGetTranslation("Auto-scale to 10.0 world base units"))
      ->Check(auto_scale);
  menu.AppendCheckItem(6000, wxGetTranslation("Auto Center"), wxGetTranslation("Auto-center to world origin"))
      ->Check(auto_center);
  menu.AppendSeparator();
  menu.Append(6004, wxGetTranslation("Reset View"), wxGetTranslation("Reset View"));
  extend_context_menu(&menu);
  popup_context_menu(this, &menu);
}

void zvr_widget3D_translation_handle::on_menu_command(wxCommandEvent& event) {
  switch (event.GetId()) {
    case 5999:
      auto_scale = !auto_scale;
      changed = true;
      break;
    case 6000:
      auto_center = !auto_center;
      changed = true;
      break;
    case 6001:
      translation = default_translation;
      scale = default_scale;
      rotation = default_rotation;
      update_dialog();
      changed = true;
      break;
    case 6002:
      show_dialog(!dialog_shown);
      break;
    case 6003:
      if (dialog_) dialog_->Raise();
      break;
    case 6004:
      if (mapping3d_links().reset_view) mapping3d_links().reset_view();
      break;
    default:
      break;
  }
}

void zvr_widget3D_translation_handle::show_dialog(bool show) {
  dialog_shown = show;
  // Created on first use, also by a call that hides. get_name() is virtual, so the title is that
  // of the actual object.
  if (!dialog_) dialog_ = new zvr_dialog_3Dtransformation(this, wxTheApp ? wxTheApp->GetTopWindow() : nullptr, get_name());
  dialog_->Show(show);
  if (show) update_dialog();
}

void zvr_widget3D_translation_handle::update_dialog() {
  if (!dialog_) return;
  // Clamps the transform itself, not just the text; without a dialog the values stay as set.
  for (int i = 0; i < 4; ++i) {
    translation[i] = std::clamp(translation[i], -20.0f, 20.0f);
    scale[i] = std::clamp(scale[i], -0.00001f, 1000.0f);
  }
  using f = zvr_dialog_3Dtransformation;
  set_textctrl_float(dialog_->field(f::tx), translation.x);
  set_textctrl_float(dialog_->field(f::ty), translation.y);
  set_textctrl_float(dialog_->field(f::tz), translation.z);
  set_textctrl_float(dialog_->field(f::sx), scale.x);
  set_textctrl_float(dialog_->field(f::sy), scale.y);
  set_textctrl_float(dialog_->field(f::sz), scale.z);
  const glm::vec3 euler = glm::eulerAngles(glm::normalize(glm::quat_cast(rotation))) * 57.29578f;
  set_textctrl_float(dialog_->field(f::rx), euler.x);
  set_textctrl_float(dialog_->field(f::ry), euler.y);
  set_textctrl_float(dialog_->field(f::rz), euler.z);
}

void zvr_widget3D_translation_handle::apply_dialog() {
  if (!dialog_) return;
  using f = zvr_dialog_3Dtransformation;
  get_textctrl_float(dialog_->field(f::tx), translation.x);
  get_textctrl_float(dialog_->field(f::ty), translation.y);
  get_textctrl_float(dialog_->field(f::tz), translation.z);
  get_textctrl_float(dialog_->field(f::sx), scale.x);
  get_textctrl_float(dialog_->field(f::sy), scale.y);
  get_textctrl_float(dialog_->field(f::sz), scale.z);
  glm::vec3 degrees = glm::eulerAngles(glm::normalize(glm::quat_cast(rotation))) * 57.29578f;
  get_textctrl_float(dialog_->field(f::rx), degrees.x);
  get_textctrl_float(dialog_->field(f::ry), degrees.y);
  get_textctrl_float(dialog_->field(f::rz), degrees.z);
  rotation = glm::mat4_cast(glm::quat(degrees * (glm::pi<float>() / 180.0f)));
  // The angles may come back changed though the rotation is the same: Y 120 returns as Y 60 with X
  // and Z at a half turn.
  update_dialog();
  changed = true;
}

void zvr_widget3D_translation_handle::save(TiXmlElement* parent) const {
  TiXmlElement element("ObjectHandle3D");
  write_vec4_attributes("transform", &element, glm::value_ptr(translation));
  write_mat4_attributes("rotation", &element, glm::value_ptr(rotation));
  write_vec4_attributes("scale", &element, glm::value_ptr(scale));
  zvr_3D_selectable_object::save(&element);
  // TinyXML stores a copy, so the local element may go out of scope. The pivot, the auto flags and
  // the defaults are not saved.
  parent->InsertEndChild(element);
}

void zvr_widget3D_translation_handle::load(const TiXmlElement* element) {
  try {
    if (!element) return;
    read_vec4_attributes("transform", element, glm::value_ptr(translation));
    read_mat4_attributes("rotation", element, glm::value_ptr(rotation));
    read_vec4_attributes("scale", element, glm::value_ptr(scale));
    if (const TiXmlElement* selection = element->FirstChildElement("SelectableObject3D"))
      zvr_3D_selectable_object::load(selection);
  } catch (const std::exception& e) {
    log_error(e.what());
  } catch (...) {
    log_error("LS002: Cannot load zvr_widget3D_translation_handle. Possibly corrupted file.");
  }
}
