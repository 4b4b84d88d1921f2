// What the keystone benchmarks' worlds start from.
#pragma once
#include <GL/glew.h>

#include <array>
#include <chrono>
#include <memory>

#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "widgets/widget_registry.h"

namespace zvr_bench {

// A small GL window left current, the settings (with the render size when
// one is given) and a widget registry. A world built on it returns early
// when !ok(), and frees its own GL objects and widgets in its destructor,
// before this one drops the registry.
class keystone_bench_base {
 public:
  explicit keystone_bench_base(int render_width = 0, int render_height = 0)
      : window(std::make_unique<zvr_test::gl_test_window>(64, 64)) {
    if (!window->ok()) return;
    settings = std::make_unique<SingletonAccessor<zvr_config>>();
    if (render_width > 0 && render_height > 0) {
      (*settings)->set_bool("/windows/out/", "use_different_rendersize", true);
      (*settings)->set_int("/windows/out/", "rendersizeX", render_width);
      (*settings)->set_int("/windows/out/", "rendersizeY", render_height);
    }
    g_widgetregistry = new zvr_widgetregistry;
    gl_state_cache_reset();
    matrix_stacks_reset();
  }
  ~keystone_bench_base() {
    if (!ok()) return;
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
  }
  keystone_bench_base(const keystone_bench_base&) = delete;
  keystone_bench_base& operator=(const keystone_bench_base&) = delete;

  bool ok() const { return window && window->ok(); }

  std::unique_ptr<zvr_test::gl_test_window> window;
  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
};

// Starts a pass into a framebuffer of w x h: cleared, the unit square over it
// (depths within +-depth) and `source` bound as the 2D texture.
inline void begin_unit_square_pass(GLuint framebuffer, int w, int h, float depth, GLuint source) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, w, h);
  glClear(GL_COLOR_BUFFER_BIT);
  matrix_mode(GL_PROJECTION);
  matrix_load_identity();
  matrix_ortho(0.0f, 1.0f, 0.0f, 1.0f, -depth, depth);
  matrix_mode(GL_MODELVIEW);
  matrix_load_identity();
  gl_set_enabled(GL_TEXTURE_2D, true);
  glBindTexture(GL_TEXTURE_2D, source);
}

// Tile k of count in a near-square grid over the unit square (projectors
// side by side), as x1, y1, x2, y2.
inline std::array<float, 4> grid_tile(int k, int count) {
  int columns = 1;
  while (columns * columns < count) ++columns;
  const int rows = (count + columns - 1) / columns;
  const float w = 1.0f / static_cast<float>(columns), h = 1.0f / static_cast<float>(rows);
  const float x = static_cast<float>(k % columns) * w, y = static_cast<float>(k / columns) * h;
  return {{x, y, x + w, y + h}};
}

// Seconds since `start` once the GL has finished, back on the window's framebuffer.
inline double finish_pass(std::chrono::steady_clock::time_point start) {
  glFinish();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace zvr_bench
