/*
 * Draws textured quads from client-side arrays, either singly through the fixed-function pipeline
 * or in a row through a small program that picks one of several bound textures. Both fitting
 * overloads share draw_fitted, which works out the placement, sets the model-view and calls back a
 * lambda that draws the unit square. A batch runs in the order begin, draw, end: draw relies on
 * the textures and program that begin left bound. The coordinate arrays are locals, so each
 * function draws and disables the coordinate array before it returns.
 */
#include "core/textured_quad.h"

#include <GL/glew.h>

#include <string>

#include "core/matrix_stack.h"
#include "core/process_state.h"

void draw_textured_rect(const t_rect4f& tex, const t_rect4f& v, unsigned int texture,
                        bool draw_outline, const t_color4f& fill, const t_color4f& outline) {
  glEnable(GL_TEXTURE_2D);
  if (texture != 0) glBindTexture(GL_TEXTURE_2D, texture);
  gl_set_color(fill);

  // The corners run around the perimeter, so the same four vertices serve as a triangle fan here
  // and as a line loop for the outline.
  const GLfloat vertices[8] = {v.x1, v.y1, v.x1, v.y2, v.x2, v.y2, v.x2, v.y1};
  const GLfloat coords[8] = {tex.x1, tex.y1, tex.x1, tex.y2, tex.x2, tex.y2, tex.x2, tex.y1};
  glVertexPointer(2, GL_FLOAT, 0, vertices);
  glTexCoordPointer(2, GL_FLOAT, 0, coords);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);

  if (texture != 0) glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);

  // The vertex pointer still refers to the local array, so the outline needs no second setup.
  // Texturing is already off, which leaves the lines in the plain outline colour.
  if (draw_outline) {
    matrix_translate(0.0f, 0.0f, 0.01f);
    gl_set_color(outline);
    glDrawArrays(GL_LINE_LOOP, 0, 4);
    matrix_translate(0.0f, 0.0f, -0.01f);
  }
}

namespace {

// The model-view for a texture fitted into a box (see draw_texture_fitted),
// `quad` drawing the unit square under it; false when nothing is drawn.
bool draw_fitted(int texture_width, int texture_height, const t_rect4f& box, const std::function<void()>& setup,
                 const std::function<void()>& quad) {
  // The fitting divides by both sides.
  if (texture_width <= 0 || texture_height <= 0 || canvas_width <= 0) return false;
  const float box_w = box.x2 - box.x1, box_h = box.y2 - box.y1;
  // This is the height at full box width. A 200 x 100 texture in a 100 x 25 box gives 50, so ratio
  // is 0.5 and the quad shrinks to 50 x 25, centred by left and bottom below.
  const float full_h = static_cast<float>(texture_height) * box_w / static_cast<float>(texture_width);
  if (full_h == 0.0f) return false;  // a box of no width
  const float ratio = box_h / full_h;
  float w = box_w, h = full_h;
  if (!(ratio >= 1.0f)) {
    w *= ratio;
    h *= ratio;
  }
  const float left = (box.x1 + box.x2) * 0.5f - w * 0.5f;
  const float bottom = (box.y1 + box.y2) * 0.5f - h * 0.5f;

  matrix_mode(GL_MODELVIEW);
  matrix_push();
  // Only the depth of the caller's model-view survives; its rotation, scale and x/y shift are
  // replaced, because the box is already absolute. The value must be read before matrix_load
  // overwrites it.
  const float z = matrix_get(GL_MODELVIEW_MATRIX)[3][2];
  glm::mat4 placed(1.0f);
  placed[3][2] = z;
  matrix_load(placed);

  // Converts pixels to model units: with a canvas_width of 1700 a unit is 100 pixels, so a left of
  // 300 becomes a shift of 3.
  const float unit = static_cast<float>(canvas_width) / 17.0f;
  matrix_translate(left / unit, bottom / unit, 0.0f);
  matrix_scale(w < 0.0f ? 1.0f : w / unit, h < 0.0f ? 1.0f : h / unit, 1.0f);
  if (setup) setup();
  quad();
  // The setup callback may have selected another matrix stack, and popping that one would leave
  // the placement on the model-view.
  matrix_mode(GL_MODELVIEW);
  matrix_pop();
  return true;
}

}  // namespace

