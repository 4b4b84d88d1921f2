// The player's OpenGL render handler: triangles in stage twips, painted by a
// small shader (flat colour, gradient ramp or bitmap, then the colour change).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <map>
#include <utility>

#include "platform/swf_player_file.h"
#include "platform/swf_player_render.h"

namespace zvr_platform {
namespace swf {

namespace {

// The installed handler. Main thread only.
render_handler*& installed_handler() {
  // Setter and getter share this one pointer, which starts null; until a handler is installed,
  // get_render_handler gives null.
  static render_handler* handler = nullptr;
  return handler;
}

// paint_at comes from the vertex before the modelview matrix, so a gradient or bitmap moves, turns
// and scales with its object. paint_x and paint_y are the rows of the mesh's to_paint matrix: with
// paint_x = (0.5, 0, 1) a vertex at x = 4 gets paint_at.x = 3.
const char* const k_vertex_source = R"(#version 120
uniform vec3 paint_x;
uniform vec3 paint_y;
varying vec2 paint_at;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  vec3 p = vec3(gl_Vertex.xy, 1.0);
  paint_at = vec2(dot(paint_x, p), dot(paint_y, p));
}
)";

// kind: 0 flat, 1 linear, 2 radial, 3 bitmap; spread: 0 pad, 1 reflect, 2 repeat.
const char* const k_fragment_source = R"(#version 120
uniform int kind;
uniform int spread;
uniform sampler2D image;
uniform vec4 colour;
uniform vec4 multiply;
uniform vec4 add;
varying vec2 paint_at;
void main() {
  vec4 c = colour;
  if (kind == 3) {
    c = texture2D(image, paint_at);
  } else if (kind != 0) {
    float t = kind == 1 ? (paint_at.x + 1.0) * 0.5 : length(paint_at);
    if (spread == 1) {
      t = mod(t, 2.0);
      if (t > 1.0) t = 2.0 - t;
    } else if (spread == 2) {
      t = fract(t);
    }
    t = clamp(t, 0.0, 1.0);
    c = texture2D(image, vec2((t * 255.0 + 0.5) / 256.0, 0.5));
  }
  gl_FragColor = clamp(c * multiply + add, 0.0, 1.0);
}
)";

// One GL texture name, deleted with its holder.
class gl_texture {
 public:
  gl_texture() { glGenTextures(1, &name_); }
  ~gl_texture() {
    if (name_ != 0) glDeleteTextures(1, &name_);
  }
  // The source is left with name 0, which its destructor skips. Without that, moving an entry into
  // the texture map would delete the texture just uploaded.
  gl_texture(gl_texture&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
  gl_texture& operator=(gl_texture&&) = delete;
  gl_texture(const gl_texture&) = delete;
  GLuint name() const { return name_; }

 private:
  GLuint name_ = 0;
};

// One GL program name, deleted with its holder.
class gl_program {
 public:
  gl_program() = default;
  ~gl_program() { reset(); }
  gl_program(const gl_program&) = delete;
  gl_program& operator=(const gl_program&) = delete;
  // Takes ownership of `name` and deletes the program held before; with no argument it just lets
  // go, as the destructor does.
  void reset(GLuint name = 0) {
    if (name_ != 0) glDeleteProgram(name_);
    name_ = name;
  }
  GLuint name() const { return name_; }

 private:
  GLuint name_ = 0;
};

// Gives 0 when the source does not compile, with the failed shader object already deleted, so the
// caller has nothing to clean up for that stage.
GLuint compile(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint good = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &good);
  if (good != GL_TRUE) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Gives 0 when either stage or the link fails. Both shader objects are released on every path; GL
// keeps an attached one alive until its program is deleted.
GLuint link_program() {
  const GLuint vertex = compile(GL_VERTEX_SHADER, k_vertex_source);
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, k_fragment_source);
  GLuint program = 0;
  if (vertex != 0 && fragment != 0) {
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint good = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &good);
    if (good != GL_TRUE) {
      glDeleteProgram(program);
      program = 0;
    }
  }
  // Attached shaders go with the program.
  if (vertex != 0) glDeleteShader(vertex);
  if (fragment != 0) glDeleteShader(fragment);
  return program;
}

