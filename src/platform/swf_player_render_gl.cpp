// The player's OpenGL render handler: fixed-function triangles in stage twips.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/swf_player_render.h"

namespace zvr_platform {
namespace swf {

namespace {

// The installed handler. Main thread only.
render_handler*& installed_handler() {
  static render_handler* handler = nullptr;
  return handler;
}

class render_handler_ogl final : public render_handler {
 public:
  void begin_display(int x, int y, int width, int height, int32_t x_min, int32_t x_max, int32_t y_min,
                     int32_t y_max, bool has_background, rgba background) override {
    // Everything changed here comes back in end_display, whatever the caller
    // keeps of its own.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    if (program_ != 0) glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Stage y grows downwards; its top lands on the framebuffer's top row.
    glOrtho(x_min, x_max, y_max, y_min, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(x, y, width, height);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (has_background) {
      glColor4ub(background.r, background.g, background.b, 255);
      glBegin(GL_QUADS);
      glVertex2i(x_min, y_min);
      glVertex2i(x_max, y_min);
      glVertex2i(x_max, y_max);
      glVertex2i(x_min, y_max);
      glEnd();
    }
  }

  void draw_mesh(const mesh& triangles, const matrix& placement, rgba colour) override {
    if (colour.a == 0) return;
    const GLfloat m[16] = {placement.a, placement.b, 0.0f, 0.0f, placement.c,  placement.d,  0.0f, 0.0f,
                           0.0f,        0.0f,        1.0f, 0.0f, placement.tx, placement.ty, 0.0f, 1.0f};
    glPushMatrix();
    glMultMatrixf(m);
    glColor4ub(colour.r, colour.g, colour.b, colour.a);
    glBegin(GL_TRIANGLES);
    for (const point& p : triangles.triangles) glVertex2f(p.x, p.y);
    glEnd();
    glPopMatrix();
  }

  void end_display() override {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    if (program_ != 0) glUseProgram(static_cast<GLuint>(program_));
    program_ = 0;
    glPopAttrib();  // the matrix mode and viewport among them
  }

 private:
  GLint program_ = 0;  // the caller's program, bound again at the end
};

}  // namespace

std::unique_ptr<render_handler> create_render_handler_ogl() { return std::make_unique<render_handler_ogl>(); }

void set_render_handler(render_handler* handler) { installed_handler() = handler; }

render_handler* get_render_handler() { return installed_handler(); }

}  // namespace swf
}  // namespace zvr_platform
