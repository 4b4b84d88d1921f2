/*
 * Edits a value by mouse, wheel and arrow keys and draws it as a filled bar with a handle. Input
 * ends in setValue, which stores the value and then tells the parent with kind 4; mouse events are
 * passed on afterwards under their own kind. The slider switches between a normal and an expanded
 * box, and the mouse position sets the value only while it is expanded.
 */
#include "controls/slider.h"

#include <algorithm>
#include <cmath>

#include <tinyxml.h>
#include <wx/event.h>
#include <wx/utils.h>

#include "controls/control_drawing.h"
#include "controls/control_links.h"
#include "controls/key_codes.h"
#include "core/c_locale_numbers.h"
#include "core/float_compare.h"
#include "core/gl_state_cache.h"
#include "core/canvas_mouse.h"

namespace {
bool same_rect(const t_rect4f& a, const t_rect4f& b) {
  return floats_equal(a.x1, b.x1) && floats_equal(a.y1, b.y1) && floats_equal(a.x2, b.x2) &&
         floats_equal(a.y2, b.y2);
}
}  // namespace

zvr_slider::zvr_slider() { zvr_slider::setValue(0.5f); }

zvr_slider::~zvr_slider() = default;

void zvr_slider::notify_parent(float kind) const {
  if (zvr_widget* p = parent.get()) p->child_changed(static_cast<float>(child_index), getValue(), 0.0f, kind);
}

void zvr_slider::setValue(float v) {
  // Stored first, because notify_parent reads the value back through getValue.
  zvr_widget_transformset_member::setValue(v);
  notify_parent(4.0f);
}

void zvr_slider::set_x2(float x2) {
  box.x2 = expanded_box.x2 = normal_box.x2 = x2;
}

void zvr_slider::set_y2(float y2) {
  box.y2 = expanded_box.y2 = normal_box.y2 = y2;
}

void zvr_slider::set_box(float x1, float y1, float x2, float y2) {
  // With all three rectangles equal the slider counts as expanded, so its first click already sets
  // the value.
  box = expanded_box = normal_box = {x1, y1, x2, y2};
}

void zvr_slider::expand() {
  zvr_widget::expand();
  // Saved only while the boxes differ. A second expand would otherwise overwrite the normal box
  // with the expanded one, and collapse could not return to it.
  if (!same_rect(box, expanded_box)) normal_box = box;
  box = expanded_box;
}

void zvr_slider::collapse() {
  // A normal box without a positive size is ignored and the current box stays.
  if (normal_box.x2 - normal_box.x1 > 0.0f && normal_box.y2 - normal_box.y1 > 0.0f) box = normal_box;
}

bool zvr_slider::is_expanded() const { return same_rect(box, expanded_box); }

bool zvr_slider::has_key_focus() const {
  return zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>::is_front_receiver(this);
}

void zvr_slider::take_focus() { take_mouse_and_key_focus(*this); }

void zvr_slider::give_up_focus() { give_up_mouse_and_key_focus(*this); }

float zvr_slider::value_at(const t_widget_mouse_event& e) {
  const float w = e.rect_x2 - e.rect_x1, h = e.rect_y2 - e.rect_y1;
  float f = 0.0f;
  // The longer side of the rectangle picks the axis here, not the horizontal field.
  if (w > h)
    f = w != 0.0f ? (static_cast<float>(e.x) - e.rect_x1) / w : 0.0f;
  else
    f = h != 0.0f ? (static_cast<float>(e.y) - e.rect_y1) / h : 0.0f;
  f = std::clamp(f, 0.0f, 1.0f);
  // Rounds down to thousandths: 100 pixels into a width of 300 gives 0.333. A rectangle without
  // size gives 0.
  return std::floor(f * 1000.0f) * 0.001f;
}

void zvr_slider::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  switch (event.kind) {
    case -2:
      take_focus();
      break;
    case 3:
      give_up_focus();
      break;
    case 2:
      resetValue();
      break;
    case 5:
      collapse();
      break;
    case 1: {
      // A release over another widget is a drop that may link the two; it neither changes the
      // value nor expands the slider.
      zvr_widget* under = hovered_widget_at_release();
      if (under && under != this) {
        const int32_t type = under->get_type_id();
        if ((type == 2 || type == 21) && canvas_key_held(WXK_SHIFT))
          store_w(zvr_wptr<zvr_widget>(under));
        else if (type == 18)
          zvr_connect_to_map_face(*under, zvr_wptr<zvr_widget>(this));
      } else if (is_expanded()) {
        setValue(value_at(event));
      } else {
        // The first click on a collapsed slider just opens it; the value changes from the next
        // click on.
        expand();
      }
      break;
    }
    case -1:
      if (is_expanded() && is_mouse_near()) setValue(value_at(event));
      break;
    default:
      break;
  }
  notify_parent(static_cast<float>(event.kind));
}

