/*
 * Draws buttons and toggles from rectangles of the skin picture, with an optional fade driven by
 * the frame time. Toggles keep their state in the widget's value, where above 0.5 counts as on; a
 * release flips it and drawing reads it. The save and load functions for the "Choice" element take
 * a plain widget, so classes outside the toggle hierarchy can share them.
 */
#include "controls/skinned_buttons.h"

#include <tinyxml.h>

#include "controls/control_drawing.h"
#include "controls/control_links.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/textured_quad.h"

#include <GL/glew.h>

zvr_skinnedbutton::zvr_skinnedbutton(uint32_t x1, uint32_t x2, uint32_t y1, uint32_t y2)
    : skin_x1(x1), skin_x2(x2), skin_y1(y1), skin_y2(y2) {}

zvr_skinnedbutton::~zvr_skinnedbutton() = default;

void zvr_skinnedbutton::stamp_fade(const t_widget_mouse_event& event) {
  if (fading && event.kind == -2) fade_start_time = frame_time;
}

void zvr_skinnedbutton::on_mouse(const t_widget_mouse_event& event) {
  zvr_button::on_mouse(event);
  stamp_fade(event);
}

float zvr_skinnedbutton::picture_alpha() const {
  if (!fading) return 1.0f;
  // Times are in milliseconds: 400 after the last move the alpha is 0.6, and from 1000 on it stays
  // 0 until another move.
  const double remaining = 1000.0 - (frame_time - fade_start_time);
  return remaining > 0.0 ? static_cast<float>(remaining * 0.001) : 0.0f;
}

void zvr_skinnedbutton::draw() {
  zvr_button::draw();
  const float w = skin_texture.width;
  // The background is already drawn by now; leaving here also avoids dividing by a zero width.
  if (w <= 0.0f) return;  // no skin loaded
  z_offset_scope z;
  z.step(0.01f);
  const t_rect4f tex{skin_x1 / w, skin_y1 / w, skin_x2 / w, skin_y2 / w};
  draw_textured_rect(tex, box, skin_texture.texture, false, {1.0f, 1.0f, 1.0f, picture_alpha()},
                     black_color);
}

zvr_choice::zvr_choice(uint32_t x1, uint32_t x2, uint32_t y1, uint32_t y2) : zvr_skinnedbutton(x1, x2, y1, y2) {
  setValue(0.0f);
}

zvr_choice::~zvr_choice() = default;

void zvr_choice::on_mouse(const t_widget_mouse_event& event) {
  // Flipped before the button handles the release, so that whatever it does there already sees the
  // new state.
  if (event.kind == 1) setValue(getValue() > 0.5f ? 0.0f : 1.0f);
  zvr_button::on_mouse(event);
  // Needed because the call above goes straight to zvr_button and skips the skinned button's
  // handler, which would have done this.
  stamp_fade(event);
}

void zvr_choice::draw() {
  if (getValue() > 0.5f)
    zvr_skinnedbutton::draw();
  else
    zvr_button::draw();
}

void save_choice_element(zvr_widget& widget, TiXmlElement* parent_element) {
  if (!parent_element) return;
  TiXmlElement element("Choice");
  set_double_attribute(element, "value", widget.value);
  // The qualified call writes just the plain widget part. A virtual call would come back here
  // through zvr_choice::save_xml and never end.
  widget.zvr_widget::save_xml(&element);
  parent_element->InsertEndChild(element);
}

void load_choice_element(zvr_widget& widget, const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  bool found = false;
  const double v = double_attribute(*element, "value", 0.0, &found);
  // Without the attribute the current value stays.
  if (found) widget.setValue(static_cast<float>(v));
  if (const TiXmlElement* inner = element->FirstChildElement("InnerWidget"))
    widget.zvr_widget::load_xml(inner, offset);
}

void zvr_choice::save_xml(TiXmlElement* parent_element) { save_choice_element(*this, parent_element); }

void zvr_choice::load_xml(const TiXmlElement* element, int32_t offset) {
  load_choice_element(*this, element, offset);
}

zvr_openpanelchoice::zvr_openpanelchoice(uint32_t x1, uint32_t x2, uint32_t y1, uint32_t y2)
    : zvr_choice(x1, x2, y1, y2) {}

zvr_openpanelchoice::~zvr_openpanelchoice() = default;

void zvr_openpanelchoice::draw() {
  zvr_widget::draw();
  // The quad, the triangle and its outline lie in one plane, so the drawing order has to decide
  // what is on top.
  capability_scope no_depth(GL_DEPTH_TEST, false);
  fill_rect(box.x1, box.y1, box.x2, box.y2);
  modelview_scope keep;
  const float w = box.x2 - box.x1, h = box.y2 - box.y1;
  // The triangle follows the box's corner, like the quad under it.
  matrix_translate(box.x1, box.y1, 0.0f);
  if (getValue() > 0.5f) {
    // Turning by -90 degrees takes (x, y) to (y, -x), and the shift by w brings it back into the
    // box. In a box of 10 by 10 the tip moves from (8, 5) to (5, 2) and so points down.
    matrix_translate(0.0f, w, 0.0f);
    matrix_rotate(-90.0f, 0.0f, 1.0f);
  }
  gl_set_color(0.05f, 0.05f, 0.05f, 1.0f);
  fill_triangle(0.2f * w, 0.2f * h, 0.2f * w, 0.8f * h, 0.8f * w, 0.5f * h);
  gl_set_color(0.75f, 0.75f, 0.75f, 1.0f);
  outline_triangle(0.2f * w, 0.2f * h, 0.2f * w, 0.8f * h, 0.8f * w, 0.5f * h);
}
