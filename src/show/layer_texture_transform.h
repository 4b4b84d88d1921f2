#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What a layer's controls make of its clip's texture: the 4x4 matrix from
// output texture coordinates (0 .. 1 across the output) to the medium's
// texture coordinates, and the wrap modes. Pure: the layer gathers the inputs,
// applies the results (wrap modes, preset position) and loads the matrix.

struct t_layer_position {
  int x = 0;       // PX
  int y = 0;       // PY
  int width = 0;   // SX
  int height = 0;  // SY
};

// The medium's translation factors (V, W) for the arguments (k x z', z' / k).
using t_translation_factors = std::function<std::array<double, 2>(double, double)>;

struct t_layer_transform_input {
  int render_width = 0;   // Rw
  int render_height = 0;  // Rh
  // A preload clip outside its open preview: the reference size is the render
  // size halved until its width is at most 512.
  bool reduced_reference = false;
  double media_width = 0;   // Wm
  double media_height = 0;  // Hm
  // Sliders, 0 .. 1; the defaults are the neutral values (100 %, no turn, centred).
  float scale = 0.2f;
  float scale_xy = 0.5f;
  float rotation = 0.5f;
  float translate_x = 0.5f;
  float translate_y = 0.5f;
  int aspect_mode = 0;         // 0 Fill, 1 Aspect, 2 1:1, 3 Pixelwise, 4 on: presets
  std::string preset;          // the aspect-mode name at aspect_mode when that is a preset
  int tiling = 0;              // 0 No rep, 1 X rep, 2 Y rep, 3 XY rep
  t_layer_position position;   // the position controls
  t_translation_factors translation_factors;  // null: (1, 1), as every medium but rich text
};

struct t_layer_transform {
  std::array<float, 16> matrix{};  // column-major, as GL takes it
  // GL wrap modes for S and T; 0 leaves the texture's modes as they are.
  uint32_t wrap_s = 0;
  uint32_t wrap_t = 0;
  // Set when a preset with four numbers applied: the position controls take
  // these values, already clamped to their ranges.
  std::optional<t_layer_position> preset_position;
  // Pixelwise onto a size of 0: nothing to show. The matrix then sends every
  // coordinate to (-1, -1) and both wrap modes clamp to the (transparent
  // default) border, so the layer samples transparent black everywhere;
  // callers may also skip the layer.
  bool draws_nothing = false;
};

t_layer_transform layer_texture_transform(const t_layer_transform_input& in);

// The four numbers of a preset line "x, y, width, height / label", when the
// part before the first "/" has exactly four whole integers.
std::optional<t_layer_position> parse_position_preset(const std::string& text);

// The position controls' ranges for a medium on a render size.
struct t_layer_position_ranges {
  int x_max = 0;       // PX in -x_max .. x_max
  int y_max = 0;       // PY in -y_max .. y_max
  int width_max = 0;   // SX in 0 .. width_max
  int height_max = 0;  // SY in 0 .. height_max
};
t_layer_position_ranges layer_position_ranges(double media_width, double media_height, int render_width,
                                              int render_height);
t_layer_position clamp_layer_position(const t_layer_position& p, const t_layer_position_ranges& r);

// The reduced reference divisor for layers in preload places: the smallest
// of 1, 2, 4, 8 ... with render_width / d <= 512.
int preload_reference_divisor(int render_width);
