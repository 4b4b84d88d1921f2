#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "gl/framebuffer_object.h"
#include "gl/glsl_proxy.h"

// What the keystone pass of the renderer works with: the keystone editor's
// output framebuffer, rectangle texture, multisampled buffers and the dome
// and bitmask programs. The renderer keeps one until the keystone editor
// exists and takes the editor's stages through the hooks below; with empty
// hooks the output passes through unmapped (one element covering the whole
// output, a mask letting everything through). Main thread only.
struct t_keystone_outputs {
  t_keystone_outputs();
  ~t_keystone_outputs();
  t_keystone_outputs(const t_keystone_outputs&) = delete;
  t_keystone_outputs& operator=(const t_keystone_outputs&) = delete;

  FramebufferObject output_fbo;
  uint32_t output_rect_texture = 0;  // GL_TEXTURE_RECTANGLE of the render size; owned
  // min("/performance/" "keystone_multisampling_size", GL_MAX_SAMPLES); below 1: none.
  int32_t multisample_count = 0;
  uint32_t multisample_fbo = 0;           // owned
  uint32_t multisample_color_buffer = 0;  // owned
  uint32_t multisample_depth_buffer = 0;  // owned
  zvr_glslproxy dome_program;
  zvr_glslproxy bitmask_program;
  bool bitmap_page_active = false;

  // The editor's element drawing (render_elements): draws every element into
  // the bound framebuffer, raising the z accumulator by 0.01 per element.
  std::function<void(float& z_accumulator)> render_elements;
  // The bitmask: its rectangle mask texture and the drawing of the mask
  // element's geometry (draw_output); the tool overlay while its page is open.
  std::function<uint32_t()> mask_texture;
  std::function<void()> draw_mask_element;
  std::function<void()> draw_tool_overlay;
  // True while the stages above would give the picture back unchanged (one
  // element at its identity warp over the composed output, the mask white
  // and unmoved, no overlay): the pass is skipped. Empty: never.
  std::function<bool()> stages_unchanged;
  // Tests turn it off to compare the drawn pass with its shortcut.
  bool skip_unchanged_stages = true;

  // The compositing step's viewport (x, y, width, height), saved by it before
  // its off-screen drawing; the keystone pass makes it current again at its end.
  std::array<int32_t, 4> saved_viewport{{0, 0, 1, 1}};

  // Kept by the pass from frame to frame (render_keystone.cpp).
  int32_t sized_width = 0;  // the render size output_rect_texture and the multisampled buffers have
  int32_t sized_height = 0;
  uint32_t dome_target_texture = 0;  // GL_TEXTURE_RECTANGLE receiving the dome warp; owned
  int32_t dome_target_width = 0;
  int32_t dome_target_height = 0;
  // The three maps, loaded on the first frame with dome projection; owned.
  bool dome_maps_loaded = false;
  uint32_t warp_map = 0;
  uint32_t blend_map = 0;
  uint32_t black_level_map = 0;
  // A 1 x 1 white rectangle texture: the mask that lets everything through
  // while no mask hook is set; owned, made on first use.
  uint32_t pass_mask_texture = 0;
};

// The keystone pass (render_keystone.cpp): maps output_texture through the
// elements, the dome warp and the bitmask into a new one-frame pooled
// texture of the render size, which it returns. Afterwards framebuffer 0 is
// bound, the compositing step's projection and modelview pushes are popped
// and saved_viewport is current.
uint32_t keystone_map_output(t_keystone_outputs& keystone, uint32_t output_texture);

// A rectangle texture of the file in the resources' "domeprojection" folder
// (made when missing): RGBA from the picture converted to 32 bits; 0 when
// the file is missing or no picture.
uint32_t load_domeprojection_texture(const char* file_name);
