#version 150 compatibility
// The floor: checker texture, darkened where the shadow map is nearer.
uniform mat4 bias_depth_matrix;
uniform mat4 view_matrix_inverse;
out vec4 shadow_coord;
void main() {
  vec4 world = view_matrix_inverse * (gl_ModelViewMatrix * gl_Vertex);
  shadow_coord = bias_depth_matrix * world;
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = ftransform();
}
