// Working with a 3D element: view navigation, the context menu and its
// modes, vertex positioning and calibration, painting facets into slots.
#include "mapping3d/keystone_element_3d.h"

#include <wx/menu.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "core/canvas_mouse.h"
#include "core/context_menu.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "mapping3d/filebased_object.h"
#include "mapping3d/mapping3d_links.h"
#include "mapping3d/projector_calibration.h"
#include "mapping3d/selectable_group.h"
#include "widgets/widget_registry.h"

namespace {

// Turns pointer events and menu choices on a 3D element into changes of its mode, camera,
// calibration vertices and facet slots. on_mouse takes the element's own events, while
// on_mouse_event moves the orbit camera once the element has registered as mouse receiver. Hover
// and camera moves just set bits in render_request for the next frame; presses and facet strokes
// render a pick pass at once, because they need its answer straight away. Pick results are shared
// through zvr_3D_selectable_object, so what another mode left there has to be cleared.
enum t_menu : int {
  menu_reset_view = 6099,
  menu_reset_warp = 6100,
  menu_delete = 6101,
  menu_deselect_vertex = 6102,
  menu_position_vertex = 6103,
  menu_clear_vertices = 6104,
  menu_calibrate = 6105,
  menu_clear_assignment = 6106,
  // The three kind ids follow the order of slot_render_track_layer, since the handler stores the
  // id minus this value: 6109 - 6107 = 2 selects a layer.
  menu_kind_output = 6107,
  menu_kind_track = 6108,
  menu_kind_layer = 6109,
  menu_track_selection = 6110,
  menu_layer_selection = 6111,
  menu_show_content_projector = 6012,
  menu_show_video_projector = 6011,
  // First id of a run with one id per slot, so slot 2 is 6201; a run has to end before the next
  // base, 100 further on.
  menu_slot = 6199,
  menu_track = 6299,
  menu_layer = 6399,
};

wxString tr(const char* text) { return wxGetTranslation(text); }

using selectable = zvr_3D_selectable_object;

}  // namespace

// Installs this element's reset_view as the shared view reset. The callback holds a bare this;
// on_mouse replaces it with null at kind 3, when the pointer goes off the element.
void zvr_keystone2element_3D::go_active_element() {
  auto& install = mapping3d_links().set_view_reset;
  if (install) install([this] { reset_view(); });
}

// Indices are stored from 0 and shown from 1, so kind 2 with track 0 and layer 4 reads as Track 1
// Layer 5. A kind other than 1 or 2 reads as the render output.
wxString zvr_keystone2element_3D::describe_slot_content(uint32_t n) {
  const t_facet_content& c = slot(n);
  if (c.slot_render_track_layer == 1) return " (" + tr("Track ") + wxString::Format("%d", c.slot_track_index + 1) + ")";
  if (c.slot_render_track_layer == 2)
    return " (" + tr("Track ") + wxString::Format("%d", c.slot_track_index + 1) + tr(" Layer ") +
           wxString::Format("%d", c.slot_layer_index + 1) + ")";
  return " (" + tr("Render Output") + ")";
}

