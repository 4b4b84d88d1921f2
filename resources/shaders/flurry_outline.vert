#version 120
// The outline of a playlist selection: the line's vertices as the fixed
// pipeline places them; the fragment stage animates the dashes.

void main(void)
{
    gl_Position = ftransform();
}
