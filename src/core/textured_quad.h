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
