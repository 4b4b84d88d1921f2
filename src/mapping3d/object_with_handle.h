#pragma once
#include <memory>

#include "mapping3d/translation_handle.h"

class zvr_filebased_3D_selectable_group_member;

// An OBJ or SVG mesh placed in the scene by a transform handle: drawn under
// the handle's transform in every pass (optionally fitted to 4 units and
// centred in x and z), the handle shown or hidden by a double click, saved
// and loaded with its mesh. The mesh's selections are the object's. Main
// thread, GL context current.
class zvr_filebased_3D_object_with_handle : public zvr_widget3D_translation_handle {
 public:
  zvr_filebased_3D_object_with_handle();
  ~zvr_filebased_3D_object_with_handle() override;

  void draw_facet_highlight(int edge_size) override;
  void toggle_hovered_vertex() override;
  void clear_selected_vertices() override;
  void draw_facet_pick() override;
  void draw_vertex_pick() override;
  // Replaces the mesh by one of the file ("obj" or "svg", any case). An
  // empty path leaves the object empty (true); another extension or a
  // failed load leaves it empty (false).
  virtual bool load_object_file(const wxString& path);
  // The handle's pivot just in front of the mesh.
  virtual void place_pivot();

  void draw_pick() override;
  bool on_mouse(wxMouseEvent& event) override;
  void save(TiXmlElement* parent) const override;
  void load(const TiXmlElement* element) override;
  void draw_object_pick() override { draw_pick(); }

  // The mesh under the object transform; the handle too when asked and visible.
  void draw_object(bool with_handle);
  void draw_highlighted() override;
  // A copy of the mesh's selection; unless raw, each vertex in scene space.
  t_selection get_selected_vertices(bool raw) const;
  void set_selected_vertices(const t_selection& selection);
  // The matrix the mesh is drawn under, relative to the caller's.
  glm::mat4 object_matrix() const;

  zvr_filebased_3D_selectable_group_member* mesh() const { return mesh_.get(); }
  bool handle_visible = false;

 protected:
  // Pushes, applies the object transform, runs the draw and pops.
  template <typename F>
  void under_object_transform(F draw);
  std::unique_ptr<zvr_filebased_3D_selectable_group_member> mesh_;
};
