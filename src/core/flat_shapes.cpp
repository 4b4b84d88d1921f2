/*
 * Draws rectangles from corners listed around the edge, an order that suits both fan and line
 * loop.
 */
#include "core/flat_shapes.h"

#include <GL/glew.h>

void fill_rect(float x1, float y1, float x2, float y2) {
  const GLfloat v[8] = {x1, y1, x1, y2, x2, y2, x2, y1};
  // GL keeps only the pointer, so the draw must happen while v exists.
  glVertexPointer(2, GL_FLOAT, 0, v);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

void outline_rect(float x1, float y1, float x2, float y2) {
  const GLfloat v[8] = {x1, y1, x1, y2, x2, y2, x2, y1};
  glVertexPointer(2, GL_FLOAT, 0, v);
  glDrawArrays(GL_LINE_LOOP, 0, 4);
}
