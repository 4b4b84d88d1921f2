#version 150 compatibility
// Facet highlight: the facet under the mouse in orange, the others tinted by
// their entry of the facet lookup texture (edge_size x edge_size texels).
uniform sampler2D lookup_texture;
uniform int lookup_texture_edge_size;
uniform int current_selected_primitive_id;
uniform int primitive_offset;
void main() {
  int id = gl_PrimitiveID + primitive_offset;
  if (id == current_selected_primitive_id) {
    gl_FragColor = vec4(1.0, 0.63, 0.0, 0.8);
    return;
  }
  if (lookup_texture_edge_size <= 0) discard;
  ivec2 texel = ivec2(id % lookup_texture_edge_size, id / lookup_texture_edge_size);
  vec4 lookup = texelFetch(lookup_texture, texel, 0);
  if (lookup.a <= 0.0) discard;
  gl_FragColor = vec4(lookup.rgb, 0.4);
}
