#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include <wx/string.h>

class zvr_cached_media;
class zvr_widget;

// What one annotated sampler of an effect's shader asks for.
struct t_effect_sampler {
  wxString name;  // the uniform's name as declared
  // Neighbour frame: frame offset; render sampler: output offset;
  // accumulation buffer: its index; pack texture: 0.
  int32_t value = 0;
  // Pack texture only: the medium of the extracted file (owned by the media cache).
  zvr_cached_media* media = nullptr;
  // Accumulation buffers only: owner address -> one pooled texture per draw
  // buffer (0 = not made yet).
  std::map<const zvr_widget*, std::vector<uint32_t>> owner_buffers;
};

// A value the host computes for the shader at every pass.
struct t_effect_builtin {
  wxString name;     // the uniform's name as declared
  int32_t kind = 0;  // 1 millis ... 13 framecounter_environment
};

// One user parameter of an effect.
struct zvr_effect_parameter {
  wxString uniform;  // empty for plug-in parameters
  wxString label;
  int32_t kind = 2;  // widget type id: 2 slider, 34 colour control
  // Slider: minimum, maximum, default, 0. Colour: red, green, blue, alpha.
  double values[4] = {0.0, 0.0, 0.0, 0.0};
};

// Built-in kinds, as the annotation names them.
namespace effect_builtin {
inline constexpr int32_t millis = 1;
inline constexpr int32_t max_u = 2;
inline constexpr int32_t max_v = 3;
inline constexpr int32_t reciprocal_u = 4;
inline constexpr int32_t reciprocal_v = 5;
inline constexpr int32_t framenumber = 6;
inline constexpr int32_t footage_size_x = 7;
inline constexpr int32_t footage_size_y = 8;
inline constexpr int32_t footage_frame_length = 9;
inline constexpr int32_t viewport_size_x = 10;
inline constexpr int32_t viewport_size_y = 11;
inline constexpr int32_t output_luminance = 12;
inline constexpr int32_t framecounter_environment = 13;
}  // namespace effect_builtin

// The declarations a shader source makes, in declaration order.
struct t_effect_declarations {
  std::vector<t_effect_sampler> samplers;
  std::vector<zvr_effect_parameter> parameters;
  std::vector<t_effect_builtin> builtins;
  std::vector<uint32_t> draw_buffers;
  std::vector<t_effect_sampler> frame_samplers;
};