// Dispatches on the event's kind, and within it on element_mode. The pass bits set here are served
// by before_draw_and_render.
void zvr_keystone2element_3D::on_mouse(const t_widget_mouse_event& event) {
  // What lies under a press is what it acts on, whether or not a frame has
  // picked there since the pointer came.
  if (event.kind == 0 || event.kind == 2 || event.kind == 6) pick_object_now(event.kind == 0 && event.button == 0);
  switch (event.kind) {
    case 2:
      if (element_mode == mode_2d_warp) base.bshowconstruction = !base.bshowconstruction;
      [[fallthrough]];
    case 0:
      select();
      show_control_page();
      if (element_mode == mode_facets) {
        int x = 0, y = 0;
        pick_pixel(x, y);
        // Start of the painted way. Without it the first move would begin at its own pixel and
        // miss the facets between there and the press.
        facet_way_from_ = std::array<int, 2>{{x, y}};
      }
      break;
    case -2: {
      go_active_element();
      forget_picks_of_other_modes();
      // The final warp is worked by the pivots: the view's camera takes no mouse there.
      if (element_mode != mode_2d_warp && !selectable::is_facet_picked() && !selectable::is_object_picked() && !selectable::is_vertex_picked())
        mutual_receiver_register_for_receiving();
      const float w = event.rect_x2 - event.rect_x1, h = event.rect_y2 - event.rect_y1;
      if (element_mode == mode_calibration) {
        // An empty rectangle would divide by zero, so the crosshair then stays put. In a rectangle
        // from x 100 to 500, an event at x 200 gives 0.25.
        if (w > 0.0f && h > 0.0f)
          crosshair_position = {{(event.x - event.rect_x1) / w, (event.y - event.rect_y1) / h}};
        render_request |= pass_pick_vertex;
      } else if (element_mode == mode_3d) {
        render_request |= pass_pick_object;
      } else if (element_mode == mode_facets) {
        render_request |= pass_pick_facet;
      }
      break;
    }
    case -1:
      paint_facets_on_way();
      break;
    case 1:
      if (drop_pick_at_release_) drop_object_pick();
      if (element_mode == mode_calibration) {
        // A vertex waiting to be positioned takes the crosshair's place; with none waiting, the
        // same event toggles the hovered vertex.
        if (positioning_vertex >= 0) position_current_vertex();
        else mapped_object.toggle_hovered_vertex();
        render_request |= pass_view;
      }
      // The last stretch is painted before its start is cleared, and both come before the undo
      // checkpoint so that it holds the whole stroke.
      paint_facets_on_way();
      facet_way_from_.reset();
      store_undo_checkpoint(respect_lock);
      break;
    case 10:
      store_undo_checkpoint(respect_lock);
      break;
    case 3:
      if (auto& install = mapping3d_links().set_view_reset) install(nullptr);
      mutual_receiver_unregister();
      // Off the element nothing of its scene lies under the pointer. A drag
      // begun on an object (the element holds the press) keeps it to its release.
      if (g_widgetregistry && g_widgetregistry->active_widget.get() == this) drop_pick_at_release_ = true;
      else drop_object_pick();
      break;
    case 7:
      if (drop_pick_at_release_) {
        drop_object_pick();
        break;
      }
      if (selectable::is_object_picked()) break;
      // In calibration mode a vertex waiting to be positioned is given up first; the vertex menu
      // opens only when none is waiting.
      if (element_mode != mode_calibration) show_context_menu(false);
      else if (positioning_vertex < 0) show_context_menu(true);
      else positioning_vertex = no_vertex;
      break;
    default:
      break;
  }
}

// Runs ahead of the receiver registration in on_mouse, which reads these same results. A held
// object is told that it lost the pointer before its result is cleared.
void zvr_keystone2element_3D::forget_picks_of_other_modes() {
  // Each mode runs one kind of pick; a result of another kind was left by
  // another mode or an element gone, and would read as hovered for good.
  if (element_mode != mode_3d && selectable::is_object_picked()) {
    if (selectable* held = selectable::find(selectable::pick_result(selectable::pick_object))) held->on_pick_leave();
    selectable::set_pick_result(selectable::pick_object, 0);
  }
  if (element_mode != mode_facets) selectable::set_pick_result(selectable::pick_facet, 0);
  if (element_mode != mode_calibration) selectable::set_pick_result(selectable::pick_vertex, 0);
}

// Renders the object pick right away instead of at the next frame. Outside mode_3d, or with no
// render size, the stored pick stays as it was.
void zvr_keystone2element_3D::pick_object_now(bool left_press) {
  drop_pick_at_release_ = false;
  if (element_mode != mode_3d || render_viewport[2] <= 0 || render_viewport[3] <= 0) return;
  // Taken before the pass, which overwrites the stored result. An object that was picked already
  // must not get the same press twice.
  const uint32_t before = selectable::pick_result(selectable::pick_object);
  render_pass(pass_pick_object);
  const uint32_t now = selectable::pick_result(selectable::pick_object);
  if (now == before || now == 0 || !left_press) return;
  // The group came to the front after the press went by the mouse
  // receivers: it gets the press it missed, where it happened.
  selectable* hit = selectable::find(now);
  zvr_3D_selectable_group* group = dynamic_cast<zvr_3D_selectable_group*>(hit);
  if (!group)
    if (auto* member = dynamic_cast<zvr_3D_selectable_group_member*>(hit)) group = member->group();
  if (!group) return;
  const wxPoint at = canvas_mouse_position();
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.SetPosition(at);
  press.m_leftDown = true;
  group->receive(press);
}

