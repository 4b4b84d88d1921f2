// The 3D element's life: construction, creation through the dialog, its
// place in the output, drawing in the editor and in the output, undo.
#include <GL/glew.h>

#include "mapping3d/keystone_element_3d.h"

#include <algorithm>

#include <wx/toplevel.h>
#include <stdexcept>

#include "gl/render_output.h"
#include "core/config.h"
#include "core/gl_pass_scopes.h"
#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/resource_paths.h"
#include "core/singleton.h"
#include "core/textured_quad.h"
#include "mapping3d/element3d_creation_dialog.h"
#include "mapping3d/filebased_object.h"
#include "mapping3d/mapping3d_links.h"

// The base rectangle spans -0.5 to 0.5 and the translation of 0.5 moves its centre, so a new
// element covers the whole output, 0 to 1, until set_up places it.
zvr_keystone2element_3D::zvr_keystone2element_3D()
    : zvr_keystone2element(rect{{-0.5f, -0.5f, 0.5f, 0.5f}}, rect{{0.0f, 0.0f, 1.0f, 1.0f}}, 0.1f, 8, 20, keystone_warp) {
  set_box(0.0f, 0.0f, 1.0f, 1.0f);
  transX = 0.5f;
  transY = 0.5f;
  base.bshowconstruction = true;
  SingletonAccessor<zvr_config> cfg;
  const int count = cfg->get_int("/keystone/", "facet_assignment_slot_count", 4);
  // Clamped while still signed: a stored -1 becomes 0, where a direct cast would give 4294967295
  // and a huge loop below.
  facet_assignment_slot_count = static_cast<uint32_t>(std::clamp(count, 0, 4));
  // With four slots the loop gives slots 1, 2 and 3 the layers 0, 1 and 2. The next two lines then
  // point slot 1 at track 0 and slot 2 at track 1, so slot 3 alone keeps its layer, index 2. Slot
  // 0 gets no entry here.
  for (uint32_t n = 1; n < facet_assignment_slot_count; ++n) facet_content[n] = {2, 0, static_cast<int32_t>(n - 1)};
  facet_content[1] = {1, 0, 0};
  facet_content[2] = {1, 1, 0};
  element_name = "Keystone 3D";
  Bind(wxEVT_MENU, &zvr_keystone2element_3D::menu_event, this);
}

zvr_keystone2element_3D::~zvr_keystone2element_3D() {
  // "Reset View" must not reach an element that is gone.
  if (auto& install = mapping3d_links().set_view_reset) install(nullptr);
  mutual_receiver_unregister();
  set_render_size(0, 0, 0, 0);
  // The counting base is destroyed after this body, so this element still counts itself and 1
  // means it is the last.
  if (zvr_instancecounted<zvr_keystone2element_3D>::alive_count() == 1) release_shared_programs();
}

std::shared_ptr<zvr_keystone2element> zvr_keystone2element_3D::duplicate() {
  throw std::runtime_error("M011: Cannot duplicate this type of keystone2 element");
}

// Hides the dialogs and nothing more; the mesh, textures and facet assignments are not touched
// here.
void zvr_keystone2element_3D::on_remove() {
  mapped_object.show_dialog(false);
  content_projector.show_dialog(false);
  projector_camera.show_dialog(false);
}

std::shared_ptr<zvr_keystone2element_3D> zvr_keystone2element_3D::create_with_dialog() {
  SingletonAccessor<zvr_config> cfg;
  const wxString default_file =
      cfg->get_string("/keystone/", "widget3D_obj_default", resource_path("skin/objects/examples/sphere.obj").utf8_str());
  const int default_monitor = cfg->get_int("/keystone/", "widget3D_monitordefault", 0);
  int monitor[4] = {0, 0, 0, 0}, render[4] = {0, 0, 0, 0};
  wxString file;
  // Asked before the element is constructed, so cancelling creates nothing.
  if (!show_keystone3D_creation_dialog(default_monitor, default_file, monitor, render, file)) return nullptr;
  auto e = std::make_shared<zvr_keystone2element_3D>();
  e->set_up(monitor, render, file);
  return e;
}

