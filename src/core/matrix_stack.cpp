/*
 * Applies a matrix change twice, once with glm to the top of a vector and once through GL, so the
 * two agree only while callers change matrices through these functions. The mode picks one of
 * three vectors, which start empty and gain an identity on first use. Mode and vectors live in one
 * static object without a lock.
 */
#include "core/matrix_stack.h"

#include <GL/glew.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "core/float_compare.h"

namespace {

struct matrix_state {
  int mode = GL_MODELVIEW;
  // Model-view, projection, texture.
  std::vector<glm::mat4> stacks[3];
};

matrix_state& state() {
  static matrix_state s;
  return s;
}

// Takes both the mode names and GL's query names, so matrix_mode and matrix_get can share it.
// Other values, GL_TEXTURE included, give 2, which keeps the index inside stacks.
int stack_index(int mode) {
  switch (mode) {
    case GL_MODELVIEW:
    case GL_MODELVIEW_MATRIX:
      return 0;
    case GL_PROJECTION:
    case GL_PROJECTION_MATRIX:
      return 1;
    default:
      return 2;
  }
}

std::vector<glm::mat4>& stack_of(int mode) { return state().stacks[stack_index(mode)]; }

// The current stack with an identity pushed when it was empty (GL starts
// every matrix as the identity).
glm::mat4& current_top() {
  std::vector<glm::mat4>& stack = stack_of(state().mode);
  if (stack.empty()) stack.emplace_back(1.0f);
  return stack.back();
}

}  // namespace

void matrix_mode(int mode) {
  // Compares with the remembered mode, not GL's own: after a direct glMatrixMode elsewhere, a
  // needed call could be skipped here.
  if (mode == state().mode) return;
  state().mode = mode;
  glMatrixMode(static_cast<GLenum>(mode));
}

int matrix_current_mode() { return state().mode; }

void matrix_push() {
  std::vector<glm::mat4>& stack = stack_of(state().mode);
  // The first push on an unused stack leaves two identities, so the matching pop has one to drop.
  if (stack.empty()) stack.emplace_back(1.0f);
  const glm::mat4 top = stack.back();
  stack.push_back(top);
  glPushMatrix();
}

void matrix_pop() {
  std::vector<glm::mat4>& stack = stack_of(state().mode);
  if (stack.size() > 1) stack.pop_back();
  glPopMatrix();
}

void matrix_load_identity() {
  current_top() = glm::mat4(1.0f);
  glLoadIdentity();
}

void matrix_translate(float x, float y, float z) {
  glm::mat4& t = current_top();
  // A translation multiplied on the right changes just the last column. After a scale by 2, moving
  // x by 3 adds 6 to t[3].x.
  t[3] = t[0] * x + t[1] * y + t[2] * z + t[3];
  glTranslated(x, y, z);
}

void matrix_scale(float x, float y, float z) {
  if (floats_equal(x, 1.0f) && floats_equal(y, 1.0f) && floats_equal(z, 1.0f)) return;
  glm::mat4& t = current_top();
  t[0] *= x;
  t[1] *= y;
  t[2] *= z;
  glScaled(x, y, z);
}

void matrix_rotate(float angle_degrees, float x, float z) {
  if (floats_equal(angle_degrees, 0.0f)) return;
  // GL ignores an axis it cannot normalise; so do we.
  if (x == 0.0f && z == 0.0f) return;
  glm::mat4& t = current_top();
  const glm::vec3 axis = glm::normalize(glm::vec3(x, 0.0f, z));
  // glm needs radians and a unit axis (90 degrees is about 1.5708); GL takes degrees and
  // normalises the axis itself.
  t = glm::rotate(t, angle_degrees * 0.017453292f, axis);
  glRotated(angle_degrees, x, 0.0, z);
}

void matrix_multiply(const glm::mat4& m) {
  glm::mat4& t = current_top();
  t = t * m;
  glMultMatrixf(glm::value_ptr(m));
}

void matrix_load(const glm::mat4& m) {
  current_top() = m;
  glLoadMatrixf(glm::value_ptr(m));
}

void matrix_load_array(const float* column_major16) { matrix_load(glm::make_mat4(column_major16)); }

void matrix_ortho(float left, float right, float bottom, float top, float near_z, float far_z) {
  // Equal bounds would make glm::ortho divide by zero and spoil the copy, while GL kept its
  // matrix.
  if (left == right || bottom == top || near_z == far_z) return;
  glm::mat4& t = current_top();
  t = t * glm::ortho(left, right, bottom, top, near_z, far_z);
  glOrtho(left, right, bottom, top, near_z, far_z);
}

glm::mat4 matrix_get(int which) {
  std::vector<glm::mat4>& stack = stack_of(which);
  // Reading an unused stack stores its identity, so its depth goes from 0 to 1.
  if (stack.empty()) stack.emplace_back(1.0f);
  return stack.back();
}

int matrix_stack_depth(int mode) { return static_cast<int>(stack_of(mode).size()); }

void matrix_stacks_reset() {
  matrix_state& s = state();
  s.mode = GL_MODELVIEW;
  for (auto& stack : s.stacks) stack.clear();
}

unit_square_matrices::unit_square_matrices() {
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  matrix_load_identity();
  matrix_mode(GL_PROJECTION);
  matrix_push();
  matrix_load_identity();
  // Maps 0..1 to clip space -1..1: x = 0.25 becomes 2 * 0.25 - 1 = -0.5.
  matrix_ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
  matrix_mode(GL_MODELVIEW);
}

unit_square_matrices::~unit_square_matrices() {
  // matrix_pop acts on the current mode, so each pop needs its stack selected first; ending with
  // the model-view leaves that mode current.
  matrix_mode(GL_PROJECTION);
  matrix_pop();
  matrix_mode(GL_MODELVIEW);
  matrix_pop();
}
