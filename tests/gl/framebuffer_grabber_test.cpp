// The grabber's read-back buffer: sized once per distinct size, released with
// it, and filled by a real read-back from its framebuffer.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>

#include "gl/framebuffer_grabber.h"
#include "core/gl_names.h"
#include "gl_test_window.h"
#include "test_environment.h"

namespace {

class FramebufferGrabber : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    window_ = std::make_unique<zvr_test::gl_test_window>(16, 16);
    ASSERT_TRUE(window_->ok());
  }
  void TearDown() override {
    if (window_ && window_->ok()) FramebufferObject::reset_bind_stack();
  }
  std::unique_ptr<zvr_test::gl_test_window> window_;
};

TEST_F(FramebufferGrabber, StartsWithoutBufferAndReadsBackNothing) {
  zvr_framebuffer_grabber grabber;
  EXPECT_TRUE(grabber.rgba);
  EXPECT_EQ(grabber.pixel_format(), static_cast<unsigned int>(GL_BGRA));
  EXPECT_EQ(grabber.buffer(), nullptr);
  EXPECT_EQ(grabber.read_back(), nullptr);
  EXPECT_EQ(grabber.last_readback(), nullptr);
}

TEST_F(FramebufferGrabber, BufferIsMadeOncePerDistinctSize) {
  zvr_framebuffer_grabber grabber;
  const size_t before = zvr_framebuffer_grabber::buffers_allocated();
  grabber.resize(64, 32);
  EXPECT_EQ(grabber.buffer_bytes(), 8192u);
  EXPECT_EQ(zvr_framebuffer_grabber::buffers_allocated(), before + 1);
  ASSERT_NE(grabber.read_back(), nullptr);

  grabber.resize(64, 32);  // the same size: kept, and so is its read-back
  EXPECT_EQ(zvr_framebuffer_grabber::buffers_allocated(), before + 1);
  EXPECT_EQ(grabber.last_readback(), grabber.buffer());

  grabber.resize(128, 32);
  EXPECT_EQ(grabber.buffer_bytes(), 16384u);
  EXPECT_EQ(zvr_framebuffer_grabber::buffers_allocated(), before + 2);
  EXPECT_EQ(grabber.last_readback(), nullptr);  // stale until the next read-back
  EXPECT_EQ(grabber.grab_width(), 128);
  EXPECT_EQ(grabber.buffer_width(), 128);
}

TEST_F(FramebufferGrabber, ASideOfZeroOrBelowLeavesNoBuffer) {
  const struct {
    int w, h;
  } sizes[] = {{0, 32}, {64, 0}, {-4, 32}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
    zvr_framebuffer_grabber grabber;
    grabber.resize(64, 32);
    const size_t before = zvr_framebuffer_grabber::buffers_allocated();
    grabber.resize(s.w, s.h);
    EXPECT_EQ(grabber.buffer(), nullptr);
    EXPECT_EQ(grabber.buffer_bytes(), 0u);
    EXPECT_EQ(grabber.buffer_width(), s.w);
    EXPECT_EQ(grabber.buffer_height(), s.h);
    EXPECT_EQ(grabber.read_back(), nullptr);
    EXPECT_EQ(zvr_framebuffer_grabber::buffers_allocated(), before);
  }
}

TEST_F(FramebufferGrabber, DestroyingDeletesTheFramebufferNameWithOrWithoutSize) {
  for (const int side : {0, 8}) {
    unsigned int name = 0;
    {
      zvr_framebuffer_grabber grabber;
      grabber.resize(side, side);
      name = grabber.framebuffer().name();
      ASSERT_TRUE(glIsFramebufferEXT(name));
    }
    EXPECT_FALSE(glIsFramebufferEXT(name)) << side;
  }
}

// The owner's read-back: draw into a texture on the grabber's framebuffer and
// read it into the buffer, BGRA, bottom row first.
TEST_F(FramebufferGrabber, ReadBackFillsTheBufferFromItsFramebuffer) {
  constexpr int w = 5, h = 4;  // 20-byte rows: not a multiple of 8
  zvr_framebuffer_grabber grabber;
  grabber.resize(w, h);
  zvr_gl_texture texture;
  glBindTexture(GL_TEXTURE_2D, texture.get());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  grabber.framebuffer().attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture.get(), 0, 0);

  grabber.framebuffer().bind();
  glViewport(0, 0, w, h);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);  // red everywhere,
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, w, 1);  // blue on the bottom row
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glPixelStorei(GL_PACK_ALIGNMENT, 8);  // left by someone else: must not pad the rows
  const uint8_t* pixels = grabber.read_back();
  GLint alignment = 0;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  FramebufferObject::reset_bind_stack();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  ASSERT_EQ(pixels, grabber.buffer());
  EXPECT_EQ(grabber.last_readback(), grabber.buffer());
  EXPECT_EQ(alignment, 8);  // given back as it was
  for (int i = 0; i < w * h; ++i) {
    const uint8_t* p = pixels + 4 * i;
    const bool bottom = i < w;
    SCOPED_TRACE(i);
    EXPECT_EQ(p[0], bottom ? 255 : 0);  // B
    EXPECT_EQ(p[1], 0);                 // G
    EXPECT_EQ(p[2], bottom ? 0 : 255);  // R
    EXPECT_EQ(p[3], 255);               // A
  }
}

}  // namespace