void zvr_keystone2element_3D::set_up(const int monitor[4], const int render[4], const wxString& object_file) {
  // Loaded first, because the scale, the projection mode and the camera placement below are all
  // taken from the mesh. mesh() can be null, and both box corners then count as the origin.
  mapped_object.load_object_file(object_file);
  const zvr_filebased_3D_selectable_group_member* mesh = mapped_object.mesh();
  const glm::vec3 lo = mesh ? mesh->bbox_min : glm::vec3(0.0f), hi = mesh ? mesh->bbox_max : glm::vec3(0.0f);
  content_projector.translation = glm::vec4(-0.5f, 1.5f, 4.0f, 0.0f);
  content_projector.update_dialog();
  content_projector.changed = true;
  content_projector.scale = glm::vec4(hi.x - lo.x, hi.y - lo.y, 1.0f, 0.0f);
  content_projector.update_dialog();
  content_projector.changed = true;
  // Copied after placement and scaling, so the defaults hold the values fitted to this mesh.
  content_projector.default_translation = content_projector.translation;
  content_projector.default_scale = content_projector.scale;
  content_projector.default_rotation = content_projector.rotation;
  if (!mesh || !mesh->has_texture_coordinates()) current_projector_mode = placement_projector;
  // The bounding box always holds the origin, so a mesh from x 10 to 12 has its centre at 6, not
  // 11. The target goes 1 further along z, the body 2 up and 6 along z.
  const glm::vec3 c = mesh ? lo + (hi - lo) * 0.5f : glm::vec3(0.0f);
  projector_camera.target.translation = glm::vec4(c.x, c.y, c.z + 1.0f, 0.0f);
  projector_camera.target.update_dialog();
  projector_camera.target.changed = true;
  projector_camera.body.translation = glm::vec4(c.x, c.y + 2.0f, c.z + 6.0f, 0.0f);
  projector_camera.body.update_dialog();
  projector_camera.body.changed = true;

  std::copy(monitor, monitor + 4, monitor_rect.begin());
  int rw = 1, rh = 1;
  zvr_get_render_size(rw, rh);
  const double W = rw, H = rh;
  double x = monitor[0];
  const double y = monitor[1], w = monitor[2], h = monitor[3];
  // Displays right of the output window's left edge count from that edge; y stays.
  if (const wxTopLevelWindow* window = zvr_output_window()) {
    const int left = window->GetPosition().x;
    if (x - left >= 0.0) x -= left;
  }
  // Screen y runs down and output y runs up, hence the subtraction from 1. In a 3840x1080 output,
  // a 1920x1080 display at 1920,0 gives 0.5, 0, 1, 1, and from that a centre of 0.75, 0.5 and half
  // extents of 0.25, 0.5.
  double r[4] = {x / W, 1.0 - (y + h) / H, (x + w) / W, 1.0 - y / H};  // left, bottom, right, top
  // An empty size or an edge outside 0 to 1 is logged and replaced by the full output, not
  // clipped.
  bool bad = !(w > 0.0) || !(h > 0.0);
  for (double v : r) bad = bad || v < 0.0 || v > 1.0;
  if (bad) {
    log_error("M004: 3D keystone element error: size either null or too large");
    r[0] = 0.0, r[1] = 0.0, r[2] = 1.0, r[3] = 1.0;
  }
  set_box(static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]), static_cast<float>(r[3]));
  transX = static_cast<float>((r[0] + r[2]) / 2.0);
  transY = static_cast<float>((r[1] + r[3]) / 2.0);
  initial_centre = {{transX, transY}};
  const auto hw = static_cast<float>((r[2] - r[0]) / 2.0), hh = static_cast<float>((r[3] - r[1]) / 2.0);
  base.texture_rect = {{0.0f, 0.0f, 1.0f, 1.0f}};
  // Relative to the centre kept in transX and transY, so the rectangle is symmetric around zero.
  base.position_rect = {{-hw, -hh, hw, hh}};
  create_pivots(true);
  set_render_size(render[0], render[1], render[2], render[3]);
  reset_view();
}

void zvr_keystone2element_3D::reset_view() {
  eye = glm::vec3(10.0f, 10.0f, 10.0f);
  look = glm::vec3(0.0f, 1.0f, 0.0f);
  up = glm::vec3(0.0f, 1.0f, 0.0f);
  // Or-ed in, so passes already requested are kept.
  render_request |= pass_view;
}

void zvr_keystone2element_3D::bind_output_texture() { glBindTexture(GL_TEXTURE_2D, output_texture.get()); }

void zvr_keystone2element_3D::bind_editor_texture() {
  // Relies on the mode values being consecutive, 6000 to 6002; the 2D warp at 5999 falls outside
  // and gets the output texture.
  const bool view = element_mode >= mode_calibration && element_mode <= mode_facets;
  glBindTexture(GL_TEXTURE_2D, view ? view_texture.get() : output_texture.get());
}

