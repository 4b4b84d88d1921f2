#version 150 compatibility
// Depth only.
void main() { gl_FragColor = vec4(1.0); }
