#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "controls/selectable_pivot.h"
#include "core/gl_names.h"
#include "core/weak_pointer.h"
#include "keystone/foreach_vector.h"
#include "keystone/keystone_pivot.h"
#include "keystone/softedge_ramp.h"
#include "widgets/ioreceiver_widget.h"

class TiXmlElement;
class zvr_choice2;
class zvr_deletebutton;
class zvr_splinecontrol;

// Element kinds; their names address elements ("element", "bitmask", ...).
enum t_keystone2element_type : int32_t {
  keystone_warp = 0,
  keystone_warp_overlap_right = 1,  // last column's u reaches overlap beyond u2
  keystone_warp_overlap_left = 2,   // first column's u reaches overlap below u1
  keystone_warp_overlap_both = 3,
  keystone_bitmask = 4,
  keystone_softedge_rising = 5,
  keystone_softedge_falling = 6,
  keystone_grabber_base = 7,
  keystone_grabber_dmx = 8,
  keystone_grabber_ip = 9,
  keystone_grabber_artnet = 10,
};

// What a file or a control may hand an element, and what a grid needs:
// at least 2 pivots per side (the grid divides by n - 1) and at most 8 (the
// 64 control points of the editor's evaluator maps).
inline constexpr int32_t keystone_min_pivots = 2;
inline constexpr int32_t keystone_max_pivots = 8;
inline constexpr int32_t keystone_max_precision = 128;
inline constexpr int32_t keystone_max_scale = 100000;  // percent

// The element's geometry: exactly what an undo snapshot copies.
struct t_zvr_keystone2element_base {
  std::array<float, 4> position_rect{{0.0f, 0.0f, 0.0f, 0.0f}};  // x1, y1, x2, y2 before the translation
  std::array<float, 4> texture_rect{{0.0f, 0.0f, 0.0f, 0.0f}};   // u1, v1, u2, v2
  int32_t iprecision = 0;  // mesh cells per side
  int32_t inumpivots = 2;  // pivots per side
  int32_t iscale = 100;    // percent
  int32_t applied_scale = 100;
  float overlap = 0.0f;    // share of the texture width the outer columns reach beyond (types 1 to 3)
  float fopacity = 0.2f;   // alpha of the editor picture (types 0 to 4)
  double frotation = 0.0;  // hundredths of a degree
  double applied_rotation = 0.0;
  bool bshowconstruction = false;
  bool deletable = true;
  // inumpivots x inumpivots, column-major: column i, row j at i * n + j.
  foreach_vector<zvr_wptr<zvr_keystone2pivot>> pivots;
};

// Undo snapshot of an element: its geometry, its translation, and owners of
// the pivots it names, which keep a replaced grid alive while the snapshot is.
struct t_zvr_keystone2element_undoable {
  t_zvr_keystone2element_base base;
  double transX = 0.0, transY = 0.0;
  std::vector<std::shared_ptr<zvr_keystone2pivot>> pivot_owners;
};

// A projection-mapping element: a square grid of pivots that warps a source
// picture (the composed output, a track, a layer, a helper picture or a
// softedge ramp) onto the output as a Bézier surface. The element is itself
// a pivot whose translation moves it whole. It owns its present pivots, its
// softedge curves and its GL names; undo snapshots own the pivots they name.
// Whoever lists the element (zvr_keystone_element_list) owns it. Main thread only.
class zvr_keystone2element : public zvr_selectablepivot<zvr_keystone2element> {
 public:
  using rect = std::array<float, 4>;
  // Two pivots per side.
  zvr_keystone2element(const rect& position, const rect& texture, float overlap, int32_t precision, int32_t type);
  zvr_keystone2element(const rect& position, const rect& texture, float overlap, int32_t pivots_per_side,
                       int32_t precision, int32_t type);
  ~zvr_keystone2element() override;

  static wxString get_type_name(int32_t type);

