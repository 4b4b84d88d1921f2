/*
 * Clears texture state on the usable units and brackets drawing with identity matrices. The unit
 * count is asked of GL at the first reset_texture_units, which needs a current context, and is
 * then kept; until then it is 1. The loops run downwards and leave unit 0 active.
 */
#include "core/texture_units.h"

#include <GL/glew.h>

#include <algorithm>

#include "core/matrix_stack.h"

namespace {

int default_layer_count() { return 8; }

struct unit_state {
  layer_count_source layer_count = default_layer_count;
  int usable = 1;
  bool found = false;
};

unit_state& state() {
  static unit_state s;
  return s;
}

void find_usable_units() {
  unit_state& s = state();
  // A query GL rejects leaves its variable untouched, so it stays 1.
  GLint fixed_units = 1, image_units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &fixed_units);
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &image_units);
  const int layers = s.layer_count();
  // With 4 fixed units, 16 image units and 8 layers this gives 4; a layer count of 0 still gives
  // 1.
  s.usable = std::max(1, std::min({static_cast<int>(fixed_units), static_cast<int>(image_units), layers}));
  s.found = true;
}

}  // namespace

void set_layer_count_source(layer_count_source source) {
  // Once the count is found, a new source matters only after texture_units_reset and another
  // reset_texture_units.
  state().layer_count = source ? source : default_layer_count;
}

int usable_texture_units() { return state().usable; }

void reset_texture_units() {
  if (!state().found) find_usable_units();
  matrix_mode(GL_TEXTURE);
  for (int unit = state().usable - 1; unit >= 0; --unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);
    matrix_load_identity();
  }
  glActiveTexture(GL_TEXTURE0);
  matrix_mode(GL_MODELVIEW);
}

void push_identity_matrices() {
  matrix_mode(GL_PROJECTION);
  matrix_push();
  matrix_load_identity();
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  matrix_load_identity();
}

void pop_identity_matrices() {
  matrix_mode(GL_PROJECTION);
  matrix_pop();
  // Texture matrices become identity rather than being restored, since push_identity_matrices
  // saves none.
  matrix_mode(GL_TEXTURE);
  for (int unit = state().usable - 1; unit >= 0; --unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glLoadIdentity();
  }
  glActiveTexture(GL_TEXTURE0);
  matrix_mode(GL_MODELVIEW);
  matrix_pop();
}

void texture_units_reset() {
  unit_state& s = state();
  s.usable = 1;
  s.found = false;
}