void draw_texture_fitted(int texture_width, unsigned int texture, int texture_height,
                         const t_rect4f& box, const std::function<void()>& setup) {
  draw_fitted(texture_width, texture_height, box, setup, [texture] {
    draw_textured_rect({0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, texture, false, white_color,
                       grey_color);
  });
}

void draw_texture_fitted(textured_quad_batch& batch, int index, int texture_width, int texture_height,
                         const t_rect4f& box) {
  draw_fitted(texture_width, texture_height, box, nullptr, [&batch, index] {
    batch.draw(index, {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, white_color);
  });
}

void draw_multitexture_quad(int units, float s_range, float t_range, float low, float high) {
  const GLfloat vertices[8] = {low, low, low, high, high, high, high, low};
  const GLfloat coords[8] = {0.0f, 0.0f, 0.0f, t_range, s_range, t_range, s_range, 0.0f};
  glVertexPointer(2, GL_FLOAT, 0, vertices);
  // Client texture state belongs to the client-active unit, so every unit gets its own enable and
  // pointer, while the vertex pointer is shared. Counting down ends on unit 0.
  for (int unit = units - 1; unit >= 0; --unit) {
    glClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
  }
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  for (int unit = units - 1; unit >= 0; --unit) {
    glClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glClientActiveTexture(GL_TEXTURE0);
}

void draw_texture_over_viewport(unsigned int texture, const t_color4f& fill) {
  // This must be a named object: a temporary would be destroyed, and its matrices popped, before
  // the quad is drawn.
  const unit_square_matrices unit_square;
  draw_textured_rect({0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, texture, false, fill, fill);
}

namespace {

// Only unit 0's coordinates are passed on, whichever unit is sampled, so draw has to supply a
// single coordinate array.
constexpr const char* batch_vertex_source = R"(#version 120
void main() {
  gl_Position = ftransform();
  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  gl_FrontColor = gl_Color;
}
)";

// GLSL 1.20 indexes sampler arrays by constants only, hence the chain.
std::string batch_fragment_source(int units) {
  // For two units the body becomes if (which == 0), else if (which == 1), else a zero texel. At
  // least one unit is needed, as the final else must follow an if. The Proj lookup divides by q,
  // so projective texture matrices work as in the fixed pipeline.
  std::string s = "#version 120\nuniform int which;\n";
  for (int i = 0; i < units; ++i) s += "uniform sampler2D unit" + std::to_string(i) + ";\n";
  s += "void main() {\n  vec4 texel;\n";
  for (int i = 0; i < units; ++i) {
    s += i == 0 ? "  if" : "  else if";
    s += " (which == " + std::to_string(i) + ") texel = texture2DProj(unit" + std::to_string(i) +
         ", gl_TexCoord[0]);\n";
  }
  s += "  else texel = vec4(0.0);\n  gl_FragColor = gl_Color * texel;\n}\n";
  return s;
}

// Returns 0 when the source does not compile, having deleted the shader; otherwise the caller owns
// the result.
GLuint compiled_shader(GLenum type, const std::string& source) {
  const GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

textured_quad_batch::~textured_quad_batch() {
  if (program_ != 0) glDeleteProgram(program_);
}

bool textured_quad_batch::begin(const unsigned int* textures, int count) {
  if (count <= 0 || count > k_units) return false;
  if (program_ == 0 && !failed_) {
    const GLuint vertex = compiled_shader(GL_VERTEX_SHADER, batch_vertex_source);
    const GLuint fragment = vertex ? compiled_shader(GL_FRAGMENT_SHADER, batch_fragment_source(k_units)) : 0;
    GLint linked = GL_FALSE;
    if (vertex && fragment) {
      program_ = glCreateProgram();
      glAttachShader(program_, vertex);
      glAttachShader(program_, fragment);
      glLinkProgram(program_);
      glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    }
    // Deleting a shader that is attached only marks it, and it lives on until the program goes.
    // The program is therefore the single object left to own.
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    if (linked != GL_TRUE) {
      if (program_ != 0) glDeleteProgram(program_);
      program_ = 0;
      failed_ = true;
    } else {
      // The samplers' units never change: set once.
      glUseProgram(program_);
      for (int i = 0; i < k_units; ++i)
        glUniform1i(glGetUniformLocation(program_, ("unit" + std::to_string(i)).c_str()), i);
      which_location_ = glGetUniformLocation(program_, "which");
      glUseProgram(0);
    }
  }
  if (program_ == 0) return false;
  glUseProgram(program_);
  // Counting down leaves unit 0 active, so texture-matrix changes between draws reach the matrix
  // that the vertex shader reads.
  for (int i = count - 1; i >= 0; --i) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
    glBindTexture(GL_TEXTURE_2D, textures[i]);
  }
  bound_ = count;
  // No index matches -1, so the first draw always sets the uniform.
  selected_ = -1;
  return true;
}

void textured_quad_batch::draw(int index, const t_rect4f& tex, const t_rect4f& v, const t_color4f& fill) {
  // Before begin and after end bound_ is 0, so every index is refused and nothing is drawn without
  // the program.
  if (index < 0 || index >= bound_) return;
  if (index != selected_) {
    glUniform1i(which_location_, index);
    selected_ = index;
  }
  gl_set_color(fill);
  const GLfloat vertices[8] = {v.x1, v.y1, v.x1, v.y2, v.x2, v.y2, v.x2, v.y1};
  const GLfloat coords[8] = {tex.x1, tex.y1, tex.x1, tex.y2, tex.x2, tex.y2, tex.x2, tex.y1};
  glVertexPointer(2, GL_FLOAT, 0, vertices);
  glTexCoordPointer(2, GL_FLOAT, 0, coords);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void textured_quad_batch::end() {
  // Makes a second end, or one without a successful begin, leave the GL state alone.
  if (bound_ == 0) return;
  for (int i = bound_ - 1; i >= 0; --i) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glUseProgram(0);
  bound_ = 0;
}
