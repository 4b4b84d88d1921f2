#pragma once
#include <cstdint>
#include <functional>

// Class-wide state of the rich-text media. Main thread only.
struct t_richtext_state {
  uint32_t naming_counter = 0;  // numbers the names openVerifyInit makes
  std::function<void(int&, int&)> render_size;  // the output render size; none: the settings
  int32_t max_texture_size = 0;  // GL_MAX_TEXTURE_SIZE, asked once; 0 until then
};
t_richtext_state& richtext_state();

// The output render size, each at least 1.
void richtext_render_size(int32_t& width, int32_t& height);
// The rich-text XML file handler, registered once with the buffer class.
void register_richtext_xml_handler();
