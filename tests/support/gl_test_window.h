#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class wxFrame;
class wxGLCanvas;
class wxGLContext;

namespace zvr_test {

// A real top-level window with an OpenGL canvas and a compatibility-profile
// context, shown and current, for tests that draw and read pixels back.
class gl_test_window {
 public:
  gl_test_window(int width, int height);
  ~gl_test_window();
  gl_test_window(const gl_test_window&) = delete;
  gl_test_window& operator=(const gl_test_window&) = delete;

  bool ok() const { return ok_; }
  bool make_current();
  void swap();

  wxFrame* frame() const { return frame_; }
  wxGLCanvas* canvas() const { return canvas_; }
  wxGLContext* context() const { return context_.get(); }
  int width() const { return width_; }
  int height() const { return height_; }

  // Pixels of the current read buffer, origin at the bottom left.
  std::array<uint8_t, 4> read_pixel(int x, int y) const;
  std::vector<uint8_t> read_rgba(int x, int y, int w, int h) const;

 private:
  wxFrame* frame_ = nullptr;  // owned by the toolkit; destroyed in the destructor
  wxGLCanvas* canvas_ = nullptr;
  std::unique_ptr<wxGLContext> context_;
  int width_, height_;
  bool ok_ = false;
};

}  // namespace zvr_test
