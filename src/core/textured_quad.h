#pragma once
#include <functional>

#include "core/gl_state_cache.h"
#include "core/rect4f.h"

// Textured quads in the fixed-function pipeline with client-side vertex
// arrays. The caller has GL_VERTEX_ARRAY enabled and the main thread's
// context current.

inline constexpr t_color4f white_color{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr t_color4f grey_color{0.25f, 0.25f, 0.25f, 1.0f};
inline constexpr t_color4f black_color{0.0f, 0.0f, 0.0f, 1.0f};

// The vertex rectangle with the texture coordinates (s1, t1, s2, t2) in `tex`,
// filled with `fill`; texture 0 draws with whatever 2D texture is bound. The
// outline, when asked for, lies 0.01 nearer in z.
void draw_textured_rect(const t_rect4f& tex, const t_rect4f& vertices, unsigned int texture,
                        bool draw_outline, const t_color4f& fill, const t_color4f& outline);

// The whole texture over the whole viewport: identity model-view and an
// orthographic unit-square projection pushed for the draw and popped after
// (the model-view is the current stack afterwards).
void draw_texture_over_viewport(unsigned int texture, const t_color4f& fill = white_color);

// The texture fitted into a box in window pixels with its aspect ratio kept,
// centred, at the caller's depth. `setup` runs just before the quad is drawn
// (shaders, texture matrices). A texture of no width or height draws nothing.
void draw_texture_fitted(int texture_width, unsigned int texture, int texture_height,
                         const t_rect4f& box, const std::function<void()>& setup);

// A square from `low` to `high` in x and y whose texture coordinates, (0, 0)
// to (s_range, t_range), feed units 0 … units - 1 alike. Unit 0 is the
// client-active unit afterwards.
void draw_multitexture_quad(int units, float s_range, float t_range, float low, float high);

// Textured quads from several textures drawn in a row, every texture on its
// own unit for the whole row and a small program choosing one per quad.
// Moving unit 0 from one texture to another between draws costs more than
// the draws on llvmpipe: a texture that was once drawn into makes it queue
// the scene and wake the rasteriser threads each time it is bound anew. The
// pixels are draw_textured_rect's: the fixed-function transform, unit 0's
// texture matrix and the fill modulating the texel. The program is made on
// the first begin with the caller's context current and deleted with the
// batch (the same context current then).
class textured_quad_batch {
 public:
  static constexpr int k_units = 8;

  textured_quad_batch() = default;
  ~textured_quad_batch();
  textured_quad_batch(const textured_quad_batch&) = delete;
  textured_quad_batch& operator=(const textured_quad_batch&) = delete;

  // Binds up to k_units textures on units 0 … count - 1 and the program;
  // false, with nothing bound, when the program cannot be made (the caller
  // draws the quads one by one then).
  bool begin(const unsigned int* textures, int count);
  // The quad of texture `index` of begin's list with the current model-view,
  // projection and unit 0's texture matrix.
  void draw(int index, const t_rect4f& tex, const t_rect4f& vertices, const t_color4f& fill);
  // Unbinds the units and the program; unit 0 is the active unit afterwards.
  void end();

 private:
  unsigned int program_ = 0;
  int which_location_ = -1;
  int bound_ = 0;       // units bound by begin
  int selected_ = -1;   // the uniform's value, to set it only when it changes
  bool failed_ = false;  // the program would not build: not tried again
};

// draw_texture_fitted with texture `index` of a begun batch (no setup: unit
// 0's texture matrix as it is).
void draw_texture_fitted(textured_quad_batch& batch, int index, int texture_width, int texture_height,
                         const t_rect4f& box);
