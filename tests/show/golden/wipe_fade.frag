vec2 coord_Fade(float p, vec2 tc) { return tc; }
vec4 color_Fade(float p, vec2 tc, vec4 c) { return vec4(p); }
		uniform float opacity;		uniform sampler2D track_texture;		void main(void){				vec4 c = texture2D(track_texture,coord_Fade(opacity,gl_TexCoord[0].xy));		c *= color_Fade(opacity, gl_TexCoord[0].xy, c);				gl_FragData[0] = c;		}		