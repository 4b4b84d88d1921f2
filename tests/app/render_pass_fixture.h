#pragma once
// The renderer's late passes under test: a GL window, the settings, the
// heap manager and the media cache (texture pool), a fixed render size and
// helpers to make and read textures. Drawing state as the frame loop leaves
// it (vertex arrays on, blending and depth test on).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gl/framebuffer_object.h"
#include "gl/shader_cache.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/heapmanager.h"
#include "core/matrix_stack.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "media/globalmediacache.h"
#include "test_environment.h"

namespace zvr_rtest {

using rgb = std::array<int, 3>;

class render_pass_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win_ = std::make_unique<zvr_test::gl_test_window>(64, 64);
    ASSERT_TRUE(win_->ok());
    gl_state_cache_reset();
    matrix_stacks_reset();
    FramebufferObject::reset_bind_stack();
    drop_shader_cache();
    cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
    cache_ = std::make_unique<zvr_globalmediacache>();
    set_render_size(16, 16);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
  }
  void TearDown() override {
    if (win_) win_->make_current();
    for (uint32_t t : textures_) glDeleteTextures(1, &t);
    textures_.clear();
    drop_shader_cache();
    cache_.reset();
    cfg_.reset();
    win_.reset();
    zvr_test::remove_config_files();
  }

  zvr_config& cfg() { return **cfg_; }
  void set_render_size(int w, int h) {
    cfg().set_bool("/windows/out/", "use_different_rendersize", true);
    cfg().set_int("/windows/out/", "rendersizeX", w);
    cfg().set_int("/windows/out/", "rendersizeY", h);
  }

  // A 2D RGBA texture of packed rows (bottom first), no filtering; deleted at tear-down.
  uint32_t make_texture(int w, int h, const std::vector<uint8_t>& rgba) {
    uint32_t name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    textures_.push_back(name);
    return name;
  }
  // Every pixel its own colour: red from x, green from y, blue from both.
  static rgb pattern_at(int x, int y) { return {(x * 37 + 11) % 256, (y * 53 + 7) % 256, (x * y * 13 + 100) % 256}; }
  uint32_t pattern_texture(int w, int h) {
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const rgb c = pattern_at(x, y);
        px.insert(px.end(), {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]), 255});
      }
    return make_texture(w, h, px);
  }
  uint32_t solid_texture(rgb c, int w = 4, int h = 4) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i)
      px.insert(px.end(), {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]), 255});
    return make_texture(w, h, px);
  }

  static int texture_width(uint32_t texture) { return level0(texture, GL_TEXTURE_WIDTH); }
  static int texture_height(uint32_t texture) { return level0(texture, GL_TEXTURE_HEIGHT); }
  // The RGB texels of a 2D texture, packed rows, bottom first.
  static std::vector<uint8_t> read_rgb(uint32_t texture) {
    const int w = texture_width(texture), h = texture_height(texture);
    std::vector<uint8_t> out(static_cast<std::size_t>(w) * h * 3);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, out.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
  }
  static rgb texel(const std::vector<uint8_t>& px, int w, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
    return {px[i], px[i + 1], px[i + 2]};
  }

  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<zvr_test::gl_test_window> win_;
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  std::unique_ptr<zvr_globalmediacache> cache_;

 private:
  static int level0(uint32_t texture, GLenum what) {
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
  }
  std::vector<uint32_t> textures_;
};

// What the compositing step leaves for the keystone pass: its viewport saved
// and a pushed identity on the projection and the modelview stack.
inline void enter_compositing_step(std::array<int32_t, 4>& saved_viewport) {
  glGetIntegerv(GL_VIEWPORT, saved_viewport.data());
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  matrix_load_identity();
  matrix_mode(GL_PROJECTION);
  matrix_push();
  matrix_load_identity();
  matrix_mode(GL_MODELVIEW);
}

}  // namespace zvr_rtest
