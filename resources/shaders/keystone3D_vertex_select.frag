#version 150 compatibility
flat in vec4 pick_colour;
void main() { gl_FragColor = pick_colour; }
