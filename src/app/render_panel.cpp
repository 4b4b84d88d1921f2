// The renderer's control panel: the two panel toggles with their title, the
// clock, run-time and view row, the zoom and pan control, and the open one
// of the final-transforms and final-effects panels. The controls are laid
// out at a quarter of the renderer's scale, where one row is one unit.
#include <GL/glew.h>

#include <wx/datetime.h>
#include <wx/intl.h>

#include "app/render.h"
#include "controls/control_drawing.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "effects/effect_manager.h"

namespace {

constexpr float row_scale = 0.25f;  // one panel row in the renderer's units
constexpr t_color4f control_grey{0.45f, 0.45f, 0.45f, 1.0f};
constexpr t_color4f panel_colour{0.12f, 0.12f, 0.12f, 0.9f};
constexpr t_color4f rule_colour{0.6f, 0.6f, 0.6f, 1.0f};
constexpr float parameter_gap = 0.2f;       // rows after each parameter widget
constexpr float last_parameter_gap = 0.4f;  // rows after the last one

// Draws w at the current origin, with its top edge at `top` (rows).
void draw_at(zvr_widget& w, float x, float top) {
  modelview_scope keep;
  matrix_translate(x, top - w.box.y2, 0.0f);
  gl_set_color(control_grey);
  w.draw();
}

// The closing rule of an open panel: 5 pixels along its lower edge, in
// front of everything, so it reads even where controls overlap the edge.
void draw_panel_rule(const zvr_panel& panel) {
  capability_scope no_depth(GL_DEPTH_TEST, false);
  const float half = 2.5f * units_per_pixel_y();
  gl_set_color(rule_colour);
  fill_rect(panel.box.x1, panel.box.y1 - half, panel.box.x2, panel.box.y1 + half);
}

}  // namespace

void zvr_render::draw_panel() {
  // Background and pick entry first: the panel lies over them. Black, as
  // the output around the preview.
  gl_set_color(0.0f, 0.0f, 0.0f, 1.0f);
  zvr_widget::draw();
  modelview_scope keep;
  z_offset_scope z;
  const float w = box.x2 - box.x1;
  matrix_translate(box.x1, box.y2 - row_scale, 0.0f);
  z.step(0.02f);

  // The toggle row, at a quarter of the size.
  {
    modelview_scope row;
    matrix_scale(row_scale, row_scale, 1.0f);
    draw_at(transforms_toggle, 0.0f, 1.0f);
    const float toggle_w = transforms_toggle.get_width();
    draw_at(effects_toggle, toggle_w, 1.0f);
    float x = toggle_w + effects_toggle.get_width();

    if (frame_counter.load() % 25 == 0) {
      clock_display.text = wxDateTime::Now().FormatISOTime();
      const int32_t span = frame_time_ms.load() - runtime_start;
      runtime_display.text = wxTimeSpan::Milliseconds(span).Format();
    }
    const float item_w = w * 4.0f / 3.0f - 13.0f / 6.0f;
    for (zvr_textbutton* item : {&clock_display, &runtime_display, static_cast<zvr_textbutton*>(&view_toggle)}) {
      item->set_x2(item_w > 0.0f ? item_w : 0.0f);
      draw_at(*item, x, 1.0f);
      x += item->get_width();
    }

    const bool over_transforms = transforms_toggle.get_hover_time() > 0;
    const bool over_effects = effects_toggle.get_hover_time() > 0;
    if (over_transforms || over_effects) {
      panel_title.text = wxGetTranslation(over_transforms ? "Final Transforms" : "Final Effects");
      panel_title.set_x2(10.0f);
      z_offset_scope front;
      front.step(0.03f);
      draw_at(panel_title, toggle_w + effects_toggle.get_width(), 1.0f);
    }
  }

  // The zoom and pan control at the right end of the row.
  {
    modelview_scope at_right;
    matrix_translate(w, 0.0f, 0.0f);
    matrix_scale(row_scale, row_scale, 1.0f);
    draw_at(zoompan, -zoompan.get_width(), 1.0f);
  }
}

void zvr_render::draw_open_panel() {
  modelview_scope keep;
  z_offset_scope z;
  const float w = box.x2 - box.x1;
  matrix_translate(box.x1, box.y2 - row_scale, 0.0f);
  z.step(0.03f);

  if (transforms_toggle.getValue() > 0.5f) {
    const float rows = static_cast<float>(transform_sliders.size()) + 3.0f;
    transforms_panel.set_box(0.0f, -rows * row_scale, w, 0.0f);
    gl_set_color(panel_colour);
    transforms_panel.draw();
    z.step(0.01f);
    {
      modelview_scope content;
      matrix_scale(row_scale, row_scale, 1.0f);
      float top = -1.0f;
      for (const zvr_wptr<zvr_slider_ext>& p : transform_sliders) {
        zvr_slider_ext& slider = *p;  // a gone slider is an error the frame pass reports
        slider.set_x2(w / row_scale - 1.0f);
        draw_at(slider, 0.5f, top);
        top -= 1.0f;
      }
      draw_at(reset_button, 0.5f, top);
    }
    draw_panel_rule(transforms_panel);
  } else if (effects_toggle.getValue() > 0.5f) {
    float parameter_rows = 0.0f;
    int32_t count = 0;
    for (;; ++count) {
      const zvr_wptr<zvr_widget> p = get_effect_param_widget(count);
      if (!p) break;
      parameter_rows += p->get_height() + parameter_gap;
    }
    if (count > 0) parameter_rows += last_parameter_gap - parameter_gap;

    effects_panel.set_box(0.0f, -(parameter_rows + 3.3f) * row_scale, w, 0.0f);
    gl_set_color(panel_colour);
    effects_panel.draw();
    z.step(0.01f);
    const float choice_top = -1.2f;
    {
      modelview_scope content;
      matrix_scale(row_scale, row_scale, 1.0f);
      const float top = -0.1f;
      draw_at(preview_effect_label, 0.5f, top);
      draw_at(preview_effect_check, 0.5f + preview_effect_label.get_width(), top);
      if (!effect_choice.open) {
        float param_top = choice_top - 1.1f;
        for (int32_t i = 0; i < count; ++i) {
          zvr_widget& param = *get_effect_param_widget(i);
          param.set_x2(20.0f);
          draw_at(param, 0.5f, param_top);
          param_top -= param.get_height() + parameter_gap;
        }
      }
    }
    draw_panel_rule(effects_panel);
    // The list, once open, reaches past the panel's rule and comes in front
    // of it and of the parameters.
    modelview_scope content;
    matrix_scale(row_scale, row_scale, 1.0f);
    z_offset_scope front;
    front.step(0.02f);
    draw_at(effect_choice, 0.5f, choice_top);
  }
}
