#version 150 compatibility
// The mesh as the projector sees it; texture coordinates from the mesh or,
// with the content projector, from the world position in its plane.
uniform mat4 view_matrix_inverse;
uniform mat4 proj_matrix;
uniform float use_texture_projector;
out vec2 content_uv;
void main() {
  if (use_texture_projector > 0.5) {
    vec4 world = view_matrix_inverse * (gl_ModelViewMatrix * gl_Vertex);
    content_uv = (proj_matrix * world).xy + vec2(0.5);
  } else {
    content_uv = gl_MultiTexCoord0.xy;
  }
  gl_Position = ftransform();
}
