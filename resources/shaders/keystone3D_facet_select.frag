#version 150 compatibility
// Facet pick: triangle i carries the value i + 1. A mesh drawn in several
// calls offsets each call's primitive index by the triangles before it.
uniform int primitive_offset;
void main() {
  int v = gl_PrimitiveID + primitive_offset + 1;
  gl_FragColor = vec4(float(v & 255), float((v >> 8) & 255), float((v >> 16) & 255), 255.0) / 255.0;
}
