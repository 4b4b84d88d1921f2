#pragma once
#include <glm/common.hpp>
#include <glm/vec3.hpp>
#include <wx/string.h>

#include "mapping3d/selectable_group.h"
#include "mapping3d/vao_object.h"

class TiXmlElement;

// A mesh that comes from a file: the file's name and the mesh's bounding
// box, which starts at the origin and only widens (so it always holds the
// origin). Main thread, with the GL context current.
class zvr_filebased_3D_object : public zvr_3D_vao_object {
 public:
  zvr_filebased_3D_object() = default;
  ~zvr_filebased_3D_object() override = default;

  virtual wxString get_file_name() const { return file_name; }
  // Loads the file; false when it is missing, unreadable or unparsable
  // (the reason is reported).
  virtual bool load_file(const wxString& name) = 0;

  bool has_texture_coordinates() const { return no_texture_coordinates == 0; }

  glm::vec3 bbox_min{0.0f, 0.0f, 0.0f};
  glm::vec3 bbox_max{0.0f, 0.0f, 0.0f};

 protected:
  // The file name as element `tag` under `parent`, relative to the set
  // when the link table can make it so.
  void save_file_name(TiXmlElement* parent, const char* tag) const;
  // Loads the file the element names (resolved through the link table);
  // failures are logged, a bad element as LS002 naming `class_name`.
  void load_file_name(const TiXmlElement* element, const char* class_name);

  wxString file_name;
};

// A file mesh that is a part of a selectable group.
class zvr_filebased_3D_selectable_group_member : public zvr_3D_selectable_group_member,
                                                 public virtual zvr_filebased_3D_object {
 public:
  explicit zvr_filebased_3D_selectable_group_member(zvr_3D_selectable_group* group)
      : zvr_3D_selectable_group_member(group) {}
  ~zvr_filebased_3D_selectable_group_member() override = default;

  std::size_t vertex_point_count() const override { return vertex_list().size(); }

 protected:
  // The shared selection drawing of the file meshes: 12-pixel points of the
  // vertex list (built first when empty), and the outlined draw followed by
  // the selected vertices drawn from the vertex-list buffer.
  void draw_vertex_list_points();
  void draw_highlighted_with_vertices();
  // A member's element `member_tag`: the selectable state and the file
  // name (as `object_tag`), read back in the file-then-selection order.
  void save_member(TiXmlElement* parent, const char* member_tag, const char* object_tag) const;
  void load_member(const TiXmlElement* element, const char* object_tag, const char* class_name);
};
