#pragma once

// Axis-aligned rectangles in the current colour, drawn from client vertex
// arrays (the frame pass keeps GL_VERTEX_ARRAY enabled). Main thread only.
void fill_rect(float x1, float y1, float x2, float y2);
void outline_rect(float x1, float y1, float x2, float y2);
