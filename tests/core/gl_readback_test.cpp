/*
 * Clears a small window to red, draws a green quad over half of it and reads one pixel from each
 * half, which shows that drawing and reading back work.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "gl_test_window.h"
#include "test_environment.h"

TEST(GlReadback, ClearAndQuadColoursReadBack) {
  ZVR_REQUIRE_DISPLAY();
  zvr_test::gl_test_window win(64, 48);
  ASSERT_TRUE(win.ok());
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_NE(version, nullptr);

  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // A green quad over the right half, drawn with the fixed pipeline.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit is one pixel, so the quad from x 32 to 64 covers column 50 and leaves column 5 red.
  glOrtho(0, 64, 0, 48, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(0, 1, 0, 1);
  glBegin(GL_QUADS);
  glVertex2f(32, 0);
  glVertex2f(64, 0);
  glVertex2f(64, 48);
  glVertex2f(32, 48);
  glEnd();

  const auto left = win.read_pixel(5, 5);
  const auto right = win.read_pixel(50, 40);
  EXPECT_EQ(left[0], 255);
  EXPECT_EQ(left[1], 0);
  EXPECT_EQ(right[0], 0);
  EXPECT_EQ(right[1], 255);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
