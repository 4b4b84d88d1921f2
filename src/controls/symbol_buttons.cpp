/*
 * Draws the symbols of the transport, arrow and maximize buttons and flips the toggle state of
 * those that have one. Each draw lets zvr_button paint the background first and then puts its
 * symbol on top, either with the depth test off or moved by a small z step, since both lie in the
 * same plane. Most symbols are placed through box_frame, which turns fractions of the button's box
 * into coordinates. The toggle state changes in on_mouse or setValue, and the next draw picks the
 * symbol from it.
 */
#include "controls/symbol_buttons.h"

#include <GL/glew.h>

#include "controls/control_drawing.h"
#include "core/float_compare.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"

namespace {

constexpr t_color4f symbol_colour{0.05f, 0.05f, 0.05f, 1.0f};
constexpr t_color4f pause_off_colour{0.6f, 0.0f, 0.0f, 1.0f};

// Points given as fractions of the box.
struct box_frame {
  float x1, y1, w, h;
  explicit box_frame(const t_rect4f& b) : x1(b.x1), y1(b.y1), w(b.x2 - b.x1), h(b.y2 - b.y1) {}
  float x(float a) const { return x1 + a * w; }
  float y(float b) const { return y1 + b * h; }
  void triangle(float ax, float ay, float bx, float by, float cx, float cy) const {
    fill_triangle(x(ax), y(ay), x(bx), y(by), x(cx), y(cy));
  }
  void bar(float ax, float ay, float bx, float by) const { fill_rect(x(ax), y(ay), x(bx), y(by)); }
};

void draw_pause_bars(const t_rect4f& box, bool state) {
  // The bars share the button's plane, where the depth test could reject them.
  capability_scope no_depth(GL_DEPTH_TEST, false);
  gl_set_color(state ? symbol_colour : pause_off_colour);
  const box_frame f(box);
  f.bar(0.2f, 0.2f, 0.4f, 0.8f);
  f.bar(0.6f, 0.2f, 0.8f, 0.8f);
}

}  // namespace

zvr_toggleable_playbutton_base::~zvr_toggleable_playbutton_base() = default;

void zvr_toggleable_playbutton_base::on_mouse(const t_widget_mouse_event& event) {
  // The state flips before the base class handles the event, so whatever the base sets off already
  // sees the new state.
  if (event.kind == 1) toggle_state = !toggle_state;
  zvr_button::on_mouse(event);
}

zvr_playbutton::~zvr_playbutton() = default;

void zvr_playbutton::draw_play_triangle() const {
  gl_set_color(symbol_colour);
  box_frame(box).triangle(0.29f, 0.8f, 0.79f, 0.5f, 0.29f, 0.2f);
}

void zvr_playbutton::draw() {
  zvr_button::draw();
  z_offset_scope z;
  z.step(0.01f);
  // play_symbol_only keeps the triangle in both states; otherwise the toggled button shows a
  // filled block.
  if (!toggle_state || play_symbol_only) {
    draw_play_triangle();
  } else {
    gl_set_color(symbol_colour);
    box_frame(box).bar(0.25f, 0.2f, 0.75f, 0.8f);
  }
}

zvr_pausebutton::~zvr_pausebutton() = default;

void zvr_pausebutton::draw() {
  zvr_button::draw();
  draw_pause_bars(box, toggle_state);
}

void zvr_pausebutton::setValue(float v) {
  zvr_button::setValue(v);
  // Reads the value back after the base has stored it. Only a value equal to 1 flips the state, so
  // setting 0 changes nothing, while setting 1 twice flips it twice and ends where it began.
  if (floats_equal(getValue(), 1.0f)) toggle_state = !toggle_state;
}

zvr_playpausebutton::~zvr_playpausebutton() = default;

void zvr_playpausebutton::draw() {
  // Shows the pause bars while untoggled and the play triangle once toggled. The untoggled path
  // returns before the z scope exists, as the pause drawing turns the depth test off instead.
  if (!toggle_state) {
    zvr_pausebutton::draw();
    return;
  }
  z_offset_scope z;
  z.step(0.01f);
  zvr_button::draw();
  // A second step lifts the triangle above the background just drawn at the first one.
  z.step(0.01f);
  draw_play_triangle();
}

