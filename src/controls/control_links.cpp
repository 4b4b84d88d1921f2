/*
 * Holds the replaceable map-face callback in a function-local static, so it is constructed on
 * first use even during static initialisation; an empty callback makes a drop do nothing.
 */
#include "controls/control_links.h"

#include <utility>

#include "widgets/widget_registry.h"

namespace {
t_map_face_link& face_link() {
  static t_map_face_link link;
  return link;
}
}  // namespace

t_skin_texture skin_texture;

void zvr_set_map_face_link(t_map_face_link link) { face_link() = std::move(link); }

void zvr_connect_to_map_face(zvr_widget& face, const zvr_wptr<zvr_widget>& dropped) {
  if (face_link()) face_link()(face, dropped);
}

zvr_widget* hovered_widget_at_release() {
  return g_widgetregistry ? g_widgetregistry->drop_target.get() : nullptr;
}
