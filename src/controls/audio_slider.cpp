#include "controls/audio_slider.h"

#include <algorithm>

#include <GL/glew.h>

#include "controls/control_drawing.h"
#include "core/gl_state_cache.h"
#include "core/scissor_state.h"

zvr_audioslider::~zvr_audioslider() = default;

namespace {
// The three bands as quads, one colour per vertex.
void draw_meter(const t_rect4f& b, float alpha) {
  const float h = b.y2 - b.y1;
  const float ya = b.y1 + 0.33f * h, yb = b.y1 + 0.66f * h;
  const GLfloat v[24] = {b.x1, b.y1, b.x2, b.y1, b.x2, ya, b.x1, ya,  //
                         b.x1, ya,   b.x2, ya,   b.x2, yb, b.x1, yb,  //
                         b.x1, yb,   b.x2, yb,   b.x2, b.y2, b.x1, b.y2};
  const GLfloat g[4] = {0, 1, 0, alpha}, y[4] = {1, 1, 0, alpha}, r[4] = {1, 0, 0, alpha};
  const GLfloat* per_vertex[12] = {g, g, y, y, y, y, y, y, y, y, r, r};
  GLfloat c[48];
  for (int i = 0; i < 12; ++i)
    for (int k = 0; k < 4; ++k) c[i * 4 + k] = per_vertex[i][k];
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(4, GL_FLOAT, 0, c);
  glVertexPointer(2, GL_FLOAT, 0, v);
  glDrawArrays(GL_QUADS, 0, 12);
  glDisableClientState(GL_COLOR_ARRAY);
  // A colour array leaves GL's current colour undefined: give it the cached one back.
  const t_color4f& cached = gl_current_color();
  glColor4f(cached.r, cached.g, cached.b, cached.a);
}
}  // namespace

void zvr_audioslider::draw() {
  if (horizontal) {
    zvr_slider::draw();
    return;
  }
  z_offset_scope z;
  gl_set_color(0.0f, 0.0f, 0.0f, 0.0f);
  zvr_widget::draw();  // the pick entry only
  z.step(0.01f);
  draw_meter(box, 0.4f);

  z.step(0.01f);
  {
    zvr_scissorstate saved;
    // A negative height would be refused by GL, leaving the meter unclipped.
    const float lit = std::max(0.0f, static_cast<float>((screen_rect.y2 - screen_rect.y1) * level));
    push_scissor(saved, screen_rect.x1, screen_rect.y1, screen_rect.x2, screen_rect.y1 + lit);
    draw_meter(box, 1.0f);
    pop_scissor(saved);
  }

  z.step(0.01f);
  gl_set_color(1.0f, 1.0f, 1.0f, 0.3f);
  fill_rect(box.x1, box.y1, box.x1 + 0.5f * (box.x2 - box.x1), box.y1 + (box.y2 - box.y1) * getValue());
}
