// The GL set-up the drawing benchmarks share; the GL context is current.
#pragma once
#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvr_bench {

// An RGBA8 texture of these width x height texels (rows bottom first),
// linearly filtered. The caller deletes it.
inline GLuint make_rgba_texture(int width, int height, const std::vector<uint8_t>& px) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// An RGBA8 texture of a fixed byte ramp, linearly filtered: a source that
// is neither flat nor random. The caller deletes it.
inline GLuint make_pattern_texture(int width, int height) {
  std::vector<uint8_t> px(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7 / 3);
  return make_rgba_texture(width, height, px);
}

// An empty RGBA8 texture as the one colour attachment of a new framebuffer,
// left unbound. The caller deletes both.
inline void make_render_target(int width, int height, GLuint& texture, GLuint& framebuffer) {
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace zvr_bench
