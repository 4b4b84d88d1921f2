// A layer's picture as its track composites it: the layer's texture matrix
// maps the quad's coordinates onto the clip's texture.
uniform mat4 layer_transform_matrix;
varying vec4 tex_coord;

void main(void)
{
    tex_coord = layer_transform_matrix * gl_MultiTexCoord0;
    gl_Position = ftransform();
}
