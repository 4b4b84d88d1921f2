/*
 * Draws a label, a slider and a number field next to each other, each shifted right by the width
 * of the part before. set_x2 shares out the total width, and set_y2 hands the height to slider and
 * field. The inherited box is the slider part alone, so get_width adds up the three.
 */
#include "controls/extended_slider.h"

#include "controls/control_drawing.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/scissor_state.h"
#include "widgets/text_renderer.h"

zvr_slider_ext::zvr_slider_ext() {
  horizontal = true;
  marker_sides = 2;
  spin.attach(zvr_wptr<zvr_widget>(this), 1.0f, 0);
  zvr_slider::set_box(0.0f, 0.0f, 1.0f, 1.0f);
  label_box = {0.0f, 0.0f, 1.0f, 1.0f};
  zvr_slider_ext::set_x2(20.0f);
}

zvr_slider_ext::~zvr_slider_ext() = default;

// For w = 20 label and slider get 7.5 each and the field 5. Both stored boxes get the same size,
// so load_xml's expand and collapse end in this layout.
void zvr_slider_ext::set_x2(float w) {
  label_box.x2 = 0.375f * w;
  box.x2 = 0.375f * w;
  box.y2 = 1.0f;
  expanded_box = normal_box = box;
  spin.set_x2(0.25f * w);
}

void zvr_slider_ext::set_y2(float h) {
  zvr_slider::set_y2(h);
  spin.set_y2(h);
}

float zvr_slider_ext::get_width() const {
  return (label_box.x2 - label_box.x1) + (box.x2 - box.x1) + spin.get_width();
}

void zvr_slider_ext::load_xml(const TiXmlElement* element, int32_t offset) {
  expand();
  zvr_slider::load_xml(element, offset);
  collapse();
}

void zvr_slider_ext::chain_spinctrl(const zvr_wptr<zvr_slider_ext>& other) {
  zvr_slider_ext* o = other.get();
  if (!o) return;
  spin.next_spinctrl = zvr_wptr<zvr_spinctrl>(&o->spin);
  o->spin.previous_spinctrl = zvr_wptr<zvr_spinctrl>(&spin);
}

void zvr_slider_ext::draw() {
  modelview_scope keep;
  z_offset_scope z;
  gl_set_color(0.45f, 0.45f, 0.45f, 1.0f);
  fill_rect(label_box.x1, label_box.y1, label_box.x2, label_box.y2);
  zvr_widget::draw();  // the label area is hittable too

  {
    const zvr_scissorstate saved = scissor_current();
    clip_scissor();
    z.step(0.01f);
    gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
    // Uses screen_rect, which the widget's draw above has just set; a label under 17 pixels high
    // gets the smaller font.
    const int size = screen_rect.y2 - screen_rect.y1 >= 17.0f ? 18 : 14;
    modelview_scope at_label;
    matrix_translate(label_box.x1, label_box.y1, 0.0f);
    if (g_glfont && !label_text.empty()) g_glfont->draw_text_in_box(label_text, size, screen_rect, 0);
    pop_scissor(saved);
  }

  matrix_translate(label_box.x2 - label_box.x1, 0.0f, 0.0f);
  gl_set_color(0.45f, 0.45f, 0.45f, 1.0f);
  zvr_slider::draw();
  matrix_translate(box.x2 - box.x1, 0.0f, 0.0f);
  gl_set_color(0.45f, 0.45f, 0.45f, 1.0f);
  spin.draw();
}
