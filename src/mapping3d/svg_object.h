#pragma once
#include <vector>

#include "mapping3d/filebased_object.h"
#include "mapping3d/polygon_triangulation.h"

class TiXmlElement;

// The closed paths of an SVG drawing as a flat triangle mesh at z = 0, its
// larger extent "widget3D_svg_default_max_edge" (under "/keystone/", 4.0)
// units long, the canvas bottom at y = 0. Main thread, GL context current.
class zvr_svg3D_object : public virtual zvr_filebased_3D_object {
 public:
  zvr_svg3D_object() = default;
  ~zvr_svg3D_object() override = default;

  virtual void draw();
  // False without a message when the file does not exist; false with M022
  // and the reason when it is there but cannot be read or is refused; false
  // with M020 when its shapes have no extent to scale. Open paths are
  // reported (M006) and left out.
  bool load_file(const wxString& name) override;
  virtual void save(TiXmlElement* parent) const;
  virtual void load(const TiXmlElement* element);
  void build_vertex_list() override;

  const std::vector<std::vector<Vector2d>>& triangle_lists() const { return triangle_lists_; }
  std::size_t point_count() const;

 protected:
  std::vector<std::vector<Vector2d>> triangle_lists_;
};

class zvr_3D_selectable_group_member_svg3D : public zvr_filebased_3D_selectable_group_member,
                                             public zvr_svg3D_object {
 public:
  zvr_3D_selectable_group_member_svg3D(zvr_3D_selectable_group* group, const wxString& file);
  ~zvr_3D_selectable_group_member_svg3D() override = default;

  void save(TiXmlElement* parent) const override;
  void load(const TiXmlElement* element) override;
  void draw() override { zvr_svg3D_object::draw(); }
  void draw_highlighted() override { draw_highlighted_with_vertices(); }
  void draw_vertex_points() override { draw_vertex_list_points(); }
};
