#version 150 compatibility
// Slot 0's content, or with the lookup active the content of the slot that
// the lookup texture holds for this triangle (one byte per facet).
uniform sampler2D result_texture_0;
uniform sampler2D result_texture_1;
uniform sampler2D result_texture_2;
uniform sampler2D result_texture_3;
uniform sampler2D lookup_texture;
uniform int lookup_mode_active;
uniform int lookup_texture_edge_size;
uniform int primitive_offset;
in vec2 content_uv;
void main() {
  int slot = 0;
  if (lookup_mode_active == 1 && lookup_texture_edge_size > 0) {
    int id = gl_PrimitiveID + primitive_offset;
    int texel = id / 4;
    vec4 bytes = texelFetch(lookup_texture, ivec2(texel % lookup_texture_edge_size, texel / lookup_texture_edge_size), 0);
    vec4 pick = vec4(equal(ivec4(id - texel * 4), ivec4(0, 1, 2, 3)));
    slot = int(dot(bytes, pick) * 255.0 + 0.5);
  }
  if (slot == 1) gl_FragColor = texture(result_texture_1, content_uv);
  else if (slot == 2) gl_FragColor = texture(result_texture_2, content_uv);
  else if (slot == 3) gl_FragColor = texture(result_texture_3, content_uv);
  else gl_FragColor = texture(result_texture_0, content_uv);
}
