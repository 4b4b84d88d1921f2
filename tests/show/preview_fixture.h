#pragma once
// A GL window, the settings, the heap manager and the media cache (its
// texture pool and default texture), plus a previewable whose result is a
// texture the test chooses.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ostream>
#include <cstdint>
#include <memory>
#include <vector>

#include "gl/framebuffer_object.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "media/globalmediacache.h"
#include "preview/previewable.h"
#include "test_environment.h"

namespace zvr_stest {

// Shows `source`; records every use_preview_program call and, when given a
// program, makes it current for the quad as a layer or track does.
class test_previewable : public zvr_previewable {
 public:
  void update_preview(int32_t width, int32_t height, bool use_program) override {
    ++updates;
    render_preview(source, *this, width, height, use_program);
  }
  void use_preview_program(bool on) override {
    program_calls.push_back(on);
    if (program != 0) glUseProgram(on ? program : 0);
  }

  uint32_t source = 0;
  uint32_t program = 0;
  int updates = 0;
  std::vector<bool> program_calls;
};

struct t_rgb {
  int r, g, b;
};

class preview_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win_ = std::make_unique<zvr_test::gl_test_window>(64, 64);
    ASSERT_TRUE(win_->ok());
    gl_state_cache_reset();
    FramebufferObject::reset_bind_stack();
    cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
    cache_ = std::make_unique<zvr_globalmediacache>();
    // The frame loop's GL defaults that the quad helpers rely on.
    glEnableClientState(GL_VERTEX_ARRAY);
  }
  void TearDown() override {
    if (win_) win_->make_current();
    owned_textures_.clear();
    cache_.reset();
    cfg_.reset();
    win_.reset();
    zvr_test::remove_config_files();
  }

  // An RGBA texture of w x h, blue in its lower and red in its upper half
  // (GL's row 0 is the bottom), sampled without filtering.
  uint32_t red_over_blue(int w = 16, int h = 16) {
    std::vector<uint8_t> texels(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* t = &texels[(static_cast<std::size_t>(y) * w + x) * 4];
        const bool top = y >= h / 2;
        t[0] = top ? 255 : 0;
        t[1] = 0;
        t[2] = top ? 0 : 255;
        t[3] = 255;
      }
    return make_texture(w, h, texels);
  }
  uint32_t solid(t_rgb c, int w = 4, int h = 4) {
    std::vector<uint8_t> texels;
    for (int i = 0; i < w * h; ++i) {
      texels.push_back(static_cast<uint8_t>(c.r));
      texels.push_back(static_cast<uint8_t>(c.g));
      texels.push_back(static_cast<uint8_t>(c.b));
      texels.push_back(255);
    }
    return make_texture(w, h, texels);
  }

  // The RGB texels of a 2D texture, rows bottom first, packed.
  static std::vector<uint8_t> read_texture(uint32_t texture, int w, int h) {
    std::vector<uint8_t> out(static_cast<std::size_t>(w) * h * 3);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
  }
  static t_rgb texel(const std::vector<uint8_t>& rgb, int w, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }

  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<zvr_test::gl_test_window> win_;
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  std::unique_ptr<zvr_globalmediacache> cache_;

 private:
  struct t_texture_delete {
    void operator()(uint32_t* t) const {
      glDeleteTextures(1, t);
      delete t;
    }
  };
  uint32_t make_texture(int w, int h, const std::vector<uint8_t>& texels) {
    auto name = std::unique_ptr<uint32_t, t_texture_delete>(new uint32_t(0));
    glGenTextures(1, name.get());
    glBindTexture(GL_TEXTURE_2D, *name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const uint32_t n = *name;
    owned_textures_.push_back(std::move(name));
    return n;
  }
  std::vector<std::unique_ptr<uint32_t, t_texture_delete>> owned_textures_;
};

// Colours after a JPEG round trip or filtering: near enough.
inline bool near(t_rgb a, t_rgb b, int tolerance = 40) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
inline std::ostream& operator<<(std::ostream& os, const t_rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

}  // namespace zvr_stest
