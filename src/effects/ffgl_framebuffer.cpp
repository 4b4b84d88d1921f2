/*
 * Keeps the render target a plug-in draws into, with a colour texture and a depth buffer at
 * power-of-two sizes. create only records sizes and makes the framebuffer name; the first
 * bind_as_render_target allocates and attaches the storage, and later binds reuse it.
 */
#include <GL/glew.h>

#include "effects/ffgl_framebuffer.h"

// 320 gives 512 and 256 stays 256; 0 or less gives 1, and the result stops at 2^30.
int32_t ffgl_power_of_two(int32_t n) {
  int32_t p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

void t_ffgl_framebuffer::create(int32_t w, int32_t h) {
  free_resources();
  width = w;
  height = h;
  pot_width = ffgl_power_of_two(w);
  pot_height = ffgl_power_of_two(h);
  pixel_format = GL_RGBA8;
  texture_target = GL_TEXTURE_2D;
  GLuint name = 0;
  glGenFramebuffers(1, &name);
  framebuffer = name;
}

bool t_ffgl_framebuffer::bind_as_render_target() {
  if (framebuffer == 0) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // Zero means that no storage has been made since create.
  if (colour_texture == 0) {
    GLuint depth = 0;
    glGenRenderbuffers(1, &depth);
    depth_renderbuffer = depth;
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, pot_width, pot_height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    colour_texture = texture;
    glBindTexture(texture_target, texture);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete.
    glTexParameteri(texture_target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(texture_target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(texture_target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(texture_target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(texture_target, 0, static_cast<GLint>(pixel_format), pot_width, pot_height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(texture_target, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture_target, texture, 0);
  }
  // The registry's framebuffer may leave several draw buffers selected.
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  // On failure this framebuffer stays bound, so the caller has to bind its own again.
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Zeroing each name makes a second call harmless and has the next bind allocate anew.
void t_ffgl_framebuffer::free_resources() {
  if (framebuffer != 0) {
    GLuint name = framebuffer;
    glDeleteFramebuffers(1, &name);
    framebuffer = 0;
  }
  if (depth_renderbuffer != 0) {
    GLuint name = depth_renderbuffer;
    glDeleteRenderbuffers(1, &name);
    depth_renderbuffer = 0;
  }
  if (colour_texture != 0) {
    GLuint name = colour_texture;
    glDeleteTextures(1, &name);
    colour_texture = 0;
  }
}