// Clears the stored result before telling the object, so on_pick_leave already finds no pick. An
// id that find no longer knows is skipped.
void zvr_keystone2element_3D::drop_object_pick() {
  drop_pick_at_release_ = false;
  const uint32_t held = selectable::pick_result(selectable::pick_object);
  selectable::set_pick_result(selectable::pick_object, 0);
  if (selectable* object = selectable::find(held)) object->on_pick_leave();
}

// Pairs the chosen mesh vertex with the crosshair's place and returns whether it did.
// positioning_vertex is cleared first, so a failed try ends the positioning too.
bool zvr_keystone2element_3D::position_current_vertex() {
  const int32_t id = positioning_vertex;
  positioning_vertex = no_vertex;
  zvr_filebased_3D_selectable_group_member* mesh = mapped_object.mesh();
  if (!mesh || id < 0) return false;
  if (mesh->vertex_list().empty()) mesh->build_vertex_list();
  const auto& list = mesh->vertex_list();
  // A vertex the mesh does not have would enter the calibration as (0, 0, 0).
  if (static_cast<std::size_t>(id) >= list.size()) {
    log_error(wxString::Format("M033: Vertex %d is not one of the object's %zu vertices", id, list.size()));
    return false;
  }
  const zvr_vertex3D& v = list[static_cast<std::size_t>(id)];
  mesh->position_vertex(static_cast<uint32_t>(id), crosshair_position[0], crosshair_position[1], v.x, v.y, v.z);
  return true;
}

// Works the orbit camera, in which eye circles look. In warp mode it unregisters the element and
// returns 1 with the camera untouched.
int32_t zvr_keystone2element_3D::on_mouse_event(wxMouseEvent& event) {
  if (element_mode == mode_2d_warp) {
    mutual_receiver_unregister();
    return 1;
  }
  // Clamps the pointer to the canvas and turns y to grow upwards: on a canvas 1080 high, a pointer
  // at y 200 gives 880.
  const auto mouse = [] {
    const wxPoint p = canvas_mouse_position();
    const double x = std::clamp<double>(p.x, 0.0, canvas_width.load());
    const double y = canvas_height.load() - std::clamp<double>(p.y, 0.0, canvas_height.load());
    return std::array<double, 2>{{x, y}};
  };
  if (event.GetWheelRotation() != 0) {
    // The distance is limited to 0.5 to 25 before the step, so a step can end a little outside, at
    // 26.25 at most. From 10 the eye goes to 9.5 or 10.5.
    const float d = std::clamp(glm::length(eye - look), 0.5f, 25.0f) * (event.GetWheelRotation() > 0 ? 0.95f : 1.05f);
    const glm::vec3 dir = eye - look;
    eye = look + (glm::length(dir) > 0.0f ? glm::normalize(dir) : glm::vec3(0, 0, 1)) * d;
    render_request |= pass_view;
  }
  if (event.LeftDown()) drag_origin = mouse();
  // drag_origin stays at the press, so every drag event adds a step in proportion to the whole
  // offset. The farther the pointer is from the press, the faster the view moves.
  if (event.Dragging()) {
    const auto p = mouse();
    const glm::vec3 dir = eye - look;
    const float distance = glm::length(dir);
    const glm::vec3 unit = distance > 0.0f ? dir / distance : glm::vec3(0, 0, 1);
    if (canvas_key_held(WXK_SHIFT)) {
      // With the pointer 100 pixels above the press the factor is 0.9, which brings the eye
      // closer.
      const float d = std::clamp(distance, 0.5f, 25.0f) * static_cast<float>(1.0 + 0.001 * (drag_origin[1] - p[1]));
      eye = look + unit * d;
    } else if (canvas_key_held(WXK_ALT)) {
      const glm::vec3 side = glm::cross(-unit, up);
      const glm::vec3 shift = -side * static_cast<float>(0.001 * (p[0] - drag_origin[0])) -
                              glm::vec3(0, 1, 0) * static_cast<float>(0.001 * (p[1] - drag_origin[1]));
      // Moving eye and look together keeps the viewing direction and the distance.
      eye += shift;
      look += shift;
    } else {
      // Both angles are in degrees per event: 100 pixels to the right of the press give a yaw of
      // -1.
      const float yaw = static_cast<float>(0.01 * (drag_origin[0] - p[0]));
      const float pitch = static_cast<float>(0.01 * (p[1] - drag_origin[1]));
      glm::vec3 side = glm::cross(-unit, up);
      // Looking straight along up leaves no side vector to normalize, so x serves as the pitch
      // axis.
      side = glm::length(side) > 0.0f ? glm::normalize(side) : glm::vec3(1, 0, 0);
      glm::mat4 turn = glm::rotate(glm::mat4(1.0f), glm::radians(yaw), glm::vec3(0, 1, 0));
      // The product applies pitch first and yaw after it. The direction is then turned with a w of
      // 0 and scaled by the old distance, so the orbit's radius does not change.
      turn = glm::rotate(turn, glm::radians(pitch), side);
      eye = look + glm::vec3(turn * glm::vec4(unit, 0.0f)) * distance;
    }
  }
  if (event.Moving() || event.Dragging()) render_request |= pass_view;
  return 0;
}

