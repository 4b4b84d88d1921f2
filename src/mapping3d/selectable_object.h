#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "core/scissor_state.h"
#include "mapping3d/selected_vertex.h"
#include "widgets/instance_counted.h"

class TiXmlElement;
class zvr_glslproxy;

// Everything of the 3D scene the mouse can point at. Each object gets a
// process-unique pick ID (1 for the first, never reused) and three
// colour-ID passes over its own drawing: the object in its ID's colour, every
// triangle in the colour of its index + 1, every vertex as a point in the
// colour of its index + 1. A colour (r, g, b) reads back as r + 256 g +
// 65536 b; 0 means nothing. It also keeps the vertices the operator selects
// for the calibration. Main thread only, with the GL context current; the
// class-wide state (registry, pick results, programs) is not guarded.
class zvr_3D_selectable_object : public zvr_instancecounted<zvr_3D_selectable_object> {
 public:
  enum t_pick_kind : int32_t { pick_object = 0, pick_facet = 1, pick_vertex = 2 };
  using t_selection = std::map<uint32_t, t_selected_vertex>;

  zvr_3D_selectable_object();
  virtual ~zvr_3D_selectable_object();
  zvr_3D_selectable_object(const zvr_3D_selectable_object&) = delete;
  zvr_3D_selectable_object& operator=(const zvr_3D_selectable_object&) = delete;

  // The geometry with the current colour and program; nothing here.
  virtual void draw() {}
  // Filled in the colour (pushed 4 units forward), then a black wireframe.
  virtual void draw_outlined(float line_width, float r, float g, float b, float a);
  virtual void draw_highlighted() { draw_outlined(8.0f, 1.0f, 1.0f, 1.0f, 0.8f); }
  // Points of the selected vertices and of the hovered one; the caller has
  // bound this object's vertex-position buffer as the vertex array.
  virtual void draw_selected_vertices();
  // Every vertex as one point, point i being vertex i; nothing here.
  virtual void draw_vertex_points() {}
  // Triangles whose primitive index is the facet index; draw() here.
  virtual void draw_facets() { draw(); }
  virtual void draw_facet_highlight(int edge_size);
  virtual void draw_object_pick();
  virtual void draw_facet_pick();
  virtual void draw_vertex_pick();
  virtual void save(TiXmlElement* parent) const;
  virtual void load(const TiXmlElement* element);
  virtual void on_pick_enter() {}
  virtual void on_pick_leave() {}
  virtual void toggle_hovered_vertex();
  virtual void clear_selected_vertices() { selected_vertices_.clear(); }
  virtual void position_vertex(uint32_t id, double x2d, double y2d, float x, float y, float z);

  uint32_t pick_id() const { return pick_id_; }
  const t_selection& selected_vertices() const { return selected_vertices_; }
  void set_selected_vertices(const t_selection& selection) { selected_vertices_ = selection; }
  // How many vertices draw_vertex_points draws (bounds the hovered point).
  virtual std::size_t vertex_point_count() const { return 0; }

  // Reads the pixel (x, y) of the bound read framebuffer (origin bottom
  // left), decodes it, keeps it as the result of the kind and returns it.
  // One 1 x 1 read into a buffer kept while any object lives.
  static uint32_t read_pick(int x, int y, int32_t kind);
  static uint32_t pick_result(int32_t kind);
  static void set_pick_result(int32_t kind, uint32_t value);
  static bool is_object_picked();
  static bool is_vertex_picked() { return pick_result(pick_vertex) != 0; }
  static int64_t picked_vertex() { return static_cast<int64_t>(pick_result(pick_vertex)) - 1; }
  static bool is_facet_picked() { return pick_result(pick_facet) != 0; }
  static int64_t picked_facet() { return static_cast<int64_t>(pick_result(pick_facet)) - 1; }
  static zvr_3D_selectable_object* find(uint32_t pick_id);
  // Whether the class's programs exist (while any object lives).
  static bool shared_resources_exist();

  // The colour that encodes a value, alpha 1.
  static void value_colour(uint32_t value, float rgba[4]);

  // For facet drawing of several draw calls: the current program's uniform
  // that offsets gl_PrimitiveID (-1 when none). Set by the facet passes.
  static int facet_offset_location();
  // Programs of other passes that tell facets apart name their uniform here (-1 after).
  static void set_facet_offset_location(int location);

 protected:

  t_selection selected_vertices_;

 private:
  uint32_t pick_id_ = 0;
};

// A picking pass that needs one pixel only: while it lives, clearing and
// drawing are scissored to the pixel (x, y) that read_pick then reads, so a
// pick at any view size costs about what one pixel does.
class zvr_pick_pixel_scope {
 public:
  zvr_pick_pixel_scope(int x, int y) { push_scissor(saved_, float(x), float(y), float(x + 1), float(y + 1)); }
  ~zvr_pick_pixel_scope() { pop_scissor(saved_); }
  zvr_pick_pixel_scope(const zvr_pick_pixel_scope&) = delete;
  zvr_pick_pixel_scope& operator=(const zvr_pick_pixel_scope&) = delete;

 private:
  zvr_scissorstate saved_;
};
