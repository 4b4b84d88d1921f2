#pragma once

// What a pass changes of the state the frame relies on, given back when the
// scope ends: the frame keeps GL_VERTEX_ARRAY on for its flat shapes and
// textured quads, and a pass that binds its own textures must not leave
// them bound for the next one. Main thread, GL context current.

// GL_VERTEX_ARRAY on for the scope, then as it was.
class gl_vertex_array_on {
 public:
  gl_vertex_array_on();
  ~gl_vertex_array_on();
  gl_vertex_array_on(const gl_vertex_array_on&) = delete;
  gl_vertex_array_on& operator=(const gl_vertex_array_on&) = delete;

 private:
  bool was_;
};

// The active texture unit and unit 0's 2D binding as they were when the
// scope began.
class gl_unit0_texture_kept {
 public:
  gl_unit0_texture_kept();
  ~gl_unit0_texture_kept();
  gl_unit0_texture_kept(const gl_unit0_texture_kept&) = delete;
  gl_unit0_texture_kept& operator=(const gl_unit0_texture_kept&) = delete;

 private:
  int active_ = 0;
  int bound_ = 0;
};

// Switches 2D texturing of the active unit off and tells whether it was on,
// for gl_set_enabled to give back after (which cannot tell it for this
// capability).
bool gl_texture_2d_off();