// Builds the menu for the present mode, or the vertex menu if vertex_context is set. Neighbouring
// radio items form one group in wxMenu, so the separators keep modes and placement from unchecking
// each other. A submenu made with new belongs to the menu it is appended to.
std::unique_ptr<wxMenu> zvr_keystone2element_3D::build_context_menu(bool vertex_context) {
  auto menu = std::make_unique<wxMenu>();
  const struct { int id; const char* label; const char* help; } modes[] = {
      {mode_2d_warp, "2D Final Warp Mode", "Warp calibrated result"},
      {mode_calibration, "3D Calibration Mode", "Select and position vertices"},
      {mode_3d, "3D Mode", "3D Mode for mapping setup"},
      {mode_facets, "3D Facet Assignment Mode", "Assign facets to visuals and layers"}};
  // The mode values double as item ids, so run_menu_command can store the chosen id as it is.
  // Placement and preview items work the same way.
  for (const auto& m : modes) menu->AppendRadioItem(m.id, tr(m.label), tr(m.help))->Check(element_mode == m.id);
  menu->AppendSeparator();
  if (!vertex_context) {
    if (element_mode == mode_2d_warp) {
      menu->Append(menu_reset_warp, tr("Reset 2D Warp"));
      menu->AppendSeparator();
    } else if (element_mode == mode_3d) {
      menu->AppendRadioItem(placement_mesh_uv, tr("Use UV from .obj "), tr("Use embedded UV values for content placement"))
          ->Check(current_projector_mode == placement_mesh_uv);
      menu->AppendRadioItem(placement_projector, tr("Use UV from Texture Mapping Object"),
                            tr("Use texture mapping object for content placement"))
          ->Check(current_projector_mode == placement_projector);
      menu->AppendSeparator();
      if (current_projector_mode == placement_projector) {
        const wxString label = tr("Show ") + tr("Content Projector");
        menu->AppendCheckItem(menu_show_content_projector, label, label)->Check(show_texture_projection_shape);
      }
      const wxString label = tr("Show ") + tr("Video Projector");
      menu->AppendCheckItem(menu_show_video_projector, label, label)->Check(show_projector_with_target);
      auto* preview = new wxMenu;
      preview->AppendRadioItem(preview_white, tr("White Raster"), tr("White Raster as preview texture"))
          ->Check(keystone3D_element_preview_texture == preview_white);
      preview->AppendRadioItem(preview_black, tr("Black Raster"), tr("Black Raster as preview texture"))
          ->Check(keystone3D_element_preview_texture == preview_black);
      preview->AppendRadioItem(preview_output, tr("Render Output"), tr("Main output as preview texture"))
          ->Check(keystone3D_element_preview_texture == preview_output);
      menu->AppendSubMenu(preview, tr("Preview Source"));
      menu->AppendSeparator();
    } else if (element_mode == mode_facets) {
      auto* slots = new wxMenu;
      for (uint32_t n = 0; n < facet_assignment_slot_count; ++n)
        slots->AppendRadioItem(menu_slot + static_cast<int>(n), tr("Slot ") + wxString::Format("%u", n) + describe_slot_content(n))
            ->Check(active_assignment_slot == n);
      menu->AppendSubMenu(slots, tr("Active Assignment Slot") + wxString::Format(" (%u)", active_assignment_slot));
      const t_facet_content c = slot(active_assignment_slot);
      auto* content = new wxMenu;
      content->AppendRadioItem(menu_kind_output, tr("Render Output"), tr("Use the main output"))->Check(c.slot_render_track_layer == 0);
      content->AppendRadioItem(menu_kind_track, tr("Track Output"), tr("Use the result of a track"))->Check(c.slot_render_track_layer == 1);
      content->AppendRadioItem(menu_kind_layer, tr("Layer Output"), tr("Use the result of a layer"))->Check(c.slot_render_track_layer == 2);
      auto* tracks = new wxMenu;
      // The counts of 4 tracks and 16 layers return in the range tests of run_menu_command; an
      // item added here alone would set nothing.
      for (int t = 0; t < 4; ++t)
        tracks->AppendRadioItem(menu_track + t, tr("Track") + wxString::Format(" %d", t + 1), tr("Track Number"))
            ->Check(c.slot_track_index == t);
      auto* layers = new wxMenu;
      for (int l = 0; l < 16; ++l)
        layers->AppendRadioItem(menu_layer + l, tr("Layer") + wxString::Format(" %d", l + 1), tr("Layer Number"))
            ->Check(c.slot_layer_index == l);
      content->Append(menu_track_selection, tr("Track Selection"), tracks)->Enable(c.slot_render_track_layer != 0);
      content->Append(menu_layer_selection, tr("Layer Selection"), layers)->Enable(c.slot_render_track_layer == 2);
      menu->AppendSubMenu(content, tr("Active Slot Content") + describe_slot_content(active_assignment_slot));
      menu->AppendSeparator();
      menu->Append(menu_clear_assignment, tr("Clear assignment"), tr("Clear all facet assignments"));
      menu->AppendSeparator();
    }
  } else {
    if (selectable::is_vertex_picked()) {
      menu->Append(menu_position_vertex, tr("Position Vertex"), tr("Position this vertex in output"));
      menu->Append(menu_deselect_vertex, tr("Deselect Vertex"), tr("Deselect Vertex"));
    }
    menu->Append(menu_clear_vertices, tr("Clear Vertex Selection"), tr("Deselect all vertices"));
    menu->AppendSeparator();
    menu->Append(menu_calibrate, tr("Calibrate"), tr("Calibrate from selected and positioned vertices"));
    menu->AppendSeparator();
    menu->AppendSeparator();
  }
  menu->Append(menu_reset_view, tr("Reset View"), tr("Reset View to default positions"));
  menu->Append(menu_delete, tr("Delete Element"), tr("Delete keystone element"));
  return menu;
}