// The program and the texture cache live as long as the handler, while the saved GL state and the
// mask level belong to one display. Each begin_display therefore needs its end_display, or the
// attribute and matrix stacks stay pushed.
class render_handler_ogl final : public render_handler {
 public:
  void begin_display(int x, int y, int width, int height, int32_t x_min, int32_t x_max, int32_t y_min,
                     int32_t y_max, bool has_background, rgba background) override {
    // Everything changed here comes back in end_display, whatever the caller
    // keeps of its own.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // The current program is not part of the attribute stack, so it is kept by hand. It is unbound
    // here because the background below is drawn with fixed-function colour.
    glGetIntegerv(GL_CURRENT_PROGRAM, &outer_program_);
    if (outer_program_ != 0) glUseProgram(0);
    // The attribute stack keeps the matrix mode but not the matrices themselves, hence a push on
    // both matrix stacks.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Stage y grows downwards; its top lands on the framebuffer's top row.
    glOrtho(x_min, x_max, y_max, y_min, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(x, y, width, height);
    // Unit 0 is the one the shader's image sampler reads, so later texture binds have to land
    // there.
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    // Alpha has its own source factor of 1 so that an opaque target stays opaque: alpha 0.5 over
    // 1.0 gives 0.5 + 1.0 * 0.5 = 1.0, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (has_background) {
      // The background's own alpha is ignored: it is painted opaque over the stage rectangle, not
      // over the whole viewport by clearing.
      glColor4ub(background.r, background.g, background.b, 255);
      glBegin(GL_QUADS);
      glVertex2i(x_min, y_min);
      glVertex2i(x_max, y_min);
      glVertex2i(x_max, y_max);
      glVertex2i(x_min, y_max);
      glEnd();
    }
    // Masks count up in the stencil from 0; without stencil bits they cannot clip.
    GLint stencil_bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
    can_clip_ = stencil_bits > 0;
    mask_level_ = 0;
    writing_mask_ = false;
    if (can_clip_) {
      // glClear obeys the stencil write mask, so the mask is opened first; with the scissor test
      // off, the clear reaches the whole stencil.
      glStencilMask(0xFF);
      glClearStencil(0);
      glClear(GL_STENCIL_BUFFER_BIT);
    }
    // The build is tried once per handler, on the first display, when a context is current. A
    // failure is remembered too, so it is neither repeated nor logged again for each display.
    if (!program_tried_) {
      program_tried_ = true;
      program_.reset(link_program());
      if (program_.name() == 0) log_message(true, "the paint shader cannot be built: flat colours only");
      glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size_);
      locate_uniforms();
    }
    // Bound on every display, since the start of this method may have unbound it; with no program
    // the fixed-function pipeline draws the meshes.
    if (program_.name() != 0) glUseProgram(program_.name());
  }

  void draw_mesh(const mesh& triangles, const matrix& placement, const color_transform& colours) override {
    // Without a stencil the mask's meshes have to be dropped here, or they would appear as
    // ordinary objects.
    if (writing_mask_ && !can_clip_) return;
    const paint& p = triangles.fill;
    // This comes before the test for zero alpha below, so a mask shape that is fully transparent
    // still clips. Colour writes are off meanwhile.
    if (writing_mask_) {
      // Only the covered area counts: a flat paint, whatever its colour.
      if (program_.name() != 0) set_paint(0, nullptr, p, colours, rgba{255, 255, 255, 255});
    } else if (program_.name() == 0 || p.type == fill_style::kind::solid) {
      // The colour change is worked out here rather than in the shader, so both pipelines show the
      // same result. With no program, gradients and bitmaps come this way too and show as the flat
      // p.colour.
      const rgba colour = colours.apply(p.colour);
      if (colour.a == 0) return;
      if (program_.name() != 0) set_paint(0, nullptr, p, colours, colour);
      else glColor4ub(colour.r, colour.g, colour.b, colour.a);
    } else {
      const GLuint texture = texture_of(p.image);
      if (texture == 0) return;
      const int kind = p.type == fill_style::kind::linear ? 1 : p.type == fill_style::kind::radial ? 2 : 3;
      // texture_of returns a cached name without binding it, so the bind is needed before the
      // parameters are set.
      glBindTexture(GL_TEXTURE_2D, texture);
      const bool ramp = kind != 3;
      // A ramp is clamped even when its gradient repeats, because the shader has already folded t
      // into 0..1; wrapping would blend the two ends of the ramp at its border. Wrap and filter
      // are set per mesh, as meshes with different flags can share one bitmap.
      const GLint wrap = ramp || !p.repeat ? GL_CLAMP_TO_EDGE : GL_REPEAT;
      // Neither choice uses mipmaps. Only level 0 is uploaded, and GL's default minifying filter
      // would leave such a texture incomplete.
      const GLint filter = ramp || p.smooth ? GL_LINEAR : GL_NEAREST;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
      set_paint(kind, &p.to_paint, p, colours, p.colour);
    }
    // GL takes matrices column by column, so this reads x' = a * x + c * y + tx and y' = b * x + d
    // * y + ty.
    const GLfloat m[16] = {placement.a, placement.b, 0.0f, 0.0f, placement.c,  placement.d,  0.0f, 0.0f,
                           0.0f,        0.0f,        1.0f, 0.0f, placement.tx, placement.ty, 0.0f, 1.0f};
    glPushMatrix();
    glMultMatrixf(m);
    glBegin(GL_TRIANGLES);
    for (const point& pt : triangles.triangles) glVertex2f(pt.x, pt.y);
    glEnd();
    glPopMatrix();
  }

  void begin_mask() override { write_mask(GL_INCR); }
  void end_mask() override {
    if (!can_clip_) {
      writing_mask_ = false;
      return;
    }
    // The covered pixels now hold the new level. Mask A raises its pixels from 0 to 1; a nested B
    // then raises just those of its pixels that hold 1, to 2. Testing for 2 shows what lies in
    // both.
    ++mask_level_;
    clip_to_masks();
  }
  void begin_unmask() override { write_mask(GL_DECR); }
  void end_unmask() override {
    if (!can_clip_) {
      writing_mask_ = false;
      return;
    }
    // The redrawn meshes have lowered their pixels from the present level to the one below, so the
    // level follows. The test keeps it from going negative when no mask is open.
    if (mask_level_ > 0) --mask_level_;
    clip_to_masks();
  }

  void end_display() override {
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(static_cast<GLuint>(outer_program_));
    outer_program_ = 0;
    // The matrices are popped under their own modes before glPopAttrib, which then brings back the
    // caller's matrix mode.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();  // the matrix mode, viewport and texture bindings among them
    // Textures of bitmaps and ramps no movie holds any more go.
    for (auto it = textures_.begin(); it != textures_.end();)
      it = it->second.owner.expired() ? textures_.erase(it) : std::next(it);
  }

 private:
  // The weak pointer lets a bitmap die while its texture is cached; end_display then drops the
  // entry, at a time when the context is current.
  struct cached_texture {
    std::weak_ptr<const bitmap> owner;
    gl_texture texture;
  };

  // The next meshes change the stencil where it holds the present level
  // (once a pixel, however many triangles cover it) and show nothing.
  void write_mask(GLenum change) {
    // Set even without a stencil, since draw_mesh needs it to drop the mask's meshes.
    writing_mask_ = true;
    if (!can_clip_) return;
    glEnable(GL_STENCIL_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Once a pixel is changed it no longer equals the level, so a second triangle over it fails
    // the test. Otherwise two overlapping triangles would count as two masks.
    glStencilFunc(GL_EQUAL, mask_level_, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, change);
  }
  // The next meshes show where every open mask covers.
  void clip_to_masks() {
    writing_mask_ = false;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_EQUAL, mask_level_, 0xFF);
    if (mask_level_ == 0) glDisable(GL_STENCIL_TEST);
  }

  void locate_uniforms() {
    const GLuint p = program_.name();
    if (p == 0) return;
    // glUniform1i below acts on the program in use, so it has to be bound first.
    glUseProgram(p);
    uniforms_.kind = glGetUniformLocation(p, "kind");
    uniforms_.spread = glGetUniformLocation(p, "spread");
    uniforms_.colour = glGetUniformLocation(p, "colour");
    uniforms_.multiply = glGetUniformLocation(p, "multiply");
    uniforms_.add = glGetUniformLocation(p, "add");
    uniforms_.paint_x = glGetUniformLocation(p, "paint_x");
    uniforms_.paint_y = glGetUniformLocation(p, "paint_y");
    glUniform1i(glGetUniformLocation(p, "image"), 0);
  }

  // The shader's inputs for one mesh; a flat colour comes already changed.
  void set_paint(int kind, const matrix* to_paint, const paint& p, const color_transform& colours, rgba colour) {
    // `to_paint` may be null for kind 0 alone, which returns before reading it.
    glUniform1i(uniforms_.kind, kind);
    glUniform1i(uniforms_.spread, p.spread);
    if (kind == 0) {
      glUniform4f(uniforms_.colour, colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
      // The flat colour has been through `colours` already; passing the factors on would apply
      // them twice.
      glUniform4f(uniforms_.multiply, 1.0f, 1.0f, 1.0f, 1.0f);
      glUniform4f(uniforms_.add, 0.0f, 0.0f, 0.0f, 0.0f);
      return;
    }
    glUniform3f(uniforms_.paint_x, to_paint->a, to_paint->c, to_paint->tx);
    glUniform3f(uniforms_.paint_y, to_paint->b, to_paint->d, to_paint->ty);
    // A factor of 256 means 1.0, while an addition is on the 0..255 scale. Multiply 128 and add 51
    // turn a channel of 1.0 into 0.5 + 0.2 = 0.7.
    glUniform4f(uniforms_.multiply, colours.multiply[0] / 256.0f, colours.multiply[1] / 256.0f,
                colours.multiply[2] / 256.0f, colours.multiply[3] / 256.0f);
    glUniform4f(uniforms_.add, colours.add[0] / 255.0f, colours.add[1] / 255.0f, colours.add[2] / 255.0f,
                colours.add[3] / 255.0f);
  }

  // The texture of a bitmap or ramp, uploaded on first use; 0 when it
  // cannot be one.
  GLuint texture_of(const std::shared_ptr<const bitmap>& image) {
    // The size must match exactly because glTexImage2D reads width * height * 4 bytes from the
    // pointer with no length to check. The cast comes first so that the product is not formed in
    // int. max_texture_size_ is 0 until the first begin_display.
    if (!image || image->width < 1 || image->height < 1 || image->width > max_texture_size_ ||
        image->height > max_texture_size_ ||
        image->rgba.size() != static_cast<std::size_t>(image->width) * image->height * 4)
      return 0;
    const auto found = textures_.find(image.get());
    if (found != textures_.end()) {
      if (found->second.owner.lock() == image) return found->second.texture.name();
      textures_.erase(found);  // an earlier bitmap at the same address
    }
    cached_texture entry{image, gl_texture()};
    glBindTexture(GL_TEXTURE_2D, entry.texture.name());
    // The unpack state is the client's, which glPushAttrib keeps nothing of.
    const GLenum stores[4] = {GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS};
    GLint kept[4] = {4, 0, 0, 0};
    GLint unpack_buffer = 0;
    for (int i = 0; i < 4; ++i) glGetIntegerv(stores[i], &kept[i]);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack_buffer);
    // While an unpack buffer is bound, GL takes the data pointer as an offset into that buffer
    // instead of an address.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A row length or skip left by the caller would make GL step through the tightly packed pixels
    // wrongly.
    for (int i = 1; i < 4; ++i) glPixelStorei(stores[i], 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image->rgba.data());
    for (int i = 0; i < 4; ++i) glPixelStorei(stores[i], kept[i]);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpack_buffer));
    // Read before the move, which leaves 0 in the entry's texture.
    const GLuint name = entry.texture.name();
    textures_.emplace(image.get(), std::move(entry));
    return name;
  }

  // GL ignores a value set at location -1, so a uniform that is not found does no harm.
  struct uniform_places {
    GLint kind = -1, spread = -1, colour = -1, multiply = -1, add = -1, paint_x = -1, paint_y = -1;
  };

  GLint outer_program_ = 0;  // the caller's program, bound again at the end
  bool can_clip_ = false;     // the framebuffer has a stencil
  bool writing_mask_ = false;
  GLint mask_level_ = 0;      // masks open
  gl_program program_;
  bool program_tried_ = false;
  GLint max_texture_size_ = 0;
  uniform_places uniforms_;
  std::map<const bitmap*, cached_texture> textures_;
};

}  // namespace

// Construction makes no GL calls; the program and textures are created while displays are drawn.
std::unique_ptr<render_handler> create_render_handler_ogl() { return std::make_unique<render_handler_ogl>(); }

// The pointer is merely stored, so its owner has to install another or null before destroying the
// handler.
void set_render_handler(render_handler* handler) { installed_handler() = handler; }

render_handler* get_render_handler() { return installed_handler(); }

}  // namespace swf
}  // namespace zvr_platform
