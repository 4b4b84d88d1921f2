#pragma once
// A real window whose context the 3D objects under test draw in.
#include <gtest/gtest.h>

#include <memory>

#include "gl/shader_cache.h"
#include "core/gl_state_cache.h"
#include "gl_test_window.h"
#include "test_environment.h"

namespace zvr_test {

// A window of side x side, current, with the GL state cache fresh; the shader
// cache's programs (this context's) and the window go after each test.
class gl_window_test : public ::testing::Test {
 protected:
  explicit gl_window_test(int side = 64) : side_(side) {}

  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win = std::make_unique<gl_test_window>(side_, side_);
    ASSERT_TRUE(win->ok());
    gl_state_cache_reset();
  }
  void TearDown() override {
    if (win) win->make_current();
    drop_shader_cache();
    gl_state_cache_reset();
    win.reset();
  }

  std::unique_ptr<gl_test_window> win;

 private:
  int side_;
};

}  // namespace zvr_test
