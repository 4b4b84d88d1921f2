#pragma once
#include <array>
#include <optional>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <wx/event.h>

#include "gl/framebuffer_object.h"
#include "core/gl_names.h"
#include "keystone/keystone_element.h"
#include "mapping3d/object_with_handle.h"
#include "mapping3d/projector_camera.h"
#include "mapping3d/texture_projector_planar.h"
#include "widgets/instance_counted.h"
#include "widgets/mutual_exclusive_eventreceiver.h"

class wxMenu;

namespace zvr_keystone3d_detail {
void make_renderbuffer(unsigned int* name);
void free_renderbuffer(unsigned int name);
}  // namespace zvr_keystone3d_detail

// What one content slot shows: 0 the composed output, 1 a track's result,
// 2 a layer's result (indices from 0).
struct t_facet_content {
  int32_t slot_render_track_layer = 0;
  int32_t slot_track_index = 0;
  int32_t slot_layer_index = 0;
};

// Undo snapshot of a 3D element: view camera, vertex selection, slots and
// facets, and the element base's own snapshot.
struct t_keystone_3d_undoable {
  glm::vec3 eye{0.0f}, look{0.0f}, up{0.0f};
  zvr_3D_selectable_object::t_selection selected_vertices;
  std::map<uint32_t, t_facet_content> facet_content;
  std::map<uint32_t, std::set<uint32_t>> facet_assignments;
  std::shared_ptr<void> base;
};

