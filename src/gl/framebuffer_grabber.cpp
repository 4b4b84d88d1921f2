/*
 * Keeps a main-memory pixel buffer matched to the grab size and fills it from the bound
 * framebuffer. resize comes first, since read_back has nothing to write into before it; a changed
 * size frees the old buffer, and pointers handed out earlier become invalid.
 */
#include "gl/framebuffer_grabber.h"

#include <GL/glew.h>

namespace {

// Main thread only, like the grabbers themselves.
size_t g_buffers_allocated = 0;

}  // namespace

static_assert(zvr_framebuffer_grabber::bgra_format == GL_BGRA, "read-back format");

zvr_framebuffer_grabber::zvr_framebuffer_grabber() = default;

zvr_framebuffer_grabber::~zvr_framebuffer_grabber() = default;

void zvr_framebuffer_grabber::resize(int32_t width, int32_t height) {
  grab_width_ = width;
  grab_height_ = height;
  pixel_format_ = bgra_format;
  // An unchanged size keeps the buffer and the last read-back, so calling this every frame
  // allocates nothing.
  if (width == buffer_width_ && height == buffer_height_) return;

  buffer_width_ = width;
  buffer_height_ = height;
  last_readback_ = nullptr;
  buffer_.reset();
  if (width > 0 && height > 0) {
    // Contents stay undefined until the next read-back.
    buffer_.reset(new uint8_t[static_cast<size_t>(width) * static_cast<size_t>(height) * 4]);
    ++g_buffers_allocated;
  }
}

const uint8_t* zvr_framebuffer_grabber::read_back() {
  if (!buffer_) return nullptr;
  // Rows of the buffer are unpadded: an alignment of 8 would write past its end.
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, buffer_width_, buffer_height_, pixel_format_, GL_UNSIGNED_BYTE, buffer_.get());
  // The caller's alignment is put back, as pack state is shared by later reads in the context.
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  last_readback_ = buffer_.get();
  return last_readback_;
}

size_t zvr_framebuffer_grabber::buffer_bytes() const {
  if (!buffer_) return 0;
  return static_cast<size_t>(buffer_width_) * static_cast<size_t>(buffer_height_) * 4;
}

size_t zvr_framebuffer_grabber::buffers_allocated() { return g_buffers_allocated; }
