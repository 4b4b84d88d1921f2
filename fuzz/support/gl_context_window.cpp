/*
 * Builds the frame, canvas and context in that order, makes the context current and initialises
 * GLEW. A failed step returns early with ok_ still false, which require_gl turns into exit status
 * 1. Events are pumped by hand, because the constructor must wait for the window to appear.
 */
#include "gl_context_window.h"

#include <GL/glew.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <wx/frame.h>
#include <wx/glcanvas.h>

#include "fuzz_environment.h"

namespace zvr_fuzz {

gl_context_window::gl_context_window(int width, int height) : width_(width), height_(height) {
  frame_ = new wxFrame(nullptr, wxID_ANY, "zvr fuzz", wxPoint(0, 0), wxDefaultSize);
  frame_->SetClientSize(width, height);
  wxGLAttributes attrs;
  attrs.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8).EndList();
  canvas_ = new wxGLCanvas(frame_, attrs, wxID_ANY, wxPoint(0, 0), wxSize(width, height));
  wxGLContextAttrs ctx;
  ctx.PlatformDefaults().CompatibilityProfile().EndList();
  context_ = std::make_unique<wxGLContext>(canvas_, nullptr, &ctx);
  // SetCurrent needs a realised window: shown once, hidden again after.
  frame_->Show();
  // Waits 5 seconds at most; running out of time is no failure in itself, as SetCurrent below
  // decides.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!canvas_->IsShownOnScreen() && std::chrono::steady_clock::now() < end) pump_events(10);
  pump_events(30);
  if (!context_->IsOK() || !canvas_->SetCurrent(*context_)) return;
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) return;
  glGetError();  // glewInit may leave GL_INVALID_ENUM behind
  glViewport(0, 0, width_, height_);
  frame_->Hide();
  pump_events(5);
  // Made current again after hiding, and this last result is what ok() reports.
  ok_ = canvas_->SetCurrent(*context_);
}

gl_context_window::~gl_context_window() {
  // The context goes before the frame that holds its canvas. Destroy() may defer the deletion, so
  // events are pumped to let it happen.
  context_.reset();
  if (frame_) {
    frame_->Destroy();
    pump_events(5);
  }
}

void require_gl(const gl_context_window& window, const char* target) {
  if (window.ok()) return;
  std::fprintf(stderr, "%s: no OpenGL context on the X display\n", target);
  std::_Exit(1);
}

}  // namespace zvr_fuzz
