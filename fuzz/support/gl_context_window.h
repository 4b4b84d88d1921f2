#pragma once
#include <memory>

class wxFrame;
class wxGLCanvas;
class wxGLContext;

namespace zvr_fuzz {

// A top-level window with an OpenGL canvas and a compatibility-profile
// context, realised once and then hidden, its context left current with
// GLEW initialised: for readers that hand what they read to GL. Needs the
// display environment (start_environment with t_toolkit::display).
class gl_context_window {
 public:
  gl_context_window(int width, int height);
  ~gl_context_window();
  gl_context_window(const gl_context_window&) = delete;
  gl_context_window& operator=(const gl_context_window&) = delete;

  bool ok() const { return ok_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  wxFrame* frame_ = nullptr;  // owned by the toolkit; destroyed in the destructor
  wxGLCanvas* canvas_ = nullptr;
  std::unique_ptr<wxGLContext> context_;
  int width_, height_;
  bool ok_ = false;
};

// Exits with a message when no GL context can be made.
void require_gl(const gl_context_window& window, const char* target);

}  // namespace zvr_fuzz
