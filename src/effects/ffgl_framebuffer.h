#pragma once
#include <cstdint>

// The framebuffer a plug-in instance draws into: made for a pass size,
// power-of-two sized, its colour texture and depth buffer created on the
// first bind. Owns its GL names; the GL context must be current whenever
// it changes or goes. Main thread only.
struct t_ffgl_framebuffer {
  t_ffgl_framebuffer() = default;
  ~t_ffgl_framebuffer() { free_resources(); }
  t_ffgl_framebuffer(const t_ffgl_framebuffer&) = delete;
  t_ffgl_framebuffer& operator=(const t_ffgl_framebuffer&) = delete;

  // For width x height: the power-of-two sizes, no texture yet, a new
  // framebuffer name. Frees what an earlier size made.
  void create(int32_t w, int32_t h);
  // Binds the framebuffer, making the colour texture and depth buffer on
  // first use; false when the framebuffer is not complete.
  bool bind_as_render_target();
  // Deletes the GL names that are not 0.
  void free_resources();

  int32_t width = 0, height = 0;
  int32_t pot_width = 0, pot_height = 0;
  uint32_t pixel_format = 0;    // GL_RGBA8 once made
  uint32_t texture_target = 0;  // GL_TEXTURE_2D once made
  uint32_t colour_texture = 0;
  uint32_t framebuffer = 0;
  uint32_t depth_renderbuffer = 0;
};

// The smallest power of two not below n (1 for n below 1).
int32_t ffgl_power_of_two(int32_t n);
