#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gl/framebuffer_object.h"

// What a keystone grabber needs to read its area of the output back to main
// memory: a framebuffer of its own to draw the area into and a read-back
// buffer of BGRA pixels (rows bottom-up, as GL reads them) sized to the area.
// The buffer is made once per distinct size and reused frame after frame.
// Main thread only, with the shared context current.
class zvr_framebuffer_grabber {
 public:
  // The pixel format of the read-back; the owner reads with GL_UNSIGNED_BYTE.
  static constexpr unsigned int bgra_format = 0x80E1;  // GL_BGRA

  zvr_framebuffer_grabber();
  // Releases the buffer, then the framebuffer (which deletes its GL name).
  virtual ~zvr_framebuffer_grabber();
  zvr_framebuffer_grabber(const zvr_framebuffer_grabber&) = delete;
  zvr_framebuffer_grabber& operator=(const zvr_framebuffer_grabber&) = delete;

  // Takes the new grab size. A size other than the buffer's replaces the
  // buffer (none while a side is 0 or below) and forgets the last read-back.
  virtual void resize(int32_t width, int32_t height);

  // Reads buffer width x buffer height pixels from (0, 0) of the bound
  // framebuffer into the buffer and remembers it as the last read-back.
  // Null, and nothing read, without a buffer.
  const uint8_t* read_back();

  int32_t grab_width() const { return grab_width_; }
  int32_t grab_height() const { return grab_height_; }
  int32_t buffer_width() const { return buffer_width_; }
  int32_t buffer_height() const { return buffer_height_; }
  unsigned int pixel_format() const { return pixel_format_; }
  // Bytes held by the read-back buffer; 0 without one.
  size_t buffer_bytes() const;
  const uint8_t* buffer() const { return buffer_.get(); }
  // The buffer once a read-back has filled it since the last size change, else null.
  const uint8_t* last_readback() const { return last_readback_; }

  FramebufferObject& framebuffer() { return framebuffer_; }

  // Read-back buffers made so far by all grabbers, for checks.
  static size_t buffers_allocated();

  // True: the owner delivers R, G, B, A per pixel; false: R, G, B.
  bool rgba = true;

 private:
  int32_t grab_width_ = 0;
  int32_t grab_height_ = 0;
  FramebufferObject framebuffer_;
  const uint8_t* last_readback_ = nullptr;
  int32_t buffer_width_ = 0;
  int32_t buffer_height_ = 0;
  unsigned int pixel_format_ = bgra_format;
  std::unique_ptr<uint8_t[]> buffer_;
};
