uniform mat4 tex_mat[4];
varying vec4 tex_coord[4];
void main(void){
gl_Position= gl_ModelViewProjectionMatrix * gl_Vertex;
tex_coord[0] = tex_mat[0] * gl_MultiTexCoord0;
tex_coord[1] = tex_mat[1] * gl_MultiTexCoord0;
tex_coord[2] = tex_mat[2] * gl_MultiTexCoord0;
tex_coord[3] = tex_mat[3] * gl_MultiTexCoord0;
} //vertexshader end
