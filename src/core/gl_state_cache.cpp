/*
 * Skips redundant GL calls by remembering capability switches and the last colour sent. A change
 * made to them directly in GL goes unnoticed until gl_state_cache_reset, after which capabilities
 * are queried again and the next colour is sent unconditionally. The state is one unlocked static
 * shared by all callers.
 */
#include "core/gl_state_cache.h"

#include <GL/glew.h>

#include <map>

#include "core/float_compare.h"
#include "core/matrix_stack.h"
#include "core/scissor_state.h"
#include "core/texture_units.h"

namespace {

struct cache_state {
  std::map<unsigned int, bool> capabilities;
  t_color4f color{0.0f, 0.0f, 0.0f, 0.0f};
  // GL's own colour starts as white, not as the cache's (0, 0, 0, 0): until
  // the first colour has reached GL the cache cannot vouch for it.
  bool color_known = false;
};

cache_state& state() {
  static cache_state s;
  return s;
}

}  // namespace

bool gl_set_enabled(unsigned int capability, bool enable) {
  // Texturing is switched per texture unit, so a single cached value could not stand for it: the
  // call goes through each time and the result is not a reading of the old state.
  if (capability == GL_TEXTURE_2D || capability == GL_TEXTURE_RECTANGLE) {
    if (enable)
      glEnable(capability);
    else
      glDisable(capability);
    return !enable;
  }
  auto& caps = state().capabilities;
  auto it = caps.find(capability);
  // The first use asks GL, so the value returned is right even for a capability switched before
  // the cache knew it.
  if (it == caps.end()) {
    GLboolean on = GL_FALSE;
    glGetBooleanv(capability, &on);
    it = caps.emplace(capability, on == GL_TRUE).first;
  }
  const bool previous = it->second;
  it->second = enable;
  if (previous != enable) {
    if (enable)
      glEnable(capability);
    else
      glDisable(capability);
  }
  return previous;
}

void gl_set_color(float r, float g, float b, float a) {
  cache_state& s = state();
  // A skipped colour is not stored, so tiny steps are measured against the last colour sent and
  // get through once they add up to the tolerance.
  if (s.color_known && floats_equal(r, s.color.r) && floats_equal(g, s.color.g) &&
      floats_equal(b, s.color.b) && floats_equal(a, s.color.a))
    return;
  s.color = {r, g, b, a};
  s.color_known = true;
  glColor4f(r, g, b, a);
}

const t_color4f& gl_current_color() { return state().color; }

void gl_state_cache_reset() {
  cache_state& s = state();
  s.capabilities.clear();
  s.color = {0.0f, 0.0f, 0.0f, 0.0f};
  s.color_known = false;
  matrix_stacks_reset();
  scissor_state_reset();
  texture_units_reset();
}