zvr_arrowbutton::~zvr_arrowbutton() = default;

void zvr_arrowbutton::draw() {
  zvr_button::draw();
  capability_scope no_depth(GL_DEPTH_TEST, false);
  gl_set_color(symbol_colour);
  const float x1 = box.x1, y1 = box.y1, h = box.y2 - box.y1;
  switch (direction) {
    case 0:
      fill_triangle(x1 + 0.25f, y1 + 0.2f * h, x1 + 0.5f, y1 + 0.7f * h, x1 + 0.75f, y1 + 0.2f * h);
      break;
    case 1:
      fill_triangle(x1 + 0.25f, y1 + 0.7f * h, x1 + 0.5f, y1 + 0.2f * h, x1 + 0.75f, y1 + 0.7f * h);
      break;
    case 2:
      fill_triangle(x1 + 0.25f, y1 + 0.2f * h, x1 + 0.25f, y1 + 0.7f * h, x1 + 0.75f, y1 + 0.5f * h);
      break;
    case 3:
      fill_triangle(x1 + 0.75f, y1 + 0.2f * h, x1 + 0.75f, y1 + 0.7f * h, x1 + 0.25f, y1 + 0.5f * h);
      break;
    default:
      // Other direction values leave the plain button.
      break;  // no visible arrow
  }
}

zvr_maximizebutton::~zvr_maximizebutton() = default;

void zvr_maximizebutton::draw() {
  zvr_button::draw();
  capability_scope no_depth(GL_DEPTH_TEST, false);
  gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
  const float inset = 1.0f / 6.0f;
  outline_rect(box.x1 + inset, box.y1 + inset, box.x2 - inset, box.y2 - inset);
}

zvr_skiptonextbutton::~zvr_skiptonextbutton() = default;

void zvr_skiptonextbutton::draw() {
  zvr_button::draw();
  capability_scope no_depth(GL_DEPTH_TEST, false);
  gl_set_color(symbol_colour);
  const box_frame f(box);
  f.triangle(0.15f, 0.8f, 0.5f, 0.5f, 0.15f, 0.2f);
  modelview_scope keep;
  // Moves the same triangle right by its own width, 0.5 - 0.15 = 0.35 of the box, so the second
  // starts at the tip of the first and ends at 0.85. The modelview scope confines the shift to
  // this symbol.
  matrix_translate(0.35f * f.w, 0.0f, 0.0f);
  f.triangle(0.15f, 0.8f, 0.5f, 0.5f, 0.15f, 0.2f);
}

zvr_stepnextbutton::~zvr_stepnextbutton() = default;

void zvr_stepnextbutton::draw() {
  zvr_button::draw();
  capability_scope no_depth(GL_DEPTH_TEST, false);
  gl_set_color(symbol_colour);
  const box_frame f(box);
  f.triangle(0.2f, 0.8f, 0.75f, 0.5f, 0.2f, 0.2f);
  // The bar begins at 0.75, exactly where the triangle's tip ends.
  f.bar(0.75f, 0.2f, 0.85f, 0.8f);
}

zvr_stepprevbutton::~zvr_stepprevbutton() = default;

void zvr_stepprevbutton::draw() {
  zvr_button::draw();
  capability_scope no_depth(GL_DEPTH_TEST, false);
  gl_set_color(symbol_colour);
  const box_frame f(box);
  f.triangle(0.75f, 0.8f, 0.2f, 0.5f, 0.75f, 0.2f);
  f.bar(0.1f, 0.2f, 0.2f, 0.8f);
}

zvr_stepfirstbutton::~zvr_stepfirstbutton() = default;

void zvr_stepfirstbutton::draw() {
  zvr_button::draw();
  capability_scope no_depth(GL_DEPTH_TEST, false);
  gl_set_color(symbol_colour);
  const box_frame f(box);
  f.triangle(0.75f, 0.8f, 0.2f, 0.5f, 0.75f, 0.2f);
  // This bar covers the tip at 0.2; the next one stands 0.02 of the width further left, which
  // leaves a thin gap between the two.
  f.bar(0.16f, 0.2f, 0.25f, 0.8f);
  f.bar(0.05f, 0.2f, 0.14f, 0.8f);
}
