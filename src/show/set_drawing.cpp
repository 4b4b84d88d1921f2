// The set's picture: its background, the scroll bar at the right edge, the
// four step buttons along the bottom and the grid of patch cells above them,
// three expanded or four collapsed cells to a row.
#include <GL/glew.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/scissor_state.h"
#include "show/patch.h"
#include "show/set.h"
#include "widgets/text_renderer.h"

namespace {

constexpr t_color4f set_background{0.15f, 0.15f, 0.15f, 1.0f};
constexpr t_color4f step_button_colour{0.45f, 0.45f, 0.45f, 1.0f};
constexpr float k_gap = 10.0f;  // pixels between cells and around the grid
constexpr float k_scrollbar_strip = 27.0f;  // pixels at the right edge the grid leaves to the scroll bar

void set_colour(const t_color4f& c) { gl_set_color(c.r, c.g, c.b, c.a); }

t_rect4f mix(const t_rect4f& a, const t_rect4f& b, float t) {
  return {a.x1 * (1.0f - t) + b.x1 * t, a.y1 * (1.0f - t) + b.y1 * t, a.x2 * (1.0f - t) + b.x2 * t,
          a.y2 * (1.0f - t) + b.y2 * t};
}

// Draws w at the present matrix, scaled so that its box covers a x b units.
void draw_scaled(zvr_widget& w, float a, float b) {
  matrix_push();
  const float bw = w.get_width(), bh = w.get_height();
  matrix_scale(bw > 0.0f ? a / bw : 1.0f, bh > 0.0f ? b / bh : 1.0f, 1.0f);
  w.draw();
  matrix_pop();
}

bool near_value(float v, float target) { return std::fabs(v - target) <= FLT_EPSILON; }

// One step of the expansion animation; returns the parameter before it,
// which the cell's box follows this frame.
float step_expansion(zvr_patch& p) {
  const float before = p.expansion;
  float t = before + p.expansion_rate * p.expansion_direction;
  if (t < 0.0f || t > 1.0f) {
    p.expansion_direction = 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
  }
  p.expansion = t;
  const t_rect4f b = mix(p.collapsed_box, p.expanded_box, before);
  p.set_box(b.x1, b.y1, b.x2, b.y2);
  return before;
}

}  // namespace

void zvr_set::draw() {
  if (matrix_current_mode() != GL_MODELVIEW) matrix_mode(GL_MODELVIEW);
  matrix_push();
  set_colour(set_background);
  zvr_widget::draw();

  const float x1 = screen_rect.x1, y1 = screen_rect.y1, x2 = screen_rect.x2, y2 = screen_rect.y2;
  const float W = x2 - x1, H = y2 - y1;
  if (!(W > 0.0f) || !(H > 0.0f)) {  // not laid out yet
    matrix_pop();
    return;
  }

  // One unit is one pixel from here, origin at the set's lower-left corner.
  matrix_translate(box.x1, box.y1, 0.01f);
  matrix_scale((box.x2 - box.x1) / W, (box.y2 - box.y1) / H, 1.0f);

  // The scroll bar strip along the right edge.
  matrix_push();
  matrix_translate(W, 0.0f, 0.0f);
  scrollbar.set_box(0.0f, 0.0f, W, H);
  const float grid_bottom = y1 + 20.0f + (W - 90.0f) * 0.125f;
  const float visible = y2 - grid_bottom;
  const float content = content_row_max + content_total;
  const float ratio = content > 0.0f ? visible / content : 2.0f;
  scrollbar.thumb_size = ratio > 1.0f ? 1.0f : std::max(ratio, 0.1f);
  set_colour(step_button_colour);
  scrollbar.draw();
  matrix_pop();

  // The step buttons, 50 x 50 pixels each, 60 apart.
  matrix_push();
  matrix_translate(0.0f, 10.0f, 0.01f);
  for (const zvr_wptr<zvr_button>& b : step_buttons) {
    set_colour(step_button_colour);
    draw_scaled(*b, 50.0f, 50.0f);
    matrix_translate(60.0f, 0.0f, 0.0f);
  }
  matrix_pop();

  zvr_scissorstate saved_scissor;
  push_scissor(saved_scissor, x1, grid_bottom, x2 - k_scrollbar_strip, y2);
  matrix_push();
  const float v = scrollbar.getValue();
  matrix_translate(k_gap, H - k_gap + std::max(0.0f, content - visible) * (1.0f - v), 0.01f);
  content_row_max = 0.0f;
  content_total = 0.0f;

  // The cells fill the width left of the scroll bar's strip, which the clip keeps.
  const float grid_width = W - k_scrollbar_strip;
  const float k = (grid_width - 40.0f) / 3.0f;
  const float unit = k / 8.0f;  // pixels per patch box unit
  float x = 0.0f;
  float row = (W - 50.0f) / 4.0f;
  for (std::size_t i = 0; i < patches.size(); ++i) {
    zvr_patch& p = *patches[i];
    if (x == 0.0f) {
      row += k_gap;
      matrix_translate(0.0f, -row, 0.0f);
      content_total += row;
      content_row_max = std::max(content_row_max, row);
      row = 0.0f;
    }
    step_expansion(p);
    const float w = p.get_width() * unit, h = p.get_height() * unit;
    row = std::max(row, h);
    matrix_push();
    matrix_scale(unit, unit, 1.0f);
    draw_patch_cell(p, p.expansion);
    matrix_pop();

    if (i + 1 < patches.size()) {
      const zvr_patch& next = *patches[i + 1];
      if (x + w + k_gap + next.get_width() * unit >= grid_width) {
        matrix_translate(-x, 0.0f, 0.0f);
        x = 0.0f;
      } else {
        x += w + k_gap;
        matrix_translate(w + k_gap, 0.0f, 0.0f);
      }
    }
  }
  matrix_pop();
  pop_scissor(saved_scissor);

  // Scrolls the active patch into view a little every frame.
  if (scroll_to_active) {
    if (const zvr_patch* a = active_patch.get()) {
      const float top_of_buttons = y1 + 10.0f + 50.0f;
      if (a->screen_rect.y1 - k_gap < top_of_buttons)
        scrollbar.zvr_widget::setValue(scrollbar.getValue() - 0.05f);
      else if (a->screen_rect.y2 + k_gap > y2)
        scrollbar.zvr_widget::setValue(scrollbar.getValue() + 0.05f);
    }
  }
  matrix_pop();
}

