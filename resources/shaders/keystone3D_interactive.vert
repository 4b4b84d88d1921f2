#version 150 compatibility
// The mesh lit by light 0, shadowed, textured with the preview.
uniform mat4 bias_depth_matrix;
uniform mat4 view_matrix_inverse;
uniform mat4 proj_matrix;
uniform float use_texture_projector;
out vec4 shadow_coord;
out vec2 content_uv;
out float diffuse;
void main() {
  vec4 world = view_matrix_inverse * (gl_ModelViewMatrix * gl_Vertex);
  shadow_coord = bias_depth_matrix * world;
  vec4 p = proj_matrix * world;
  content_uv = use_texture_projector > 0.5 ? p.xy + vec2(0.5) : gl_MultiTexCoord0.xy;
  vec3 n = normalize(gl_NormalMatrix * gl_Normal);
  diffuse = max(dot(n, normalize(gl_LightSource[0].position.xyz)), 0.0);
  gl_Position = ftransform();
}
