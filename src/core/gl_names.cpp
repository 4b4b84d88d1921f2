/*
 * Gives GL's generate and delete calls plain functions of matching signatures, which zvr_gl_name
 * takes as template arguments.
 */
#include "core/gl_names.h"

#include <GL/glew.h>

namespace zvr_gl_detail {

void make_texture(unsigned int* name) { glGenTextures(1, name); }
void free_texture(unsigned int name) { glDeleteTextures(1, &name); }
// GLEW resolves the buffer and vertex array calls at run time, so it must be initialised before
// they are used.
void make_buffer(unsigned int* name) { glGenBuffers(1, name); }
void free_buffer(unsigned int name) { glDeleteBuffers(1, &name); }
void make_vertex_array(unsigned int* name) { glGenVertexArrays(1, name); }
void free_vertex_array(unsigned int name) { glDeleteVertexArrays(1, &name); }

}  // namespace zvr_gl_detail
