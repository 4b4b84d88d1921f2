#version 150 compatibility
uniform sampler2D checker_texture;
uniform sampler2D shadow_texture;
in vec4 shadow_coord;
void main() {
  vec3 s = shadow_coord.xyz / shadow_coord.w;
  float lit = 1.0;
  if (s.x > 0.0 && s.x < 1.0 && s.y > 0.0 && s.y < 1.0 && texture(shadow_texture, s.xy).r < s.z - 0.005) lit = 0.5;
  gl_FragColor = vec4(texture(checker_texture, gl_TexCoord[0].xy).rgb * lit, 1.0);
}
