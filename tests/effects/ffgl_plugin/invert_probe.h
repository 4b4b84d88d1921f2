#pragma once
#include <cstdint>

// What the test plug-in records of the host's calls and how a test makes it
// misbehave; reached through the plug-in's "invert_probe" symbol.
struct t_invert_probe {
  // Set by the test.
  bool refuse_instantiation = false;
  bool refuse_processing = false;
  bool throw_in_processing = false;
  bool leave_projection_changed = false;

  // Recorded by the plug-in.
  int32_t initialise_calls = 0;
  int32_t deinitialise_calls = 0;
  int32_t instantiations = 0;
  int32_t live_instances = 0;
  int32_t process_calls = 0;
  uint32_t last_viewport_width = 0, last_viewport_height = 0;
  double last_time = -1.0;
  uint32_t last_host_framebuffer = 0;
  uint32_t framebuffer_bound_at_process = 0;
  uint32_t last_input_width = 0, last_input_height = 0;
  // Every SetParameter: its index, on the text parameter too.
  int32_t set_calls[80] = {};
  float values[80] = {};
};

using t_invert_probe_function = t_invert_probe* (*)();

// The plug-in's parameters: "Amount" (0 keeps the picture, 1 inverts it),
// "Caption" (text), then "Extra 3" ... "Extra 70".
inline constexpr uint32_t k_invert_parameter_count = 70;
inline constexpr uint32_t k_invert_caption_index = 1;
