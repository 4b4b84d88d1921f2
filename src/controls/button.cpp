/*
 * Implements the mouse, value and persistence behaviour of a button. A mouse event goes through
 * the widget part, then to the parent as a report, and last into the button's own state. Value
 * changes are reported through the same parent call, including those made while loading. Drawing
 * darkens a pressed button and adds resize markers on top when it has marker sides.
 */
#include "controls/button.h"

#include <tinyxml.h>

#include "controls/control_drawing.h"
#include "controls/control_links.h"
#include "core/gl_state_cache.h"
#include "core/process_state.h"

zvr_button::zvr_button() {
  zvr_button::setValue(0.0f);
  set_highlight_enabled(false);
}

zvr_button::~zvr_button() = default;

void zvr_button::notify_parent(float v, float kind) const {
  if (zvr_widget* p = parent.get()) p->child_changed(static_cast<float>(child_index), v, 0.0f, kind);
}

void zvr_button::setValue(float v) {
  zvr_widget::setValue(v);
  // The value is read back, so the parent gets what the widget holds: 0.0005 reports kind 1, 0.5
  // reports kind 0.
  const float now = getValue();
  notify_parent(now, now <= 0.001f ? 1.0f : 0.0f);
}

void zvr_button::follow_mouse(const t_widget_mouse_event& event) {
  switch (event.kind) {
    case -2:
      // Only the first move onto the button stamps the time; later moves must not restart the
      // hover.
      if (!hovered) {
        hovered = true;
        hover_start_time = frame_time_ms;
      }
      break;
    case 0:
      pressed = true;
      break;
    case 1: {
      hovered = false;
      pressed = false;
      // Dragging a control onto an IO map face maps the face to it.
      zvr_widget* under = hovered_widget_at_release();
      if (under && under != this && under->get_type_id() == 18)
        zvr_connect_to_map_face(*under, zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(this)));
      break;
    }
    case 3:
      // Leaving keeps pressed set, so a drag off the button stays pressed until the release.
      hovered = false;
      break;
    default:
      break;
  }
}

void zvr_button::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  // The report precedes follow_mouse, so a parent handling a press still sees pressed as false.
  notify_parent_kind(static_cast<float>(event.kind));
  follow_mouse(event);
}

void zvr_button::draw() {
  // Not restored: what a subclass draws after the base stays darker too.
  if (pressed && press_feedback) shift_current_colour(-0.15f);
  zvr_widget::draw();
  if (marker_sides != 0) {
    z_offset_scope z;
    z.step(0.01f);
    gl_set_color(0.0f, 0.0f, 0.0f, 0.4f);
    draw_resize_markers();
  }
}

void zvr_button::save_xml(TiXmlElement* parent_element) {
  if (!parent_element) return;
  TiXmlElement element("Button");
  set_double_attribute(element, "value", value);
  zvr_widget::save_xml(&element);
  // TinyXML inserts a copy, so the element must be complete before this call.
  parent_element->InsertEndChild(element);
}

void zvr_button::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  setValue(static_cast<float>(double_attribute(*element, "value", 0.0)));
  if (const TiXmlElement* inner = element->FirstChildElement("InnerWidget")) zvr_widget::load_xml(inner, offset);
}