  // ---- widget, pivot and undo operations ----
  int32_t get_type_id() const override { return 32; }
  void save_xml(TiXmlElement* parent) override;
  // Errors are reported (K010 ... K013 for refused values), never thrown.
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  void child_changed(float child_index, float value, float extra, float kind) override;
  std::shared_ptr<void> create_undo_snapshot() override;
  void restore_undo_snapshot(std::shared_ptr<void> snapshot) override;
  // Stores a checkpoint of the element and then of each pivot.
  void store_undo_checkpoints();

  // ---- grid (keystone_pivot_grid.cpp) ----
  // A fresh grid from the rectangles (reset, or no pivots yet), else the old
  // grid resampled onto inumpivots per side. inumpivots outside 2 ... 8 is
  // clamped first (K010).
  void create_pivots(bool reset);
  // Scales the positions by iscale / applied_scale; a scale that is not
  // positive is refused (K012) and nothing moves.
  void apply_scale();
  // Turns the positions by frotation - applied_rotation about the element origin.
  void apply_rotation();

  // ---- rendering (keystone_element_render.cpp); GL context current ----
  virtual void draw_output();
  // The output mesh at the present model-view, textured with what is bound.
  void draw_mesh();
  virtual uint32_t get_source_texture();
  void bind_source_texture();
  virtual void bind_output_texture() { bind_source_texture(); }
  virtual void bind_editor_texture() { bind_source_texture(); }
  // Renders the element's track or layer at the render size.
  virtual void before_draw_and_render();
  // The (track, layer) whose picture the element renders each frame; (0, 0) for none.
  std::pair<int32_t, int32_t> rendered_source() const;
  virtual void build_evaluator_maps(bool use_opacity);
  virtual std::pair<double, double> get_texture_scale() const { return {1.0, 1.0}; }
  bool uses_helper_texture() const { return !helper_texture.IsEmpty() && helper_texture != "Video"; }
  // Every pivot, its translation added, on the evenly spaced grid over the
  // output's unit square; with `texture_too` also picking the same place of
  // its source, untinted.
  bool on_identity_grid(bool texture_too) const;
  // A plain warp of the composed output on its identity grid: what it draws
  // is the composed output, unchanged.
  bool shows_output_unchanged() const;

  // ---- the editor's drawing and input (keystone_element_editor.cpp) ----
  // The picture through the evaluator maps and, with the construction
  // shown, the grid, the outline, the pivots, the handle and "x".
  void draw() override;
  // Hovering names the element; a press selects it and shows its page; a
  // double click toggles the construction; with it shown, a drag moves it.
  void on_mouse(const t_widget_mouse_event& event) override;
  // The editor's page for the element.
  virtual void show_control_page();
  // The editor's "Pivot" page (a pivot of the element was pressed).
  void show_pivot_page();
  // The handle and the delete button, 20 pixels left of and above the element's position.
  virtual void draw_pivots();
  // Softedge elements: the curve that curve_choice selects, at curve_anchor.
  void draw_curve_editor();
  // The Bezier curve over count points taken every stride floats, in iprecision steps.
  void draw_curve(const float* points, int32_t count, int32_t stride);
  virtual void toggle_geometry_display();
  void append_pivots(std::vector<zvr_wptr<zvr_keystone2pivot>>& list) const;
  // The editor takes the element out of its list as one undo step.
  void delete_from_editor();
  // The pointer moved over the element: it is the hovered one, its name label shown.
  void take_hover();
  // The element the mouse last moved over, and the alpha of its name label.
  static zvr_wptr<zvr_keystone2element> hovered_element;
  static double hover_label_alpha;
  std::unique_ptr<zvr_deletebutton> delete_button;  // "x", child code 10000
  // Softedge elements: where the editor shows the curve that curve_choice
  // selects (a standalone handle), and that choice, child code 10004.
  std::unique_ptr<zvr_pivot> curve_anchor;
  wxArrayString curve_names;
  std::unique_ptr<zvr_choice2> curve_choice;

