#pragma once

class TiXmlElement;

// A mesh vertex the operator selected, with the place in the output it was
// given for the projector calibration.
struct t_selected_vertex {
  virtual ~t_selected_vertex() = default;
  // Appends "SelectedVertex" with its "Vertex3D" child to the parent.
  virtual void save(TiXmlElement* parent) const;
  // Reads one "SelectedVertex"; a missing attribute gives 0. An id that is
  // no whole number from 0 to INT_MAX is refused (M970) and read as -1.
  virtual void load(const TiXmlElement* element);

  int id = 0;                  // index in the mesh's vertex list, the map key
  bool is_positioned = false;  // given its place in the output
  double p2D_x = 0.0;          // 0 left .. 1 right of the output
  double p2D_y = 0.0;          // 0 bottom .. 1 top
  float x = 0.0f, y = 0.0f, z = 0.0f;
};
