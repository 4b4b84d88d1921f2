/*
 * Mirrors the scissor flag and box in one static record and passes changes on to GL. push_scissor
 * copies the current state to the caller's record and narrows the box; pop_scissor puts that
 * record back, so nested pairs must close in reverse order. A direct glScissor call elsewhere
 * would leave the record stale, and scissor_set_box could then skip a call that GL needs.
 */
#include "core/scissor_state.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "core/float_compare.h"
#include "core/gl_state_cache.h"
#include "core/process_state.h"

namespace {

zvr_scissorstate& state() {
  static zvr_scissorstate s;
  return s;
}

}  // namespace

const zvr_scissorstate& scissor_current() { return state(); }

void scissor_set_box(float x, float y, float w, float h) {
  // A box made of a degenerate transform clips everything rather than
  // handing GL an undefined conversion.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) x = y = w = h = 0.0f;
  zvr_scissorstate& s = state();
  if (floats_equal(x, s.x) && floats_equal(y, s.y) && floats_equal(w, s.width) &&
      floats_equal(h, s.height))
    return;
  s.x = x;
  s.y = y;
  s.width = w;
  s.height = h;
  glScissor(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w),
            static_cast<GLsizei>(h));
}

bool scissor_set_enabled(bool enabled) {
  state().enabled = enabled;
  return gl_set_enabled(GL_SCISSOR_TEST, enabled);
}

void push_scissor(zvr_scissorstate& saved, float x1, float y1, float x2, float y2) {
  const zvr_scissorstate current = state();
  saved = zvr_scissorstate{};
  saved.enabled = current.enabled;
  float nx, ny, nw, nh;
  if (current.enabled) {
    saved.x = current.x;
    saved.y = current.y;
    saved.width = current.width;
    saved.height = current.height;
    const float cx2 = current.x + current.width, cy2 = current.y + current.height;
    // Touching edges count as overlap and give a zero-sized side. Current x 0 to 100 with new x 50
    // to 200 gives left 50, right 100, width 50.
    if (x1 <= cx2 && current.x <= x2 && y1 <= cy2 && current.y <= y2) {
      const float left = std::max(x1, current.x), bottom = std::max(y1, current.y);
      const float right = std::min(x2, cx2), top = std::min(y2, cy2);
      nx = left;
      ny = bottom;
      nw = right - left;
      nh = top - bottom;
    } else {
      // Without overlap the empty box clips everything, so nothing shows outside the enclosing
      // box.
      nx = ny = nw = nh = 0.0f;
    }
  } else {
    scissor_set_enabled(true);
    nx = x1;
    ny = y1;
    nw = x2 - x1;
    nh = y2 - y1;
  }
  scissor_set_box(nx, ny, nw, nh);
}

void pop_scissor(const zvr_scissorstate& saved) {
  if (saved.enabled) {
    scissor_set_enabled(true);
    scissor_set_box(saved.x, saved.y, saved.width, saved.height);
  } else {
    scissor_set_enabled(false);
    // Sets the box although the test is off, so that enabling it alone later starts from the whole
    // canvas.
    scissor_set_box(0.0f, 0.0f, static_cast<float>(canvas_width), static_cast<float>(canvas_height));
  }
}

// Makes no GL call; only the record goes back to disabled with a zero box.
void scissor_state_reset() { state() = zvr_scissorstate{}; }
