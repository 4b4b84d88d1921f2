#pragma once
#include <functional>

#include "core/weak_pointer.h"

class zvr_widget;

// What the controls hand to parts of the program that are built apart from
// them: the IO map faces and the skin picture. Each owner installs its link
// when it exists; until then the call does nothing. Main thread only.

// A widget released over an IO map face (type id 18): the face makes a map
// line whose receiver is the dropped widget (zvr_mapfacet::connect_widget).
using t_map_face_link = std::function<void(zvr_widget& face, const zvr_wptr<zvr_widget>& dropped)>;
void zvr_set_map_face_link(t_map_face_link link);
void zvr_connect_to_map_face(zvr_widget& face, const zvr_wptr<zvr_widget>& dropped);

// The skin picture "./skin/default_skin.png" as a GL texture, loaded once by
// the GL start-up, which fills this record; 0 / 0 until then (skin pictures
// are not drawn).
struct t_skin_texture {
  unsigned int texture = 0;
  float width = 0.0f;  // pixels; both texture axes are divided by it
};
extern t_skin_texture skin_texture;

// The widget under the pointer during the delivery of a release (the
// registry's drop target), or null.
zvr_widget* hovered_widget_at_release();
