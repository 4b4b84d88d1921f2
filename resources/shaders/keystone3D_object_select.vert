#version 120
// Object pick: the whole object in its ID's colour.
void main() { gl_Position = ftransform(); }
