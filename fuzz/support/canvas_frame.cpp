/*
 * Resets GL and picking to a fresh frame, so that a control can be drawn on its own.
 */
#include "canvas_frame.h"

#include <GL/glew.h>

#include "widgets/pick_list.h"
#include "widget_frame.h"

namespace zvr_fuzz {

void begin_canvas_frame(int width, int height) {
  zvr_test::begin_widget_frame(width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  pick_list_begin_frame(64);
}

}  // namespace zvr_fuzz
