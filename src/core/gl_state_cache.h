#pragma once

// A CPU copy of the GL capabilities and the current colour, so that setting
// an unchanged value costs no GL call. Every change of this state goes through
// here. Main thread only.

struct t_color4f {
  float r, g, b, a;
};

// Sets a capability and returns its previous state. GL_TEXTURE_2D and
// GL_TEXTURE_RECTANGLE always reach GL and report the opposite of the request;
// any other capability is seeded from GL the first time and then reaches GL
// only when it changes.
bool gl_set_enabled(unsigned int capability, bool enable);

// Calls glColor4f only when a component differs from the last colour set.
void gl_set_color(float r, float g, float b, float a);
inline void gl_set_color(const t_color4f& c) { gl_set_color(c.r, c.g, c.b, c.a); }
// The colour last set through gl_set_color; (0, 0, 0, 0) before the first.
const t_color4f& gl_current_color();

// Forgets every cached GL value (matrix stacks, capabilities, colour, scissor,
// texture units), for when a fresh GL context becomes current.
void gl_state_cache_reset();
