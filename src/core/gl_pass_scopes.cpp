/*
 * Records GL state by asking GL itself, so that a pass can change it and have it put back.
 */
#include <GL/glew.h>

#include "core/gl_pass_scopes.h"

#include "core/gl_state_cache.h"

gl_vertex_array_on::gl_vertex_array_on() : was_(glIsEnabled(GL_VERTEX_ARRAY) == GL_TRUE) {
  if (!was_) glEnableClientState(GL_VERTEX_ARRAY);
}

gl_vertex_array_on::~gl_vertex_array_on() {
  if (!was_) glDisableClientState(GL_VERTEX_ARRAY);
}

gl_unit0_texture_kept::gl_unit0_texture_kept() {
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active_);
  // The 2D binding belongs to the active unit, so unit 0 is selected for the query and the
  // caller's unit restored at once.
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_);
  glActiveTexture(static_cast<GLenum>(active_));
}

gl_unit0_texture_kept::~gl_unit0_texture_kept() {
  // Selected first, or the texture would be bound to whichever unit the pass left active.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound_));
  glActiveTexture(static_cast<GLenum>(active_));
}

bool gl_texture_2d_off() {
  // Read beforehand because gl_set_enabled returns !enable for this capability, which is true here
  // whatever the state was.
  const bool was = glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
  gl_set_enabled(GL_TEXTURE_2D, false);
  return was;
}
