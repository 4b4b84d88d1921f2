#version 150 compatibility
// The output outside facet assignment: slot 0's content on the whole mesh
// (the lookup's per-triangle choice costs as much as the draw).
uniform sampler2D result_texture_0;
in vec2 content_uv;
void main() { gl_FragColor = texture(result_texture_0, content_uv); }
