#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "show/track_shader_source.h"

class FramebufferObject;
class zvr_glslproxy;

// What one occupied layer slot gives the composite: its blend-mode index,
// its opacity, and its clip texture with the texture matrix.
struct t_composite_slot {
  int32_t blend_mode = 0;
  float opacity = 1.0f;
  // Bound on the slot's unit by the composite; 0 when the layer bound its
  // own texture already (or shows nothing).
  uint32_t texture = 0;
  std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
  // The tiling's GL wrap modes; 0 leaves the texture's own.
  uint32_t wrap_s = 0;
  uint32_t wrap_t = 0;
};


// The slots bottom first; an empty optional for an empty slot.
using t_composite_slots = std::vector<std::optional<t_composite_slot>>;

// Sampler objects for the slots' wrap modes, bound on the slots' units for
// one composite: two slots showing one texture (a medium two clips show as
// it is) keep a tiling each, which the texture's own state could not. Made
// on first use and deleted with the owner (GL context current then).
class t_wrap_samplers {
 public:
  t_wrap_samplers() = default;
  ~t_wrap_samplers();
  t_wrap_samplers(const t_wrap_samplers&) = delete;
  t_wrap_samplers& operator=(const t_wrap_samplers&) = delete;

  // Binds, on unit i, the sampler of slot i's wrap modes (none for a slot
  // without modes); unbind takes them all off again.
  void bind(const t_composite_slots& slots);
  void unbind(const t_composite_slots& slots) const;

 private:
  uint32_t sampler(uint32_t wrap_s, uint32_t wrap_t);
  struct t_made {
    uint32_t wrap_s, wrap_t, name;
  };
  std::vector<t_made> made_;
};

// The blend-mode indexes of the occupied slots, as the program text needs them.
t_layer_slot_modes composite_slot_modes(const t_composite_slots& slots);

// Generates and compiles the layer program ("track::compile") for
// slot_count slots over the blend formulas.
void compile_layer_program(zvr_glslproxy& program, uint32_t slot_count, const t_layer_slot_modes& modes,
                           const std::vector<std::string>& formulas);
// Generates and compiles the wipe program ("zvr_track::on_change_wipemode").
void compile_wipe_program(zvr_glslproxy& program, const std::string& wipe_code, const std::string& name);

// Sets the per-slot uniforms of the layer program for the occupied slots,
// slot i on texture unit i; unit 0 active afterwards. The program is current.
void set_composite_uniforms(zvr_glslproxy& program, const t_composite_slots& slots);

// The bracket of one composite: identity matrices pushed and the viewport
// remembered; afterwards (also when a layer throws half-way) the viewport
// is back, the matrices popped and no program current.
class t_composite_pass {
 public:
  t_composite_pass();
  ~t_composite_pass();
  t_composite_pass(const t_composite_pass&) = delete;
  t_composite_pass& operator=(const t_composite_pass&) = delete;

 private:
  std::array<float, 4> saved_viewport_{};
};

// A fresh one-frame pooled texture of width x height for the composite;
// taken before the slot textures are bound.
uint32_t take_composite_texture(int32_t width, int32_t height);
// Draws the layer program (current, uniforms set) as one full quad into the
// texture through the framebuffer. Inside a t_composite_pass; the
// framebuffer binding is as it was afterwards.
void draw_composite(FramebufferObject& framebuffer, uint32_t texture, int32_t width, int32_t height);

// The uniform names of slot i ("L<i>", "tex_mat[<i>]", "opacityL<i>"), made once.
struct t_slot_uniform_names {
  std::string sampler, matrix, opacity;
};
const t_slot_uniform_names& slot_uniform_names(uint32_t slot);
