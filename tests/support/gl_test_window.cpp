/*
 * Opens a window with an OpenGL canvas, makes its context current and loads the GL entry points,
 * so that tests can draw and read pixels back. The constructor sets ok_ only as its last step; an
 * early return leaves it false. The pixel readers use whichever context is current.
 */
#include "gl_test_window.h"

#include <GL/glew.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>

#include "test_environment.h"

namespace zvr_test {

gl_test_window::gl_test_window(int width, int height) : width_(width), height_(height) {
  if (!have_display()) return;
  frame_ = new wxFrame(nullptr, wxID_ANY, "zvr test", wxPoint(0, 0), wxDefaultSize);
  frame_->SetClientSize(width, height);
  wxGLAttributes attrs;
  attrs.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8).EndList();
  canvas_ = new wxGLCanvas(frame_, attrs, wxID_ANY, wxPoint(0, 0), wxSize(width, height));
  wxGLContextAttrs ctx;
  ctx.PlatformDefaults().CompatibilityProfile().EndList();
  context_ = std::make_unique<wxGLContext>(canvas_, nullptr, &ctx);
  frame_->Show();
  // Showing a window takes effect through events, so the canvas gets up to 3000 ms to appear at
  // its width before the context is made current.
  pump_until([this] { return canvas_->IsShownOnScreen() && canvas_->GetClientSize().x == width_; }, 3000);
  pump_events(30);
  if (!context_->IsOK() || !make_current()) return;
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) return;
  glGetError();  // glewInit may leave GL_INVALID_ENUM behind
  glViewport(0, 0, width_, height_);
  ok_ = true;
}

gl_test_window::~gl_test_window() {
  // The context goes before the canvas it was made for. Destroy() defers the deletion of a frame,
  // so events are pumped to let it happen.
  context_.reset();
  if (frame_) {
    frame_->Destroy();
    pump_events(5);
  }
}

bool gl_test_window::make_current() { return canvas_ && context_ && canvas_->SetCurrent(*context_); }

void gl_test_window::swap() {
  if (canvas_) canvas_->SwapBuffers();
}

std::array<uint8_t, 4> gl_test_window::read_pixel(int x, int y) const {
  std::array<uint8_t, 4> px{};
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

std::vector<uint8_t> gl_test_window::read_rgba(int x, int y, int w, int h) const {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

}  // namespace zvr_test
