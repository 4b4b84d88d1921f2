#pragma once
#include "mapping3d/object_with_handle.h"

// The content projector: a square plane placed with a transform handle; its
// projector matrix carries scene positions into the plane's own space, where
// the content's texture coordinates are read. Only the ring about z turns it.
class zvr_widget3D_texture_projector_shape_planar : public zvr_filebased_3D_object_with_handle {
 public:
  zvr_widget3D_texture_projector_shape_planar();
  ~zvr_widget3D_texture_projector_shape_planar() override = default;

  wxString get_name() const override;
  // Reads only the handle (the plane stays the built-in one), then places the pivot.
  void load(const TiXmlElement* element) override;
  void on_menu_command(wxCommandEvent& event) override;
  // Loads the built-in plane, whatever the path.
  bool load_object_file(const wxString& path) override;
  // The pivot at the centre of the plane's box.
  void place_pivot() override;

  // T(P) R^-1 S^-1 T(-P) T(-t.x, -t.y, +t.z): not the exact inverse of the
  // drawing transform (the rotation is undone before the scale, and z keeps
  // its sign), which the output program's texture coordinates rely on.
  glm::mat4 get_projector_matrix() const;
  // The translucent square, its yellow outline and the grid one scene unit apart.
  void draw_projector_shape(bool draw_handle);
  // Lines of the grid along x and along y for the current scale.
  static int grid_lines(float scale);
};
