#pragma once
#include <vector>

#include "mapping3d/filebased_object.h"
#include "mapping3d/obj_mesh_data.h"

class TiXmlElement;

// A Wavefront OBJ mesh: all shapes in one vertex buffer (positions, then
// normals, then texture coordinates) and one index buffer, drawn with one
// base-vertex call per shape. Main thread, GL context current.
class zvr_obj_object : public virtual zvr_filebased_3D_object {
 public:
  zvr_obj_object() = default;
  ~zvr_obj_object() override;

  virtual void draw();
  // An empty name only releases the GL objects (true). A missing or
  // unreadable file is reported (ME005) and gives false; loader messages
  // and several shapes (ME006) are reported and the mesh is loaded.
  bool load_file(const wxString& name) override;
  virtual void save(TiXmlElement* parent) const;
  virtual void load(const TiXmlElement* element);
  void build_vertex_list() override;

  const std::vector<t_obj_shape>& shapes() const { return mesh_.shapes; }
  // Draw calls the last draw issued (one per shape).
  int last_draw_calls() const { return last_draw_calls_; }

 protected:
  t_obj_mesh mesh_;
  int last_draw_calls_ = 0;
};

// The OBJ mesh as a part of a selectable group.
class zvr_3D_selectable_group_member_obj : public zvr_filebased_3D_selectable_group_member, public zvr_obj_object {
 public:
  zvr_3D_selectable_group_member_obj(zvr_3D_selectable_group* group, const wxString& file);
  ~zvr_3D_selectable_group_member_obj() override = default;

  void save(TiXmlElement* parent) const override;
  void load(const TiXmlElement* element) override;
  void draw() override { zvr_obj_object::draw(); }
  void draw_highlighted() override { draw_highlighted_with_vertices(); }
  void draw_vertex_points() override { draw_vertex_list_points(); }
};
