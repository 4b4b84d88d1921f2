// How a route looks on the main canvas: a dashed line from its source to its
// box and on to its target, the box with the formula and four buttons.
#include <GL/glew.h>

#include <algorithm>

#include "core/gl_state_cache.h"
#include "core/link_entries.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "widgets/route.h"
#include "widgets/text_renderer.h"

namespace {

constexpr t_color4f background_colour{0.15f, 0.15f, 0.15f, 1.0f};
constexpr t_color4f button_colour{0.45f, 0.45f, 0.45f, 1.0f};
constexpr t_color4f text_colour{1.0f, 1.0f, 1.0f, 1.0f};
constexpr t_color4f line_colour{1.0f, 1.0f, 0.0f, 1.0f};
constexpr t_color4f outline_colour{1.0f, 1.0f, 1.0f, 1.0f};
constexpr int32_t live_editor_tab = 2;
constexpr int formula_characters_shown = 12;

// The vertices are read from the caller's memory during glDrawArrays, so no vertex buffer may be
// bound and xy has to stay valid until the call returns.
void draw_strip(const float* xy, int vertex_count, unsigned int mode) {
  glVertexPointer(2, GL_FLOAT, 0, xy);
  glDrawArrays(mode, 0, vertex_count);
}

float rect_width(const t_rect4f& r) { return r.x2 - r.x1; }

}  // namespace

// Created at the first call, so it is ready whichever source file asks first.
t_route_links& route_links() {
  static t_route_links links;
  return links;
}

// Works in pixels and converts at the end. On a canvas of 1700 by 1000, left edges at 200 and 600
// and lower edges at 300 and 500 meet at (400, 400); with no drag and a scale of 0.01 the box is
// 4, 4 to 6, 5. The upper limits there are x = 1400 and y = 850.
t_rect4f zvr_route::place_box(const t_rect4f& s, const t_rect4f& t, const float box_offset[2],
                              const float drag[2], float canvas_w, float canvas_h) {
  float x = (s.x1 + t.x1) / 2.0f + box_offset[0] + drag[0];
  float y = (s.y1 + t.y1) / 2.0f + box_offset[1] + drag[1];
  // The right limit leaves one unit of the two-unit box inside; the top one
  // half a unit above the box's lower side.
  const float right = 0.8235294f * canvas_w;
  const float top = canvas_h - 0.0882353f * canvas_w;
  x = x > right ? right : std::max(x, 10.0f);
  y = y > top ? top : std::max(y, 10.0f);
  // A canvas without width gives scale 0 instead of a division by zero; the box then sits at the
  // origin in its usual size.
  const float k = canvas_w > 0.0f ? 17.0f / canvas_w : 0.0f;
  return {x * k, y * k, x * k + 2.0f, y * k + 1.0f};
}

bool zvr_route::shown() const {
  const t_route_links& links = route_links();
  if (links.editor_tab_kind && links.editor_tab_kind() != live_editor_tab) return false;
  const zvr_widget* from = source.get();
  const zvr_widget* to = target.get();
  if (!from || !to) return false;
  // One toggled end is enough, so a route stays visible until both ends are switched off.
  if (!from->toggled && !to->toggled) return false;
  return rect_width(from->screen_rect) != 0.0f && rect_width(to->screen_rect) != 0.0f;
}

void zvr_route::draw() {
  if (!shown()) return;
  // Both ends are used without a null check here, because shown() has just found them alive.
  const t_rect4f s = source.get()->screen_rect;
  const t_rect4f t = target.get()->screen_rect;

  matrix_push();
  matrix_translate(0.0f, 0.0f, 5.0f);
  // Pick entry and background from the box as the previous frame left it.
  gl_set_color(background_colour);
  zvr_widget::draw();

  const float w = static_cast<float>(canvas_width.load());
  const float h = static_cast<float>(canvas_height.load());
  box = place_box(s, t, offset, drag_delta, w, h);
  const t_rect4f& b = box;
  const float k = w > 0.0f ? 17.0f / w : 0.0f;

  {
    // The previous states are kept and put back in reverse order, so smoothing and stippling do
    // not leak into later drawing.
    const bool smooth_was = gl_set_enabled(GL_LINE_SMOOTH, true);
    const bool stipple_was = gl_set_enabled(GL_LINE_STIPPLE, true);
    gl_set_color(line_colour);
    // The pattern is used from its lowest bit up: four pixels of gap, then four of line, repeated.
    glLineStipple(1, 0xF0F0);
    // Each line has a slanted half at the widget and a level half along the box's lower edge, with
    // the bend midway in x. It leaves the source at its lower right corner and reaches the target
    // at its lower left.
    const float from_source[] = {s.x2 * k, s.y1 * k, (s.x2 * k + b.x1) / 2.0f, b.y1, b.x1, b.y1};
    const float to_target[] = {b.x2, b.y1, (b.x2 + t.x1 * k) / 2.0f, b.y1, t.x1 * k, t.y1 * k};
    draw_strip(from_source, 3, GL_LINE_STRIP);
    draw_strip(to_target, 3, GL_LINE_STRIP);
    gl_set_enabled(GL_LINE_STIPPLE, stipple_was);
    gl_set_enabled(GL_LINE_SMOOTH, smooth_was);
  }

  matrix_translate(0.0f, 0.0f, 0.01f);
  gl_set_color(text_colour);
  if (g_glfont) {
    // The text is placed from the current origin: the box's corner.
    matrix_push();
    matrix_translate(b.x1, b.y1, 0.0f);
    // Only the drawn text is cut to its first characters; the formula itself stays whole.
    g_glfont->draw_text_in_box(formula.Left(formula_characters_shown), 18, screen_rect, 0);
    matrix_pop();
  }
  gl_set_color(outline_colour);
  const float outline[] = {b.x1, b.y1, b.x1, b.y2, b.x2, b.y2, b.x2, b.y1};
  draw_strip(outline, 4, GL_LINE_LOOP);

  matrix_translate(0.0f, 0.0f, 0.01f);
  matrix_push();
  matrix_translate(b.x2 - 1.1f, b.y2 - 0.3f, 0.0f);
  matrix_scale(0.2f, 0.2f, 1.0f);
  for (zvr_route_button* button : {&pause_button, &maximize_button, &minimize_button, &delete_button}) {
    // Moves before drawing, so the first button already stands one width to the right, and the
    // steps are scaled by 0.2. With button boxes from 0 to 1 in x, the row runs from 0.9 to 0.1
    // units left of the box's right edge. All four take their step from the delete button's width.
    matrix_translate(rect_width(delete_button.box), 0.0f, 0.0f);
    gl_set_color(button_colour);
    button->draw();
  }
  matrix_pop();
  matrix_pop();
}

// Empty because draw already outlines the box.
void zvr_route::draw_outline() {}

std::vector<std::string> t_route_links::unfilled() const {
  // A new entry changes the size of the struct and stops the build here until the count is
  // adapted, a reminder to list the entry below as well.
  static_assert(sizeof(t_route_links) == link_table_size(1), "every entry is listed here");
  return unfilled_link_entries({
      link_entry("editor_tab_kind", editor_tab_kind),
  });
}
