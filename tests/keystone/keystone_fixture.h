/*
 * Supplies the fixtures that keystone tests build on: one makes elements, reaches into their pivot
 * grid and captures the log, and a second adds a window and an offscreen 64 x 64 target. A drawing
 * test calls begin_draw, draws its elements and then looks at the bytes from read_target. Tests
 * that need GL are skipped where no display or window is available. GL objects made along the way
 * belong to the fixture, which deletes them while the context still exists.
 */
#pragma once
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "control_test_support.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "gl_test_window.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_pivot.h"
#include "keystone/keystone_update_guard.h"
#include "log_capture.h"
#include "test_environment.h"

namespace zvr_ktest {

using rect = zvr_keystone2element::rect;

// A registry and settings of the test's own (zvr_ctest::registry_test) and
// helpers to make and inspect elements.
class keystone_test : public zvr_ctest::registry_test {
 protected:
  static std::shared_ptr<zvr_keystone2element> element(int type = 0, rect position = {{-0.5f, -0.5f, 0.5f, 0.5f}},
                                                       rect texture = {{0.0f, 0.0f, 1.0f, 1.0f}},
                                                       float overlap = 0.1f, int precision = 10) {
    return std::make_shared<zvr_keystone2element>(position, texture, overlap, precision, type);
  }
  // Pivots are stored column by column: in a 2 x 2 grid column 1, row 0 is index 2, and in a 3 x 3
  // grid column 2, row 1 is index 7. Both arguments must be below inumpivots. Fetch the reference
  // again after create_pivots, because the grid may have been replaced.
  static zvr_keystone2pivot& pivot(zvr_keystone2element& e, int column, int row) {
    return *e.base.pivots[static_cast<std::size_t>(column * e.base.inumpivots + row)];
  }
  // The size gives the aspect that apply_rotation works with, so call this before rotating.
  void set_render_size(int w, int h) {
    zvr_config& cfg = **settings;
    cfg.set_bool("/windows/out/", "use_different_rendersize", true);
    cfg.set_int("/windows/out/", "rendersizeX", w);
    cfg.set_int("/windows/out/", "rendersizeY", h);
  }
  // The element's XML under a fresh root.
  static std::unique_ptr<TiXmlElement> saved(zvr_keystone2element& e) {
    // The root owns what save_xml adds beneath it, so pointers into the tree are good only while
    // the caller holds the result.
    auto root = std::make_unique<TiXmlElement>("root");
    e.save_xml(root.get());
    return root;
  }
  static std::unique_ptr<TiXmlDocument> parsed(const std::string& text) {
    auto doc = std::make_unique<TiXmlDocument>();
    // A parse error does not show here; it stays in the document for the caller to query.
    doc->Parse(text.c_str());
    return doc;
  }
  zvr_test::log_capture log;
};

// The same with a real window and a w x h RGBA framebuffer that the tests
// draw elements into with the unit square filling it, as the keystone pass does.
class keystone_gl_test : public keystone_test {
 public:
  static constexpr int size = 64;

 protected:
  void SetUp() override {
    keystone_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    window = std::make_unique<zvr_test::gl_test_window>(size, size);
    if (!window->ok()) GTEST_SKIP() << "no GL window";
    // A new context starts from GL's defaults, while the cached state and the matrix stacks
    // outlive a single test and may still describe the previous context.
    gl_state_cache_reset();
    matrix_stacks_reset();
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  }
  void TearDown() override {
    // Runs after a skip too, when there may be no window and the names are still 0. The context is
    // made current first because the deletions act on whichever context is current, and the window
    // goes only after them.
    if (window) {
      window->make_current();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      if (fbo) glDeleteFramebuffers(1, &fbo);
      if (target) glDeleteTextures(1, &target);
      for (uint32_t t : textures) glDeleteTextures(1, &t);
    }
    window.reset();
    keystone_test::TearDown();
  }
  // Clears the target and sets the unit square over it.
  void begin_draw() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, size, size);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Without blending and depth test each fragment replaces what was there, so pixels can be
    // compared with exact expected values.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    matrix_mode(GL_PROJECTION);
    matrix_load_identity();
    // Maps 0..1 in both directions onto the whole target: the point (0.25, 0.5) lands at pixel
    // position (16, 32). The model-view stack is left selected for the element's own transforms.
    matrix_ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    matrix_mode(GL_MODELVIEW);
    matrix_load_identity();
  }
  std::vector<uint8_t> read_target() const {
    // 64 x 64 x 4 gives 16384 bytes. Rows come bottom first, so pixel (x, y) starts at 4 * (y * 64
    // + x).
    std::vector<uint8_t> px(static_cast<std::size_t>(size) * size * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  // A 2D RGBA texture of packed rows, bottom first.
  uint32_t make_texture(int w, int h, const std::vector<uint8_t>& rgba, GLint filter) {
    uint32_t name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Only level 0 is uploaded, so filter must be one without mipmaps, GL_NEAREST or GL_LINEAR;
    // with a mipmap filter the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // The fixture keeps the name and deletes it in TearDown, so callers must not delete it
    // themselves.
    textures.push_back(name);
    return name;
  }
  std::unique_ptr<zvr_test::gl_test_window> window;
  uint32_t target = 0;
  uint32_t fbo = 0;
  std::vector<uint32_t> textures;
};

}  // namespace zvr_ktest