void zvr_set::draw_patch_cell(zvr_patch& p, float t) {
  const bool collapsed = near_value(t, 0.0f);
  const bool expanded = near_value(t, 1.0f);
  const float pw = p.get_width();

  set_colour(zvr_patch::background_colour);
  p.zvr_widget::draw();
  p.title.set_x2(pw);
  matrix_push();
  matrix_translate(0.0f, 0.0f, 0.01f);
  p.draw_preview();
  matrix_pop();

  // The buttons from the top right corner leftwards.
  const float s = p.get_height() * 0.02f * (collapsed ? 12.0f : 6.0f);
  zvr_widget* buttons[] = {&p.delete_button, &p.minimize_button, &p.pause_button, &p.stop_button, &p.play_button};
  matrix_push();
  matrix_translate(p.box.x2, p.box.y2 - s, 0.02f);
  for (zvr_widget* b : buttons) {
    if (collapsed && (b == &p.delete_button || b == &p.minimize_button)) continue;
    b->set_box(0.0f, 0.0f, s, s);
    matrix_translate(-s, 0.0f, 0.0f);
    set_colour(zvr_patch::control_colour);
    b->draw();
  }
  matrix_pop();

  // The position, white, in the middle of the cell (its upper half when open).
  if (g_glfont) {
    const float rw = p.screen_rect.x2 - p.screen_rect.x1;
    const float rh = p.screen_rect.y2 - p.screen_rect.y1;
    const int size = rw < 42.0f ? 14 : (rw < 54.0f ? 24 : 36);
    matrix_push();
    matrix_translate(p.box.x1, p.box.y1 + (expanded ? 0.5f * p.get_height() : 0.0f), 0.03f);
    set_colour(zvr_patch::number_colour);
    const t_rect4f text_box{0.0f, 0.0f, rw, expanded ? 0.5f * rh : rh};
    g_glfont->draw_text_in_box(wxString::Format("%d", static_cast<int>(p.index)), size, text_box, 1);
    matrix_pop();
  }

  // The title along the bottom edge.
  matrix_push();
  matrix_translate(0.0f, p.box.y1, 0.03f);
  set_colour(active_patch == &p ? zvr_patch::active_title_colour : zvr_patch::control_colour);
  p.title.draw();
  matrix_pop();

  if (!expanded) return;
  // Three rows above the title: keep running, fade in and mode, load index.
  const float row = p.title.get_height();
  matrix_push();
  matrix_translate(0.0f, p.box.y1 + row, 0.03f);
  set_colour(zvr_patch::control_colour);
  p.keep_running_label.draw();
  matrix_push();
  matrix_translate(p.keep_running_label.box.x2, 0.0f, 0.0f);
  if (p.keep_running_toggle.getValue() > 0.5f)
    p.keep_running_toggle.draw();
  else
    p.keep_running_toggle.zvr_button::draw();
  matrix_pop();
  // Each control in the controls' grey: the toggle's drawing leaves its own colour.
  matrix_translate(0.0f, row, 0.0f);
  set_colour(zvr_patch::control_colour);
  p.fade_in_control.draw();
  matrix_push();
  matrix_translate(p.fade_in_control.get_width(), 0.0f, 0.0f);
  set_colour(zvr_patch::control_colour);
  p.fade_mode_choice.draw();
  matrix_pop();
  matrix_translate(0.0f, row, 0.0f);
  set_colour(zvr_patch::control_colour);
  p.load_index_control.draw();
  matrix_pop();
  p.fade_mode_choice.set_enabled(!(p.keep_running_toggle.getValue() > 0.5f));
}
