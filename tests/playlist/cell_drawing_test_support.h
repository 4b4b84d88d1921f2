#pragma once
// Cells and the property editor drawn for real into an off-screen target of
// the cue fixture's context, read back pixel by pixel and saved as PNG.
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gl/shader_cache.h"
#include "core/matrix_stack.h"
#include "cue_trigger_fixture.h"
#include "widget_frame.h"
#include "widgets/pick_list.h"
#include "widgets/text_renderer.h"

#include <wx/frame.h>

namespace zvr_celltest {

// A colour and depth target of w x h pixels, bound while it lives.
class offscreen_target {
 public:
  offscreen_target(int w, int h) : w_(w), h_(h) {
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(2, rb_);
    glBindRenderbuffer(GL_RENDERBUFFER, rb_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, rb_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb_[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb_[1]);
    ok_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  ~offscreen_target() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, rb_);
    glDeleteFramebuffers(1, &fbo_);
  }
  offscreen_target(const offscreen_target&) = delete;
  offscreen_target& operator=(const offscreen_target&) = delete;

  bool ok() const { return ok_; }
  int width() const { return w_; }
  int height() const { return h_; }
  // Origin at the bottom left.
  std::array<uint8_t, 4> pixel(int x, int y) const {
    std::array<uint8_t, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
  }
  // The whole target as a PNG, for a person to look at.
  bool save_png(const std::string& path) const;

 private:
  GLuint fbo_ = 0;
  GLuint rb_[2] = {0, 0};
  int w_, h_;
  bool ok_ = false;
};

inline bool near(const std::array<uint8_t, 4>& p, int r, int g, int b, int tolerance = 3) {
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

// The cue fixture (two columns of eight cues, four preload places) drawn at
// 60 pixels a unit into a target 17 units wide, 9 high unless a test sets
// px_h before this SetUp.
class cell_draw_fixture : public zvr_cuetest::cue_fixture {
 protected:
  static constexpr int px_w = 1020;
  static constexpr float unit = 60.0f;
  int px_h = 540;

  void SetUp() override {
    cue_fixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    target_ = std::make_unique<offscreen_target>(px_w, px_h);
    ASSERT_TRUE(target_->ok());
    // Labels are part of the picture.
    font_ = std::make_unique<zvr_glfont>(zvr_test::resources_directory() + "skin/font/monda/Monda-Bold.ttf");
    font_->set_measure_window(win_->frame());
    g_glfont = font_.get();
  }
  void TearDown() override {
    if (win_) win_->make_current();
    // The container's outline shader and the cached programs belong to this context.
    playlist_.reset();
    drop_shader_cache();
    g_glfont = nullptr;
    font_.reset();
    target_.reset();
    // Nothing of these frames may be picked in the next test.
    pick_list_begin_frame(0);
    cue_fixture::TearDown();
  }
  void begin_frame() {
    zvr_test::begin_widget_frame(px_w, px_h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    pick_list_begin_frame(256);
  }
  // The pixel at unit coordinates, y upwards from the bottom of the target.
  std::array<uint8_t, 4> at(float ux, float uy) const {
    return target_->pixel(static_cast<int>(ux * unit), static_cast<int>(uy * unit));
  }

  std::unique_ptr<offscreen_target> target_;
  std::unique_ptr<zvr_glfont> font_;
};

}  // namespace zvr_celltest
