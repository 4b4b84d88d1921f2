#pragma once
#include <cstdint>

// The FreeFrame GL 1.5 plug-in interface as this host calls it: one entry
// point taking a function code, one value and an instance, answering one
// value. The value is pointer-sized so that the structs below can travel
// through it on 64-bit systems; plain numbers use its low 32 bits.
namespace ffgl {

union t_value {
  uint32_t number;
  void* pointer;
};
using t_instance = void*;
using t_entry_point = t_value (*)(uint32_t function_code, t_value input, t_instance instance);

// The symbol every plug-in exports.
inline constexpr const char* k_entry_point_name = "plugMain";

// Function codes.
inline constexpr uint32_t get_info = 0;
inline constexpr uint32_t initialise = 1;
inline constexpr uint32_t deinitialise = 2;
inline constexpr uint32_t get_parameter_count = 4;
inline constexpr uint32_t get_parameter_name = 5;
inline constexpr uint32_t get_parameter_default = 6;
inline constexpr uint32_t set_parameter = 8;
inline constexpr uint32_t get_parameter = 9;
inline constexpr uint32_t get_parameter_type = 15;
inline constexpr uint32_t process_opengl = 17;
inline constexpr uint32_t instantiate_gl = 18;
inline constexpr uint32_t deinstantiate_gl = 19;
inline constexpr uint32_t set_time = 20;

// Answers.
inline constexpr uint32_t success = 0;
inline constexpr uint32_t fail = 0xFFFFFFFFu;

// Parameter types; text parameters are never set from a slider.
inline constexpr uint32_t type_text = 100;
// Parameter names are fixed fields of this many bytes, not always ended by a zero.
inline constexpr int parameter_name_size = 16;
// The host shows and sets the first this many parameters only.
inline constexpr uint32_t max_parameters = 64;

struct t_viewport {
  uint32_t x, y, width, height;
};

struct t_texture {
  uint32_t width, height;
  uint32_t hardware_width, hardware_height;
  uint32_t handle;  // GL texture name
};

struct t_process_opengl {
  uint32_t input_texture_count;
  t_texture** input_textures;
  uint32_t host_framebuffer;  // bound while the plug-in draws; it rebinds it after passes of its own
};

struct t_set_parameter {
  uint32_t index;
  t_value value;  // the float's bits in `number`
};

}  // namespace ffgl
