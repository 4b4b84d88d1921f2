// Drawing into the mask: the mask and what an operation draws over it,
// rendered offscreen at the mask's size and read back as its new pixels.
#include <GL/glew.h>

#include <string>

#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "keystone/bitmask.h"
#include "widgets/text_renderer.h"

namespace {

// A framebuffer object for one scope, and the binding before it back after.
class framebuffer_scope {
 public:
  framebuffer_scope() {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_);
    glGenFramebuffers(1, &name_);
    glBindFramebuffer(GL_FRAMEBUFFER, name_);
  }
  ~framebuffer_scope() {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_));
    glDeleteFramebuffers(1, &name_);
  }
  framebuffer_scope(const framebuffer_scope&) = delete;
  framebuffer_scope& operator=(const framebuffer_scope&) = delete;

 private:
  GLuint name_ = 0;
  GLint previous_ = 0;
};

// Projection and model-view for the unit square over the mask, the viewport
// and the canvas viewport the text renderer places text in, all restored after.
class mask_space_scope {
 public:
  mask_space_scope(int32_t w, int32_t h) : canvas_(canvas_viewport()) {
    glGetIntegerv(GL_VIEWPORT, viewport_);
    glViewport(0, 0, w, h);
    set_canvas_viewport(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
  }
  ~mask_space_scope() {
    set_canvas_viewport(canvas_.x, canvas_.y, canvas_.width, canvas_.height);
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
  }
  mask_space_scope(const mask_space_scope&) = delete;
  mask_space_scope& operator=(const mask_space_scope&) = delete;

 private:
  t_viewport4f canvas_;
  GLint viewport_[4] = {0, 0, 0, 0};
  // Popped after the viewports are put back, as the body of the destructor runs first.
  const unit_square_matrices matrices_;
};

}  // namespace

void zvr_bitmask::render_into_mask(void (zvr_bitmask::*operation)()) {
  if (pixels.empty() || !texture || width <= 0 || height <= 0) return;
  const framebuffer_scope fbo;
  const mask_space_scope space(width, height);
  const zvr_gl_texture target;
  glBindTexture(GL_TEXTURE_RECTANGLE, target.get());
  glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGB, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, target.get(), 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return;
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const bool depth_was = gl_set_enabled(GL_DEPTH_TEST, false);
  const bool blend_was = gl_set_enabled(GL_BLEND, true);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The mask as it is.
  const bool texturing_was = gl_set_enabled(GL_TEXTURE_RECTANGLE, true);
  glBindTexture(GL_TEXTURE_RECTANGLE, texture.get());
  gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(0.0f, 0.0f);
  glTexCoord2f(w, 0.0f);
  glVertex2f(1.0f, 0.0f);
  glTexCoord2f(w, h);
  glVertex2f(1.0f, 1.0f);
  glTexCoord2f(0.0f, h);
  glVertex2f(0.0f, 1.0f);
  glEnd();
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  gl_set_enabled(GL_TEXTURE_RECTANGLE, texturing_was);

  // The text renderer draws from client arrays.
  glBindVertexArray(0);
  const GLboolean vertex_array_was = glIsEnabled(GL_VERTEX_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  (this->*operation)();
  if (!vertex_array_was) glDisableClientState(GL_VERTEX_ARRAY);

  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
  gl_set_enabled(GL_BLEND, blend_was);
  gl_set_enabled(GL_DEPTH_TEST, depth_was);
  upload(0, 0, width, height);
}

void zvr_bitmask::draw_crosshair_comment() {
  wxString comment;
  {
    SingletonAccessor<zvr_config> cfg;
    comment = cfg->get_string("/keystone/", "crosshair_comment", "");
    if (comment.IsEmpty()) {
      comment = "Screen 1";
      cfg->set_string("/keystone/", "crosshair_comment", comment);
    }
  }
  const int cw = canvas_width.load();
  if (!g_glfont || cw <= 0) return;
  // The text renderer counts 17 units to the canvas width: this lands the
  // text's start on the crosshair's mask pixel.
  const double unit = 17.0 / cw;
  gl_set_color(0.0f, 0.0f, 0.0f, 1.0f);
  matrix_push();
  matrix_translate(static_cast<float>(mask_x * width * unit), static_cast<float>(mask_y * height * unit), 0.0f);
  g_glfont->draw_string(18, std::string(comment.mb_str(wxConvISO8859_1)), 0.0, 4.0);
  matrix_pop();
}
