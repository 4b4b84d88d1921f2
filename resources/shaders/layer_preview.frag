// The clip's texel at the layer's coordinates, weighed by the layer's opacity.
uniform sampler2D layer_texture;
uniform float opacity;
varying vec4 tex_coord;

void main(void)
{
    vec4 c = texture2D(layer_texture, tex_coord.xy);
    gl_FragColor = vec4(c.rgb, c.a * opacity);
}