void zvr_slider::step_value(float step) { setValue(getValue() + step); }

int32_t zvr_slider::receive(wxMouseEvent& event) {
  const int rotation = event.GetWheelRotation();
  if (rotation == 0) return 0;
  float step = event.ShiftDown() ? 0.1f : 0.01f;
  if (reverse_mousewheel()) step = -step;
  step_value(rotation > 0 ? step : -step);
  // The kind of a drag step, so the parent can treat a wheel step like one. It follows the kind 4
  // sent by setValue.
  notify_parent(-1.0f);
  return 0;
}

int32_t zvr_slider::receive(zvr_wxkeyevent& event) {
  const int code = control_key_code(event);
  const float step = event.ShiftDown() ? 0.1f : 0.01f;
  // Keys send no kind -1 afterwards, unlike the wheel; the parent gets just the kind 4 from
  // setValue.
  if (code == WXK_LEFT || code == WXK_DOWN)
    step_value(-step);
  else if (code == WXK_UP || code == WXK_RIGHT)
    step_value(step);
  return 0;
}

void zvr_slider::draw_bar() {
  modelview_scope keep;
  z_offset_scope z;
  const float v = getValue();
  // Key focus brightens the bar by a tenth: the grey goes from 0.45 to 0.495.
  const float f = has_key_focus() ? 1.1f : 1.0f;
  gl_set_color(0.45f * f, 0.45f * f, 0.45f * f, 1.0f * f);
  zvr_widget::draw();

  z.step(0.01f);
  gl_set_color(1.0f * f, 0.6313726f * f, 0.0f, 1.0f * f);
  if (horizontal)
    fill_rect(box.x1, box.y1, box.x1 + (box.x2 - box.x1) * v, box.y2);
  else
    fill_rect(box.x1, box.y1, box.x2, box.y1 + (box.y2 - box.y1) * v);

  z.step(0.01f);
  const float w = screen_rect.x2 - screen_rect.x1, h = screen_rect.y2 - screen_rect.y1;
  gl_set_color(1.0f, 1.0f, 1.0f, 0.6f);
  if (horizontal) {
    // As wide as the bar is high, at least 3 pixels, but capped at a twentieth of the width: a bar
    // of 200 by 17 pixels gets 10, one of 400 by 2 gets 3.
    const float handle = h > 0.05f * w ? 0.05f * w : (h >= 3.0f ? h : 3.0f);
    // The handle ends at the value: at 0.5 on a bar of 200 pixels a handle of 10 covers 90 to 100.
    // Near 0 the maximum keeps it from starting before the bar.
    const float left = std::max(v * w - handle, 0.0f) * units_per_pixel_x();
    fill_rect(box.x1 + left, box.y1, box.x1 + left + handle * units_per_pixel_x(), box.y2);
  } else {
    const float bottom = std::max(v * h - 3.0f, 0.0f) * units_per_pixel_y();
    fill_rect(box.x1, box.y1 + bottom, box.x2, box.y1 + bottom + 3.0f * units_per_pixel_y());
  }

  if (marker_sides != 0) {
    z.step(0.01f);
    gl_set_color(0.0f, 0.0f, 0.0f, 0.4f);
    draw_resize_markers();
  }
}

void zvr_slider::draw() { draw_bar(); }

void zvr_slider::save_xml(TiXmlElement* parent_element) {
  if (!parent_element) return;
  TiXmlElement element("Slider");
  set_double_attribute(element, "value", value);
  zvr_widget::save_xml(&element);
  parent_element->InsertEndChild(element);
}

void zvr_slider::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  double v = 0.0;
  // Missing or unreadable text leaves the value alone; a readable one goes through setValue and so
  // reaches the parent.
  if (const char* text = element->Attribute("value"); text && parse_double_c(text, v))
    setValue(static_cast<float>(v));
  double lo = 0.0, hi = 0.0;
  const char* lo_text = element->Attribute("loval");
  const char* hi_text = element->Attribute("hival");
  // The range changes only when both ends can be read, and reversed ends are put in order: "loval"
  // 10 with "hival" 2 gives 2 to 10.
  if (lo_text && hi_text && parse_double_c(lo_text, lo) && parse_double_c(hi_text, hi)) {
    value_low = std::min(lo, hi);
    value_high = std::max(lo, hi);
  }
  if (const TiXmlElement* inner = element->FirstChildElement("InnerWidget")) zvr_widget::load_xml(inner, offset);
}
