#version 150 compatibility
uniform sampler2D result_texture;
uniform sampler2D shadow_texture;
uniform float object_alpha;
in vec4 shadow_coord;
in vec2 content_uv;
in float diffuse;
void main() {
  vec3 s = shadow_coord.xyz / shadow_coord.w;
  float lit = 1.0;
  if (s.x > 0.0 && s.x < 1.0 && s.y > 0.0 && s.y < 1.0 && texture(shadow_texture, s.xy).r < s.z - 0.005) lit = 0.6;
  vec4 c = texture(result_texture, content_uv);
  float light = gl_LightSource[0].ambient.r + gl_LightSource[0].diffuse.r * diffuse * lit;
  gl_FragColor = vec4(c.rgb * clamp(light * 2.0, 0.0, 1.0), c.a * object_alpha);
}
