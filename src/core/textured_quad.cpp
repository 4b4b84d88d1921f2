#include "core/textured_quad.h"

#include <GL/glew.h>

#include "core/matrix_stack.h"
#include "core/process_state.h"

void draw_textured_rect(const t_rect4f& tex, const t_rect4f& v, unsigned int texture,
                        bool draw_outline, const t_color4f& fill, const t_color4f& outline) {
  glEnable(GL_TEXTURE_2D);
  if (texture != 0) glBindTexture(GL_TEXTURE_2D, texture);
  gl_set_color(fill);

  const GLfloat vertices[8] = {v.x1, v.y1, v.x1, v.y2, v.x2, v.y2, v.x2, v.y1};
  const GLfloat coords[8] = {tex.x1, tex.y1, tex.x1, tex.y2, tex.x2, tex.y2, tex.x2, tex.y1};
  glVertexPointer(2, GL_FLOAT, 0, vertices);
  glTexCoordPointer(2, GL_FLOAT, 0, coords);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);

  if (texture != 0) glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);

  if (draw_outline) {
    matrix_translate(0.0f, 0.0f, 0.01f);
    gl_set_color(outline);
    glDrawArrays(GL_LINE_LOOP, 0, 4);
    matrix_translate(0.0f, 0.0f, -0.01f);
  }
}

void draw_texture_fitted(int texture_width, unsigned int texture, int texture_height,
                         const t_rect4f& box, const std::function<void()>& setup) {
  // The fitting divides by both sides.
  if (texture_width <= 0 || texture_height <= 0 || canvas_width <= 0) return;
  const float box_w = box.x2 - box.x1, box_h = box.y2 - box.y1;
  const float full_h = static_cast<float>(texture_height) * box_w / static_cast<float>(texture_width);
  if (full_h == 0.0f) return;  // a box of no width
  const float ratio = box_h / full_h;
  float w = box_w, h = full_h;
  if (!(ratio >= 1.0f)) {
    w *= ratio;
    h *= ratio;
  }
  const float left = (box.x1 + box.x2) * 0.5f - w * 0.5f;
  const float bottom = (box.y1 + box.y2) * 0.5f - h * 0.5f;

  matrix_mode(GL_MODELVIEW);
  matrix_push();
  const float z = matrix_get(GL_MODELVIEW_MATRIX)[3][2];
  glm::mat4 placed(1.0f);
  placed[3][2] = z;
  matrix_load(placed);

  const float unit = static_cast<float>(canvas_width) / 17.0f;
  matrix_translate(left / unit, bottom / unit, 0.0f);
  matrix_scale(w < 0.0f ? 1.0f : w / unit, h < 0.0f ? 1.0f : h / unit, 1.0f);
  if (setup) setup();
  draw_textured_rect({0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, texture, false, white_color,
                     grey_color);
  matrix_mode(GL_MODELVIEW);
  matrix_pop();
}

void draw_multitexture_quad(int units, float s_range, float t_range, float low, float high) {
  const GLfloat vertices[8] = {low, low, low, high, high, high, high, low};
  const GLfloat coords[8] = {0.0f, 0.0f, 0.0f, t_range, s_range, t_range, s_range, 0.0f};
  glVertexPointer(2, GL_FLOAT, 0, vertices);
  for (int unit = units - 1; unit >= 0; --unit) {
    glClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
  }
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  for (int unit = units - 1; unit >= 0; --unit) {
    glClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glClientActiveTexture(GL_TEXTURE0);
}

void draw_texture_over_viewport(unsigned int texture, const t_color4f& fill) {
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  matrix_load_identity();
  matrix_mode(GL_PROJECTION);
  matrix_push();
  matrix_load_identity();
  matrix_ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
  draw_textured_rect({0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, texture, false, fill, fill);
  matrix_pop();
  matrix_mode(GL_MODELVIEW);
  matrix_pop();
}