void zvr_keystone2element_3D::show_context_menu(bool vertex_context) {
  const std::unique_ptr<wxMenu> menu = build_context_menu(vertex_context);
  popup_context_menu(this, menu.get());
}

void zvr_keystone2element_3D::on_menu_command(wxCommandEvent& event) { run_menu_command(event.GetId()); }

// Runs the plain actions in the switch, then turns ids that carry a value back into their setting
// by range. All the range tests see the same id, so the ranges must not overlap.
void zvr_keystone2element_3D::run_menu_command(int id) {
  switch (id) {
    case menu_show_video_projector: show_projector_with_target = !show_projector_with_target; break;
    case menu_show_content_projector: show_texture_projection_shape = !show_texture_projection_shape; break;
    case menu_reset_view: reset_view(); break;
    case menu_reset_warp:
      create_pivots(true);
      transX = static_cast<float>(initial_centre[0]);
      transY = static_cast<float>(initial_centre[1]);
      store_undo_checkpoint(ignore_lock);
      break;
    case menu_delete:
      // After the menu has let go of this element as its handler.
      CallAfter([this] {
        if (auto& remove = mapping3d_links().remove_keystone_element) remove(this);
      });
      return;
    case menu_deselect_vertex: mapped_object.toggle_hovered_vertex(); break;
    case menu_clear_vertices: mapped_object.clear_selected_vertices(); break;
    case menu_position_vertex:
      // The pick is copied because it changes as the pointer moves off to the place where the
      // vertex shall go.
      positioning_vertex = selectable::is_vertex_picked() ? static_cast<int32_t>(selectable::picked_vertex()) : no_vertex;
      break;
    case menu_calibrate:
      calibrate_2D3D_openCV(mapped_object.get_selected_vertices(false), projector_camera, render_viewport.data());
      break;
    case menu_clear_assignment: facet_assignments.clear(); break;
    default: break;
  }
  if (id == placement_mesh_uv || id == placement_projector) current_projector_mode = id;
  if (id >= preview_white && id <= preview_output) keystone3D_element_preview_texture = id;
  if (id >= mode_2d_warp && id <= mode_facets) element_mode = id;
  if (id == mode_2d_warp) {
    // The pivots take the mouse now: no part of the scene may keep it.
    mapped_object.release_mouse();
    content_projector.release_mouse();
    projector_camera.release_mouse();
    mutual_receiver_unregister();
  }
  if (id >= menu_slot && id < menu_slot + static_cast<int>(facet_assignment_slot_count))
    active_assignment_slot = static_cast<uint32_t>(id - menu_slot);
  if (id >= menu_kind_output && id <= menu_kind_layer) slot(active_assignment_slot).slot_render_track_layer = id - menu_kind_output;
  if (id >= menu_track && id < menu_track + 4) slot(active_assignment_slot).slot_track_index = id - menu_track;
  if (id >= menu_layer && id < menu_layer + 16) slot(active_assignment_slot).slot_layer_index = id - menu_layer;
  // Has to follow the clear in the switch, as the lookup is built from facet_assignments. All
  // facets then read as slot 0.
  if (id == menu_clear_assignment) rebuild_facet_lookup();
  render_request |= pass_view;
}