  // ---- kinds ----
  virtual bool can_duplicate() const { return type != keystone_bitmask; }
  virtual bool has_texture_choice() const { return true; }
  // Its area is the rectangle of list pivots 1 and 2, the other two following:
  // the pivot count and a rotation are no edits of it (grabbers, the LED scaler).
  virtual bool keeps_its_corners() const { return false; }
  // Its picture goes through the grid of iprecision steps.
  virtual bool uses_grade() const { return true; }
  // A copy lying exactly on this element; throws M010 (or M011) as std::runtime_error.
  virtual std::shared_ptr<zvr_keystone2element> duplicate();
  virtual void on_remove() {}
  // The element enters (true) or leaves (false) the editor's list, an undo step's included.
  virtual void on_listed(bool listed) { (void)listed; }

  // ---- softedge (keystone_softedge.cpp) ----
  // Types 5 and 6 without curves: the four default curves and the ramp.
  void create_softedge_curves();
  // The ramp from the curves; uploaded at the next bind.
  void update_softedge_texture();
  const t_softedge_texels& softedge_texels() const { return softedge_row; }

  t_zvr_keystone2element_base base;
  // Owners of base.pivots' pivots, in the same order.
  std::vector<std::shared_ptr<zvr_keystone2pivot>> pivot_owners;

  wxString helper_texture = "Video";  // "Video" or empty: the video source; else a helper picture's name
  wxString helper_texture_size;       // its folder under the keystone skin folder, e.g. "1920x1080"
  int32_t video_track_number = 0;     // 1-based; 0 the composed output
  int32_t video_layer_number = 0;     // 1-based; 0 the whole track
  zvr_ioreceiver_widget track_receiver;  // "video_track_number", child code 10002
  zvr_ioreceiver_widget layer_receiver;  // "video_layer_number", child code 10003
  int32_t type;
  wxString element_name;
  // The four softedge curves "Gamma", "Red", "Green", "Blue" (types 5 and 6), child code 10001.
  foreach_vector<zvr_wptr<zvr_splinecontrol>> curves;
  bool mesh_dirty = true;
  int32_t mesh_curve_type = 0;  // Bézier

  // The present mesh, for tests and the bench: (P + 1)^2 vertices of 8 floats.
  const std::vector<float>& mesh_vertices() const { return mesh_vertex_data; }
  const std::vector<uint32_t>& mesh_indices() const { return mesh_index_data; }
  // Rebuilds the CPU mesh from the pivots when dirty (draw_output does it
  // too); throws "Null pointer" for a pivot that is gone.
  void rebuild_mesh_if_dirty();
  // The vertex array and the two buffers (0 until the first draw), for checks.
  std::array<uint32_t, 3> mesh_gl_names() const {
    return {{mesh_vao.get(), mesh_vertex_buffer.get(), mesh_index_buffer.get()}};
  }

 private:
  void construct(const rect& position, const rect& texture, float overlap, int32_t pivots_per_side,
                 int32_t precision, int32_t element_type);
  void upload_mesh();
  void upload_softedge();

  std::vector<std::unique_ptr<zvr_splinecontrol>> curve_owners;
  t_softedge_texels softedge_row{};
  bool softedge_dirty = false;
  // Made on first use, so that elements can be built and read without GL.
  zvr_gl_texture softedge_texture{nullptr};
  zvr_gl_vertex_array mesh_vao{nullptr};
  zvr_gl_buffer mesh_vertex_buffer{nullptr};
  zvr_gl_buffer mesh_index_buffer{nullptr};
  bool mesh_uploaded = true;  // the buffers hold mesh_*_data
  bool mesh_untinted = true;  // every pivot white: the draw takes one colour instead of the colour array
  std::vector<float> mesh_vertex_data;
  std::vector<uint32_t> mesh_index_data;
};
