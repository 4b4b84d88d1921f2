#version 150 compatibility
// Vertex pick: point i carries the value i + 1 as (low, middle, high byte).
flat out vec4 pick_colour;
void main() {
  int v = gl_VertexID + 1;
  pick_colour = vec4(float(v & 255), float((v >> 8) & 255), float((v >> 16) & 255), 255.0) / 255.0;
  gl_Position = ftransform();
}
