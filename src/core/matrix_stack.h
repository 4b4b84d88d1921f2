#pragma once
#include <glm/mat4x4.hpp>

// A CPU copy of GL's fixed-function matrix stacks (model-view, projection and
// one texture stack for all units). Every operation works on the stack of the
// current mode and issues the matching GL call, so the top can be read back
// without asking GL. Main thread only.

// Selects the mode (GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE); GL is called
// only when the mode changes.
void matrix_mode(int mode);
int matrix_current_mode();

void matrix_push();
// Drops the top. A stack holding one matrix (or none) keeps it, as GL keeps
// its matrix on an underflow.
void matrix_pop();
void matrix_load_identity();
void matrix_translate(float x, float y, float z);
// Scaling by (1, 1, 1) costs nothing, neither here nor in GL.
void matrix_scale(float x, float y, float z);
// Rotation about the axis (x, 0, z); a zero angle or a zero axis does nothing.
void matrix_rotate(float angle_degrees, float x, float z);
void matrix_multiply(const glm::mat4& m);
void matrix_load(const glm::mat4& m);
void matrix_load_array(const float* column_major16);
// Multiplies by glOrtho's matrix; a degenerate volume (which GL refuses) does nothing.
void matrix_ortho(float left, float right, float bottom, float top, float near_z, float far_z);

// The top of the model-view stack for GL_MODELVIEW_MATRIX, of the projection
// stack for GL_PROJECTION_MATRIX, of the texture stack for anything else.
// Never touches GL.
glm::mat4 matrix_get(int which);

// Depth of the software stack of a mode (0 when never used); for checks.
int matrix_stack_depth(int mode);

// Forgets the stacks and the mode, for a fresh GL context.
void matrix_stacks_reset();

// For drawing over the unit square (0..1 both ways) of the viewport: pushes an
// identity model-view and a projection onto the unit square, pops both when it
// ends. GL_MODELVIEW is the current mode after either.
class unit_square_matrices {
 public:
  unit_square_matrices();
  ~unit_square_matrices();
  unit_square_matrices(const unit_square_matrices&) = delete;
  unit_square_matrices& operator=(const unit_square_matrices&) = delete;
};
