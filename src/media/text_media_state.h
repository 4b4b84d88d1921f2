#pragma once
#include <cstdint>
#include <functional>

// The state every text medium shares (zvr_cachedtext's class-wide part).
// Main thread only: text media are made, drawn and deleted there.
struct t_text_shared_state {
  // The render size when the shared texture was made.
  int32_t width = 0;
  int32_t height = 0;
  uint32_t texture = 0;      // pooled, held for the run; 0 before the first text medium
  uint32_t fill_buffer = 0;  // pixel-unpack buffer of background pixels; 0 when none
  // What the last drawn text wrote into the shared texture.
  int32_t dirty_x = 0;
  int32_t dirty_y = 0;
  int32_t dirty_width = 0;
  int32_t dirty_height = 0;
  uint32_t name_counter = 0;  // numbers generated names
  std::function<void(int&, int&)> render_size;  // empty: the output settings
};

t_text_shared_state& text_shared_state();
// The render size now, each at least 1.
void text_render_size(int32_t& width, int32_t& height);
