#version 120
// Dashes that run along the outline of a playlist selection: light and dark
// stripes across the window, moved on by one pixel per frame, so that the
// outline stays visible over any cell colour.
uniform float framecount;

void main(void)
{
    float t = fract((gl_FragCoord.x + gl_FragCoord.y + framecount) / 16.0);
    float dark = step(0.5, t);
    gl_FragColor = mix(vec4(1.0, 1.0, 1.0, 1.0), vec4(0.1, 0.1, 0.1, 1.0), dark);
}