void zvr_keystone2element_3D::draw_output() {
  {
    // The output texture holds premultiplied colour (see the output pass).
    GLint src_rgb = GL_SRC_ALPHA, dst_rgb = GL_ONE_MINUS_SRC_ALPHA, src_alpha = GL_SRC_ALPHA, dst_alpha = GL_ONE_MINUS_SRC_ALPHA;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src_rgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst_rgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &src_alpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dst_alpha);
    // Half-transparent red is stored as 0.5, and GL_SRC_ALPHA would scale it again to 0.25. The
    // four factors read above are put back afterwards, separately for colour and alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    zvr_keystone2element::draw_output();
    glBlendFuncSeparate(static_cast<GLenum>(src_rgb), static_cast<GLenum>(dst_rgb), static_cast<GLenum>(src_alpha),
                        static_cast<GLenum>(dst_alpha));
  }
  draw_overlay();
}

void zvr_keystone2element_3D::draw() {
  if (element_mode == mode_2d_warp) {
    // The output texture through the base's warp, with its grid, pivots, handle and "x".
    zvr_keystone2element::draw();
  } else {
    const t_rect4f box_rect{box.x1, box.y1, box.x2, box.y2};
    draw_textured_rect({0.0f, 0.0f, 1.0f, 1.0f}, box_rect, 0, false, {0.25f, 0.25f, 0.25f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f});
    matrix_push();
    // Lifts the view off the grey backing, so that the two rectangles do not share a depth.
    matrix_translate(0.0f, 0.0f, 0.01f);
    if (element_mode >= mode_calibration && element_mode <= mode_facets && view_texture) {
      draw_textured_rect({0.0f, 0.0f, 1.0f, 1.0f}, box_rect, view_texture.get(), false, {1.0f, 1.0f, 1.0f, 1.0f},
                         {0.0f, 0.0f, 0.0f, 0.0f});
      draw_overlay();
    }
    matrix_pop();
    draw_pivots();
  }
  // The view's own box last: the pointer's events carry its screen
  // rectangle (the crosshair and the picking passes are placed in it).
  const t_color4f colour = gl_current_color();
  gl_set_color(transparent_reference);
  zvr_widget::draw();  // pick entry and screen rectangle only: the view is drawn
  gl_set_color(colour);
}

void zvr_keystone2element_3D::draw_overlay() {
  // no_vertex is negative, so it ends here too.
  if (element_mode != mode_calibration || positioning_vertex < 0) return;
  const bool depth = gl_set_enabled(GL_DEPTH_TEST, false);
  const bool texturing = gl_texture_2d_off();
  gl_set_color(1.0f, 1.0f, 0.0f, 1.0f);
  const auto x = static_cast<float>(crosshair_position[0]), y = static_cast<float>(crosshair_position[1]);
  // In the element's unit square: the output draw sits in the element's box.
  const float x1 = box.x1, y1 = box.y1, w = box.x2 - box.x1, h = box.y2 - box.y1;
  glBegin(GL_LINES);
  glVertex2f(x1, y1 + y * h);
  glVertex2f(x1 + w, y1 + y * h);
  // A crosshair at x 0.25 in a box from 0.5 to 1 is drawn at 0.5 + 0.25 * 0.5 = 0.625.
  glVertex2f(x1 + x * w, y1);
  glVertex2f(x1 + x * w, y1 + h);
  glEnd();
  gl_set_enabled(GL_TEXTURE_2D, texturing);
  gl_set_enabled(GL_DEPTH_TEST, depth);
}

// The mesh file, the content projector and the projector camera are not copied here.
std::shared_ptr<void> zvr_keystone2element_3D::create_undo_snapshot() {
  auto s = std::make_shared<t_keystone_3d_undoable>();
  s->eye = eye;
  s->look = look;
  s->up = up;
  s->selected_vertices = mapped_object.get_selected_vertices(true);
  s->facet_content = facet_content;
  s->facet_assignments = facet_assignments;
  s->base = zvr_keystone2element::create_undo_snapshot();
  return s;
}

void zvr_keystone2element_3D::restore_undo_snapshot(std::shared_ptr<void> snapshot) {
  // A void pointer carries no type to check, so the snapshot must come from this class's
  // create_undo_snapshot; null is ignored.
  auto s = std::static_pointer_cast<t_keystone_3d_undoable>(snapshot);
  if (!s) return;
  eye = s->eye;
  look = s->look;
  up = s->up;
  facet_content = s->facet_content;
  facet_assignments = s->facet_assignments;
  if (s->base) zvr_keystone2element::restore_undo_snapshot(s->base);
  mapped_object.set_selected_vertices(s->selected_vertices);
  // Must follow the restored assignments, since the lookup texture is built from them; the view
  // pass is requested last to show the result.
  rebuild_facet_lookup();
  render_request |= pass_view;
}