// Puts the facets between the last way point and the pointer into the active slot, so a fast
// stroke leaves no gaps. The pick pass fills facets_on_way_ through read_facets_on_way, which runs
// only if facet_way_from_ is set beforehand.
void zvr_keystone2element_3D::paint_facets_on_way() {
  if (element_mode != mode_facets || render_viewport[2] <= 0 || render_viewport[3] <= 0) {
    assign_picked_facet();
    return;
  }
  int x = 0, y = 0;
  pick_pixel(x, y);
  if (!facet_way_from_) facet_way_from_ = std::array<int, 2>{{x, y}};
  facets_on_way_.clear();
  render_pass(pass_pick_facet);
  // The next stretch starts where this one ended, even if no facet was hit.
  facet_way_from_ = std::array<int, 2>{{x, y}};
  if (facets_on_way_.empty()) return;
  for (const uint32_t f : facets_on_way_) {
    // Erasing from all slots first keeps a facet in one slot at most.
    for (auto& [n, ids] : facet_assignments) ids.erase(f);
    facet_assignments[active_assignment_slot].insert(f);
  }
  facets_on_way_.clear();
  rebuild_facet_lookup();
  render_request |= pass_pick_facet;
}

// Assigns the one facet in the stored pick result, with no pass of its own; it does nothing
// outside facet mode or with no facet picked.
void zvr_keystone2element_3D::assign_picked_facet() {
  if (element_mode != mode_facets || !selectable::is_facet_picked()) return;
  const auto f = static_cast<uint32_t>(selectable::picked_facet());
  for (auto& [n, ids] : facet_assignments) ids.erase(f);
  facet_assignments[active_assignment_slot].insert(f);
  rebuild_facet_lookup();
  render_request |= pass_pick_facet;
}