// The keystone element that projects content onto a 3D mesh as the
// calibrated projector sees it: it owns the mesh with its handle, the content
// projector, the projector camera, an editor view camera, the assignment of
// mesh triangles (facets) to content slots and render targets of its render
// size. Every frame it renders the mesh through the projector camera into
// its output texture, which the element base warps into the output. Cannot
// be duplicated. Main thread, GL context current.
class zvr_keystone2element_3D : public wxEvtHandler,
                                public zvr_keystone2element,
                                public zvr_instancecounted<zvr_keystone2element_3D>,
                                public zvr_mutual_exclusive_eventreceiver<wxMouseEvent> {
 public:
  enum t_mode : int32_t { mode_2d_warp = 5999, mode_calibration = 6000, mode_3d = 6001, mode_facets = 6002 };
  enum t_placement : int32_t { placement_mesh_uv = 6009, placement_projector = 6010 };
  enum t_preview : int32_t { preview_white = 6019, preview_black = 6020, preview_output = 6021 };
  enum t_request : uint32_t { pass_pick_object = 1, pass_view = 2, pass_shadow = 4, pass_output = 8, pass_pick_vertex = 16, pass_pick_facet = 32 };
  static constexpr int32_t no_vertex = -33;
  static constexpr uint32_t lookup_edge = 512;
  static constexpr uint32_t lookup_capacity = lookup_edge * lookup_edge * 4;

  zvr_keystone2element_3D();
  ~zvr_keystone2element_3D() override;

  // The creation dialog, then a new element over the chosen monitor's part
  // of the output with the chosen object; null when cancelled.
  static std::shared_ptr<zvr_keystone2element_3D> create_with_dialog();
  // The steps after the dialog: object, projectors, rectangles, render size.
  void set_up(const int monitor_rect[4], const int render_rect[4], const wxString& object_file);

  // ---- element base ----
  void draw() override;
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw_output() override;
  void bind_output_texture() override;
  void bind_editor_texture() override;
  void before_draw_and_render() override;
  void save_xml(TiXmlElement* parent) override;
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  std::shared_ptr<void> create_undo_snapshot() override;
  void restore_undo_snapshot(std::shared_ptr<void> snapshot) override;
  bool can_duplicate() const override { return false; }
  bool has_texture_choice() const override { return false; }
  std::shared_ptr<zvr_keystone2element> duplicate() override;
  void on_remove() override;

  int32_t receive(wxMouseEvent& event) override { return on_mouse_event(event); }

  // ---- rendering (keystone_element_3d_render.cpp) ----
  void set_render_size(int x, int y, int width, int height);
  void render_pass(uint32_t pass);
  // Rebuilds the facet lookup texture from the assignments.
  void rebuild_facet_lookup();
  // The facet lookup bytes as uploaded (facet i's slot at byte i).
  // With the last element: the shared programs go.
  static void release_shared_programs();
  static std::vector<uint8_t> facet_lookup_bytes(const std::map<uint32_t, std::set<uint32_t>>& assignments);

  // ---- interaction (keystone_element_3d_menu.cpp) ----
  int32_t on_mouse_event(wxMouseEvent& event);
  void show_context_menu(bool vertex_context);
  // Builds the menu show_context_menu shows.
  std::unique_ptr<wxMenu> build_context_menu(bool vertex_context);
  void on_menu_command(wxCommandEvent& event);
  void run_menu_command(int id);
  void assign_picked_facet();
  // Marks the vertex being positioned at the crosshair; an id beyond the
  // mesh's vertex list is refused (M033) and the positioning ends.
  bool position_current_vertex();
  void reset_view();
  // Content slot entry, made (kind 0) when missing.
  t_facet_content& slot(uint32_t n) { return facet_content[n]; }
  wxString describe_slot_content(uint32_t n);
  void go_active_element();

  uint32_t output_texture_name() const { return output_texture.get(); }
  uint32_t view_texture_name() const { return view_texture.get(); }
  const std::array<int, 4>& viewport() const { return render_viewport; }

  std::array<double, 2> initial_centre{{0.0, 0.0}};
  uint32_t render_request = 0;
  int32_t keystone3D_element_preview_texture = preview_white;
  bool show_texture_projection_shape = true;
  bool show_projector_with_target = true;
  int32_t current_projector_mode = placement_mesh_uv;
  int32_t element_mode = mode_3d;
  std::array<int, 4> monitor_rect{{0, 0, 0, 0}};
  zvr_filebased_3D_object_with_handle mapped_object;
  zvr_widget3D_texture_projector_shape_planar content_projector;
  zvr_widget3D_camera projector_camera;
  std::array<double, 2> crosshair_position{{0.0, 0.0}};
  int32_t positioning_vertex = no_vertex;
  int32_t output_modelviewprojectionmatrix = 0;
  glm::mat4 calib_proj{1.0f};
  glm::mat4 calib_view{1.0f};
  uint32_t facet_assignment_slot_count = 4;
  uint32_t active_assignment_slot = 1;
  std::map<uint32_t, t_facet_content> facet_content;
  std::map<uint32_t, std::set<uint32_t>> facet_assignments;
  glm::vec3 eye{0.0f}, look{0.0f}, up{0.0f};
  std::array<double, 2> drag_origin{{0.0, 0.0}};
  glm::mat4 projection_matrix{1.0f};
  glm::mat4 view_matrix{1.0f};

 private:
  void menu_event(wxCommandEvent& event) { on_menu_command(event); }
  void compute_light_matrices(glm::mat4& projection, glm::mat4& view) const;
  float view_aspect() const;
  void draw_floor_grid(float eye_height);
  void draw_overlay();
  // The pick results of the kinds the current mode does not run, cleared.
  void forget_picks_of_other_modes();
  // The object under the pointer picked now, at the event's own position:
  // the motion's pick waits for the next frame, a press must not. A left
  // press hands itself to a group that comes to the front by it.
  void pick_object_now(bool left_press);
  // The picked object let go (its group gives the mouse back).
  void drop_object_pick();
  // Left while a button was held: the object keeps the drag until its release.
  bool drop_pick_at_release_ = false;
  // The facets under the way from the facet drag's last event to this one,
  // picked now at the event's own position, go into the active slot: a
  // drag paints every facet it crosses, however far apart its events come.
  void paint_facets_on_way();
  // The facet pick pass's reading of the way (fbo bound): its facets into facets_on_way_.
  void read_facets_on_way(int x, int y);
  // The render pixel of the facet drag's last event; none outside a drag.
  std::optional<std::array<int, 2>> facet_way_from_;
  std::set<uint32_t> facets_on_way_;
  // Each track or layer slot's picture at the render size, for the output pass.
  void render_slot_previews();
  void draw_pass_output();
  void draw_pass_pick_object();
  void draw_pass_pick(int32_t kind);
  void draw_pass_calibration();
  void draw_pass_facets();
  void draw_pass_3d();
  void draw_pass_shadow();
  uint32_t preview_texture();
  uint32_t slot_texture(uint32_t n);
  void pick_pixel(int& x, int& y) const;

  std::array<int, 4> render_viewport{{0, 0, 0, 0}};
  // The preview texture the 3D view was last drawn with: a raster still
  // being read draws as the cache's default one until it comes.
  uint32_t view_preview_drawn = 0;
  zvr_gl_name<zvr_keystone3d_detail::make_renderbuffer, zvr_keystone3d_detail::free_renderbuffer> depth_renderbuffer;
  FramebufferObject fbo_main;
  FramebufferObject fbo_shadow;
  zvr_gl_texture view_texture{nullptr};
  zvr_gl_texture pick_texture{nullptr};
  zvr_gl_texture output_texture{nullptr};
  zvr_gl_texture shadow_depth_texture{nullptr};
  zvr_gl_texture facet_lookup_texture{nullptr};
};
