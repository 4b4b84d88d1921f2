varying vec4 tex_coord[4];
uniform sampler2D L0;
uniform float opacityL0;
uniform sampler2D L2;
uniform float opacityL2;
void main()
{
	vec4 c = vec4(0.0,0.0,0.0,1.0);
	c = mix(c, texture2D(L0,tex_coord[0].xy), texture2D(L0,tex_coord[0].xy).a * opacityL0);
	c = c + texture2D(L2,tex_coord[2].xy) * opacityL2;
	gl_FragColor = c;
}

