// The 3D element's passes: picking, shadow, the editor's view and the output
// through the projector camera, each into the element's own targets.
#include <GL/glew.h>

#include "mapping3d/keystone_element_3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "gl/glsl_proxy.h"
#include "gl/render_output.h"
#include "core/canvas_mouse.h"
#include "core/gl_pass_scopes.h"
#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/textured_quad.h"
#include "core/texture_units.h"
#include "keystone/keystone_skin_textures.h"
#include "media/globalmediacache.h"
#include "show/layer.h"
#include "show/track.h"
#include "show/track_manager.h"

// Draws a 3D element off screen: pick images, a shadow depth map, the editor's view and the
// picture seen from the projector camera. before_draw_and_render decides once a frame which passes
// are due, and render_pass runs each with its own target and matrices and puts the changed GL
// state back. The targets exist only after set_render_size with a positive size. Pick passes write
// ids as colours and read back what lies under the pointer; the shadow pass has to precede a view
// that samples its depth. Shader programs are shared between elements and loaded on first use.
void zvr_keystone3d_detail::make_renderbuffer(unsigned int* name) { glGenRenderbuffers(1, name); }
void zvr_keystone3d_detail::free_renderbuffer(unsigned int name) { glDeleteRenderbuffers(1, &name); }

namespace {

// The programs and the floor's checker, one set for all 3D elements: made
// with the first element, gone with the last. Main thread.
struct t_shared_3d {
  zvr_glslproxy interactive, interactive_base, interactive_shadow, output, output_plain;
  zvr_gl_texture checker;
  t_shared_3d() {
    interactive.load_program_files("zvr_keystone2element_3D shader_interactive", "shaders/keystone3D_interactive.vert",
                                   "shaders/keystone3D_interactive.frag");
    interactive_base.load_program_files("zvr_keystone2element_3D shader_interactive_base",
                                        "shaders/keystone3D_interactive_base.vert", "shaders/keystone3D_interactive_base.frag");
    interactive_shadow.load_program_files("zvr_keystone2element_3D shader_interactive_shadow",
                                          "shaders/keystone3D_interactive_shadow.vert",
                                          "shaders/keystone3D_interactive_shadow.frag");
    output.load_program_files("zvr_keystone2element_3D shader_output", "shaders/keystone3D_output.vert",
                              "shaders/keystone3D_output.frag");
    output_plain.load_program_files("zvr_keystone2element_3D shader_output_plain", "shaders/keystone3D_output.vert",
                                    "shaders/keystone3D_output_plain.frag");
    uint8_t texels[2 * 2 * 4] = {200, 200, 200, 255, 90, 90, 90, 255, 90, 90, 90, 255, 200, 200, 200, 255};
    // The set can be created in the middle of a pass, so the 2D binding found here is put back at
    // the end.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, checker.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  }
};

std::unique_ptr<t_shared_3d>& shared_3d() {
  static std::unique_ptr<t_shared_3d> shared;
  return shared;
}

// Loads the set on first use, and again if it is asked for after release_shared_programs.
t_shared_3d& programs() {
  if (!shared_3d()) shared_3d() = std::make_unique<t_shared_3d>();
  return *shared_3d();
}

// Maps clip coordinates from -1..1 to the 0..1 of a texture lookup, depth included: -1 gives 0, 0
// gives 0.5 and 1 gives 1. The vectors are columns, the last one holding the shift.
const glm::mat4 k_bias(glm::vec4(0.5f, 0, 0, 0), glm::vec4(0, 0.5f, 0, 0), glm::vec4(0, 0, 0.5f, 0),
                       glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));

void set_matrix(zvr_glslproxy& p, const char* name, const glm::mat4& m) {
  glUniformMatrix4fv(p.get_uniform_location(name), 1, GL_FALSE, glm::value_ptr(m));
}

// Allocates an RGBA8 texture without contents and leaves it bound. The mipmaps made here complete
// it for its mipmapped filter before anything is drawn into it.
void colour_texture(GLuint name, int w, int h) {
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
  static float anisotropy = -1.0f;  // asked of GL once
  if (anisotropy < 0.0f) {
    anisotropy = 1.0f;
    if (GLEW_EXT_texture_filter_anisotropic) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
  }
  if (GLEW_EXT_texture_filter_anisotropic) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
  glGenerateMipmap(GL_TEXTURE_2D);
}

// Gives null if there is no manager or the index is outside the track list, because a slot may
// name a track that does not exist. Callers have to test for it.
zvr_track* track_at(int32_t index) {
  const zvr_trackmanager* m = zvr_trackmanager::instance;
  if (!m || index < 0 || static_cast<std::size_t>(index) >= m->tracks.size()) return nullptr;
  return m->tracks[static_cast<std::size_t>(index)].get();
}

zvr_layer* layer_at(zvr_track& track, int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= track.layers.size()) return nullptr;
  return track.layers[static_cast<std::size_t>(index)].get();
}

// Turns a preview without a size or texture into 0, which draw_pass_output replaces with the
// default texture.
uint32_t usable_preview(const zvr_previewable& p) {
  if (p.preview_width() <= 0 || p.preview_height() <= 0 || p.preview_texture() == 0) return 0;
  return p.preview_texture();
}

// Pushed matrices of one pass, popped when it goes.
class pass_matrices {
 public:
  pass_matrices(const glm::mat4& projection, const glm::mat4& view) {
    mode_ = matrix_current_mode();
    matrix_mode(GL_PROJECTION);
    matrix_push();
    matrix_load(projection);
    matrix_mode(GL_MODELVIEW);
    matrix_push();
    matrix_load(view);
  }
  // Each stack is popped in its own mode, and the saved mode is set last because choosing the
  // stacks changes it.
  ~pass_matrices() {
    matrix_mode(GL_PROJECTION);
    matrix_pop();
    matrix_mode(GL_MODELVIEW);
    matrix_pop();
    matrix_mode(mode_);
  }
  pass_matrices(const pass_matrices&) = delete;
  pass_matrices& operator=(const pass_matrices&) = delete;

 private:
  int mode_;
};

}  // namespace

// Drops the textures tied to the old size and makes new ones. With an empty size it stops after
// the drop; before_draw_and_render tests the same size and then draws nothing.
void zvr_keystone2element_3D::set_render_size(int x, int y, int width, int height) {
  render_viewport = {{x, y, width, height}};
  view_texture.reset();
  pick_texture.reset();
  output_texture.reset();
  facet_lookup_texture.reset();
  shadow_depth_texture.reset();
  if (width <= 0 || height <= 0) return;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  for (zvr_gl_texture* t : {&view_texture, &pick_texture, &output_texture}) {
    *t = zvr_gl_texture();
    colour_texture(t->get(), width, height);
  }
  // The output is drawn every frame and warped into the output at about its
  // own size: a mipmap chain at render size would cost as much as the draw.
  glBindTexture(GL_TEXTURE_2D, output_texture.get());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  facet_lookup_texture = zvr_gl_texture();
  glBindTexture(GL_TEXTURE_2D, facet_lookup_texture.get());
  // This size does not follow the render size. A texel holds four facet bytes, so an edge of 512
  // would cover 512 * 512 * 4 = 1048576 facets.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, lookup_edge, lookup_edge, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The bytes are slot numbers, and a blend of the neighbours 1 and 3 would read as slot 2.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  GLint most = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &most);
  if (width > most || height > most) {
    std::fprintf(stderr, "Renderbuffer::Renderbuffer() ERROR:\n\tSize too big (%d, %d)\n", width, height);
  } else {
    glBindRenderbuffer(GL_RENDERBUFFER, depth_renderbuffer.get());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  fbo_main.attach_renderbuffer(GL_DEPTH_ATTACHMENT, depth_renderbuffer.get());
  shadow_depth_texture = zvr_gl_texture();
  glBindTexture(GL_TEXTURE_2D, shadow_depth_texture.get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  (void)bound;
  // The new lookup texture has undefined contents until the assignments are written into it.
  rebuild_facet_lookup();
}

// Serves the requested passes, redraws the view if something it shows has changed, and draws the
// output on every call. With no render size the requests are dropped undrawn.
void zvr_keystone2element_3D::before_draw_and_render() {
  if (render_viewport[2] <= 0 || render_viewport[3] <= 0) {
    render_request = 0;
    return;
  }
  bool scene_changed = false;
  // One change flag is taken per frame. A second one raised at the same time stays set and brings
  // another redraw in the next frame.
  if (mapped_object.changed) {
    mapped_object.changed = false;
    scene_changed = true;
  } else if (content_projector.changed) {
    content_projector.changed = false;
    scene_changed = true;
  } else if (projector_camera.take_changed()) {
    projector_camera.update_dialog();
    scene_changed = true;
  }
  // The main output can change from frame to frame without raising a flag, so this preview keeps
  // the view redrawing.
  if (!scene_changed && keystone3D_element_preview_texture == preview_output) scene_changed = true;
  // view_preview_drawn is set by draw_pass_3d alone, hence the limit to its mode.
  if (!scene_changed && element_mode == mode_3d && preview_texture() != view_preview_drawn) scene_changed = true;
  if (render_request & pass_pick_object) render_pass(pass_pick_object);
  if (render_request & pass_pick_vertex) {
    render_pass(pass_pick_vertex);
    scene_changed = true;
  }
  if (render_request & pass_pick_facet) {
    render_pass(pass_pick_facet);
    render_pass(pass_shadow);
    render_pass(pass_view);
  } else if ((render_request & pass_view) || scene_changed) {
    render_pass(pass_shadow);
    render_pass(pass_view);
  }
  // The previews set viewports and targets of their own: before the pass.
  render_slot_previews();
  render_pass(pass_output);
  render_request = 0;
}

// Prefers the shape on screen to that of the target: a 1920x1080 target shown in an 800x400
// rectangle is rendered with aspect 2. Without a rectangle the target's own shape counts, or 1 if
// it has no height.
float zvr_keystone2element_3D::view_aspect() const {
  const float w = screen_rect.x2 - screen_rect.x1, h = screen_rect.y2 - screen_rect.y1;
  if (w > 0.0f && h > 0.0f) return w / h;
  return render_viewport[3] > 0 ? static_cast<float>(render_viewport[2]) / static_cast<float>(render_viewport[3]) : 1.0f;
}

// Puts the light above the eye by half the distance to look, so an eye 4 away gets a light 2
// higher. The shadow pass and draw_pass_3d both call this and need equal matrices, or the depth
// lookup would not line up.
void zvr_keystone2element_3D::compute_light_matrices(glm::mat4& projection, glm::mat4& view) const {
  projection = glm::perspective(glm::radians(50.0f), view_aspect(), 0.1f, 50.0f);
  const glm::vec3 light_eye = eye + glm::vec3(0.0f, glm::length(eye - look) * 0.5f, 0.0f);
  view = zvr_widget3D_camera::safe_look_at(light_eye, look, up) * glm::rotate(glm::mat4(1.0f), glm::radians(25.0f), glm::vec3(0, 1, 0));
}

// Runs one pass and puts viewport, scissor and depth test back, which lets the mouse handlers call
// it between frames. The GL context must be current and the targets made.
void zvr_keystone2element_3D::render_pass(uint32_t pass) {
  const gl_unit0_texture_kept texture_kept;
  GLint saved_viewport[4];
  glGetIntegerv(GL_VIEWPORT, saved_viewport);
  glViewport(render_viewport[0], render_viewport[1], render_viewport[2], render_viewport[3]);
  // A scissor box left on would cut both the clear and the draws.
  const bool scissor = gl_set_enabled(GL_SCISSOR_TEST, false);
  FramebufferObject& target = pass == pass_shadow ? fbo_shadow : fbo_main;
  target.bind();
  if (pass == pass_shadow) {
    fbo_shadow.attach_texture(GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_depth_texture.get(), 0, 0);
    // The view texture is attached but receives nothing: the draw buffer is none and only depth is
    // cleared.
    fbo_shadow.attach_texture(GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, view_texture.get(), 0, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glClear(GL_DEPTH_BUFFER_BIT);
  } else {
    const GLuint texture = pass == pass_view ? view_texture.get() : pass == pass_output ? output_texture.get() : pick_texture.get();
    fbo_main.attach_texture(GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    if (pass == pass_view) glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The pick and output passes clear with the colour they find, so it goes back to zero here.
    // Pick images depend on that, since a pixel of 0 means that nothing was hit.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  }
  // The matrices are kept in members because the draw functions read them, as when they hand the
  // inverse view to a shader.
  if (pass == pass_output) {
    projector_camera.get_projection_and_view(projection_matrix, view_matrix);
  } else if (pass == pass_shadow) {
    compute_light_matrices(projection_matrix, view_matrix);
  } else {
    view_matrix = zvr_widget3D_camera::safe_look_at(eye, look, up);
    projection_matrix = glm::perspective(glm::radians(50.0f), view_aspect(), 0.1f, 50.0f);
  }
  {
    const pass_matrices matrices(projection_matrix, view_matrix);
    const bool depth = gl_set_enabled(GL_DEPTH_TEST, true);
    switch (pass) {
      case pass_pick_object: draw_pass_pick_object(); break;
      case pass_pick_vertex: draw_pass_pick(zvr_3D_selectable_object::pick_vertex); break;
      case pass_pick_facet: draw_pass_pick(zvr_3D_selectable_object::pick_facet); break;
      case pass_shadow: draw_pass_shadow(); break;
      case pass_output: draw_pass_output(); break;
      case pass_view:
        if (element_mode == mode_calibration) draw_pass_calibration();
        else if (element_mode == mode_3d) draw_pass_3d();
        else if (element_mode == mode_facets) draw_pass_facets();
        break;
      default: break;
    }
    gl_set_enabled(GL_DEPTH_TEST, depth);
  }
  // Draw and read buffers are state of the framebuffer object, so they are set back while it is
  // still bound.
  if (pass == pass_shadow) {
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  }
  target.unbind();
  // The view texture is minified through its mipmaps, so the smaller levels are rebuilt after each
  // draw.
  if (pass == pass_view) {
    glBindTexture(GL_TEXTURE_2D, view_texture.get());
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  gl_set_enabled(GL_SCISSOR_TEST, scissor);
  glViewport(saved_viewport[0], saved_viewport[1], saved_viewport[2], saved_viewport[3]);
}

// Maps the pointer from the element's screen rectangle to a pixel of the target, with y growing
// upwards. In a rectangle from x 100 to 500, a pointer at 300 and a target 1920 wide give 960. An
// empty rectangle gives -1, and a pointer outside gives values beyond the target, so callers have
// to test the range.
void zvr_keystone2element_3D::pick_pixel(int& x, int& y) const {
  const wxPoint m = canvas_mouse_position();
  const float w = screen_rect.x2 - screen_rect.x1, h = screen_rect.y2 - screen_rect.y1;
  x = w > 0.0f ? static_cast<int>(render_viewport[2] * (m.x - screen_rect.x1) / w) : -1;
  y = h > 0.0f ? static_cast<int>(render_viewport[3] * ((canvas_height.load() - m.y) - screen_rect.y1) / h) : -1;
}

// Draws the parts that are shown at present, reads the id under the pointer and reports a change
// of hover. Projector shapes that are switched off are left out, so they cannot be hit.
void zvr_keystone2element_3D::draw_pass_pick_object() {
  mapped_object.draw_pick();
  if (current_projector_mode == placement_projector && show_texture_projection_shape) content_projector.draw_pick();
  if (show_projector_with_target) projector_camera.draw_pick();
  int x = 0, y = 0;
  pick_pixel(x, y);
  const uint32_t before = zvr_3D_selectable_object::pick_result(zvr_3D_selectable_object::pick_object);
  const bool inside = x >= 0 && y >= 0 && x < render_viewport[2] && y < render_viewport[3];
  const uint32_t now = inside ? zvr_3D_selectable_object::read_pick(x, y, zvr_3D_selectable_object::pick_object) : 0;
  if (!inside) zvr_3D_selectable_object::set_pick_result(zvr_3D_selectable_object::pick_object, 0);
  if (now == before) return;
  // Leave goes out before enter. The object picked last may be gone by now, in which case find
  // gives null.
  if (zvr_3D_selectable_object* old = zvr_3D_selectable_object::find(before)) old->on_pick_leave();
  if (now != 0)
    if (zvr_3D_selectable_object* hit = zvr_3D_selectable_object::find(now)) hit->on_pick_enter();
}

// Serves vertex and facet picks, which store a number and send no enter or leave. During a stroke
// the way is read here too, while the pick image is still bound.
void zvr_keystone2element_3D::draw_pass_pick(int32_t kind) {
  if (kind == zvr_3D_selectable_object::pick_vertex) mapped_object.draw_vertex_pick();
  else mapped_object.draw_facet_pick();
  int x = 0, y = 0;
  pick_pixel(x, y);
  if (x >= 0 && y >= 0 && x < render_viewport[2] && y < render_viewport[3]) zvr_3D_selectable_object::read_pick(x, y, kind);
  else zvr_3D_selectable_object::set_pick_result(kind, 0);
  if (kind == zvr_3D_selectable_object::pick_facet && facet_way_from_) read_facets_on_way(x, y);
}

// Collects the facets under a straight line from facet_way_from_ to (x, y). From (10, 10) to (14,
// 12) it reads a 5 by 3 box once and samples (10, 10), (11, 11), (12, 11), (13, 12) and (14, 12).
void zvr_keystone2element_3D::read_facets_on_way(int x, int y) {
  const int w = render_viewport[2], h = render_viewport[3];
  const int x0 = (*facet_way_from_)[0], y0 = (*facet_way_from_)[1];
  // The way's box inside the picture, read at once.
  const int bx1 = std::clamp(std::min(x0, x), 0, w - 1), bx2 = std::clamp(std::max(x0, x), 0, w - 1);
  const int by1 = std::clamp(std::min(y0, y), 0, h - 1), by2 = std::clamp(std::max(y0, y), 0, h - 1);
  const int bw = bx2 - bx1 + 1, bh = by2 - by1 + 1;
  if (w <= 0 || h <= 0) return;
  std::vector<uint8_t> pixels(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh) * 4u);
  // Rows of four-byte pixels have a length divisible by 4, so the default pack alignment adds no
  // padding and the index below holds.
  glReadPixels(bx1, by1, bw, bh, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // Stepping along the longer axis moves by at most one pixel a step. A pointer standing still
  // gives n = 0 and a single sample.
  const int n = std::max(std::abs(x - x0), std::abs(y - y0));
  for (int i = 0; i <= n; ++i) {
    const double k = n > 0 ? static_cast<double>(i) / n : 0.0;
    const int px = static_cast<int>(std::lround(x0 + (x - x0) * k));
    const int py = static_cast<int>(std::lround(y0 + (y - y0) * k));
    // Parts of the way outside the picture have no pixel in the box.
    if (px < bx1 || px > bx2 || py < by1 || py > by2) continue;
    const uint8_t* p = &pixels[(static_cast<std::size_t>(py - by1) * static_cast<std::size_t>(bw) +
                                static_cast<std::size_t>(px - bx1)) * 4u];
    // Red is the low byte: the colour (1, 1, 0) gives 257, which is facet 256.
    const uint32_t value = p[0] + 256u * p[1] + 65536u * p[2];
    if (value != 0) facets_on_way_.insert(value - 1);  // the pick colour is the index plus one
  }
}

// Draws nothing if the eye is at or below the floor; the negated test turns away NaN as well.
void zvr_keystone2element_3D::draw_floor_grid(float eye_height) {
  if (!(eye_height > 0.0f)) return;
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  matrix_rotate(90.0f, 1.0f, 0.0f);
  glBindTexture(GL_TEXTURE_2D, programs().checker.get());
  draw_textured_rect({0.0f, 0.0f, 8.0f, 8.0f}, {-8.0f, -8.0f, 8.0f, 8.0f}, programs().checker.get(), false,
                     {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f});
  matrix_pop();
}

void zvr_keystone2element_3D::draw_pass_calibration() {
  draw_floor_grid(eye.y);
  gl_set_color(0.7f, 0.7f, 0.7f, 1.0f);
  mapped_object.draw_highlighted();
}

// Makes one byte per facet index with its slot number; facets in no slot stay 0 and so belong to
// slot 0. If slot 2 holds facet 5, bytes[5] is 2 and lands in the second channel of texel 1. A
// facet listed twice gets the higher slot, as the map is walked in order.
std::vector<uint8_t> zvr_keystone2element_3D::facet_lookup_bytes(const std::map<uint32_t, std::set<uint32_t>>& assignments) {
  std::vector<uint8_t> bytes(lookup_capacity, 0);
  for (const auto& [slot_number, facets] : assignments)
    for (const uint32_t f : facets) {
      if (f >= lookup_capacity) {
        log_error("M007: Object has too many polygons for facet selection. Please optimize model. (<1048576 triangles)");
        continue;
      }
      bytes[f] = static_cast<uint8_t>(slot_number & 0xFF);
    }
  return bytes;
}

// Uploads the whole table and has to follow a change of facet_assignments. It does nothing while
// there is no texture; set_render_size calls it once there is one.
void zvr_keystone2element_3D::rebuild_facet_lookup() {
  if (!facet_lookup_texture) return;
  const std::vector<uint8_t> bytes = facet_lookup_bytes(facet_assignments);
  glBindTexture(GL_TEXTURE_2D, facet_lookup_texture.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Reads lookup_edge * lookup_edge * 4 bytes, so lookup_capacity must not be smaller than that.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, lookup_edge, lookup_edge, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Draws the mesh twice, first in plain grey and then through the output program with the lookup
// on, which gives each facet the colour of its slot.
void zvr_keystone2element_3D::draw_pass_facets() {
  draw_floor_grid(eye.y);
  rebuild_facet_lookup();
  // The slots in colours of their own over the grey mesh.
  gl_set_color(0.6f, 0.6f, 0.6f, 1.0f);
  mapped_object.draw_object(false);
  static const float k_slot_colours[4][3] = {{0.5f, 0.5f, 0.5f}, {1.0f, 0.3f, 0.3f}, {0.3f, 1.0f, 0.3f}, {0.3f, 0.3f, 1.0f}};
  // Both draws cover the same surface. The negative offset pulls the second one towards the eye,
  // so it passes the depth test without flicker.
  const bool offset = gl_set_enabled(GL_POLYGON_OFFSET_FILL, true);
  glPolygonOffset(-2.0f, -2.0f);
  zvr_glslproxy& p = programs().output;
  glUseProgram(p.program());
  // The output program shows slot colours when its slot textures are one-texel colours.
  GLuint colours[4];
  glGenTextures(4, colours);
  for (int j = 0; j < 4; ++j) {
    const uint8_t c[4] = {static_cast<uint8_t>(k_slot_colours[j][0] * 255), static_cast<uint8_t>(k_slot_colours[j][1] * 255),
                          static_cast<uint8_t>(k_slot_colours[j][2] * 255), 255};
    glActiveTexture(GL_TEXTURE0 + j);
    glBindTexture(GL_TEXTURE_2D, colours[j]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, c);
    // The texture has one level; with GL's default mipmapped filter it would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glUniform1i(p.get_uniform_location((std::string("result_texture_") + std::to_string(j)).c_str()), j);
  }
  glActiveTexture(GL_TEXTURE4);
  glBindTexture(GL_TEXTURE_2D, facet_lookup_texture.get());
  glUniform1i(p.get_uniform_location("lookup_texture"), 4);
  glUniform1i(p.get_uniform_location("lookup_mode_active"), 1);
  glUniform1i(p.get_uniform_location("lookup_texture_edge_size"), static_cast<int>(lookup_edge));
  glUniform1f(p.get_uniform_location("use_texture_projector"), 0.0f);
  set_matrix(p, "proj_matrix", glm::mat4(1.0f));
  set_matrix(p, "view_matrix_inverse", glm::inverse(view_matrix));
  zvr_3D_selectable_object::set_facet_offset_location(p.get_uniform_location("primitive_offset"));
  mapped_object.draw_object(false);
  // Back to -1, a location that glUniform calls ignore, so a later draw with another program does
  // not write to this one's uniform.
  zvr_3D_selectable_object::set_facet_offset_location(-1);
  glUseProgram(0);
  reset_texture_units();
  glDeleteTextures(4, colours);
  gl_set_enabled(GL_POLYGON_OFFSET_FILL, offset);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Falls back in steps: the main output if it is chosen and has a texture, then a raster, black if
// chosen and otherwise white, then the media cache's default.
uint32_t zvr_keystone2element_3D::preview_texture() {
  if (keystone3D_element_preview_texture == preview_output) {
    const t_render_output* out = zvr_render_output();
    if (out && out->output_texture) return out->output_texture;
  }
  const t_skin_texture skin =
      get_skin_texture("keystone", "1920x1080", keystone3D_element_preview_texture == preview_black ? "Raster_Black" : "Raster_White");
  if (skin.texture) return skin.texture;
  return zvr_globalmediacache::default_texture;
}

// Draws the shadowed floor, the rulers, the mesh with the preview texture and last the projector
// shapes. The shadow pass must have run with the same eye and look.
void zvr_keystone2element_3D::draw_pass_3d() {
  const float distance = glm::length(eye - look);
  const float c = 0.90630776f, s = 0.42261827f;
  const float light[4] = {eye.x * c + eye.z * s, eye.y + distance * 0.5f, eye.z * c - eye.x * s, 0.0f};
  const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f}, diffuse[4] = {0.4f, 0.4f, 0.4f, 1.0f};
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glm::mat4 light_projection, light_view;
  compute_light_matrices(light_projection, light_view);
  // Takes a point into the shadow map: through the light's view and projection, then to the 0..1
  // range.
  const glm::mat4 bias_depth = k_bias * light_projection * light_view;
  t_shared_3d& sh = programs();
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadow_depth_texture.get());
  glActiveTexture(GL_TEXTURE0);
  glUseProgram(sh.interactive_base.program());
  glUniform1i(sh.interactive_base.get_uniform_location("shadow_texture"), 1);
  glUniform1i(sh.interactive_base.get_uniform_location("checker_texture"), 0);
  set_matrix(sh.interactive_base, "bias_depth_matrix", bias_depth);
  set_matrix(sh.interactive_base, "view_matrix_inverse", glm::inverse(view_matrix));
  draw_floor_grid(eye.y);
  glUseProgram(0);

  // Rulers along the four floor directions.
  matrix_push();
  matrix_rotate(90.0f, 1.0f, 0.0f);
  gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
  // The rulers lie in the floor's plane and would fight it for depth. With the test off GL writes
  // no depth either, so the mesh drawn later covers them.
  const bool depth = gl_set_enabled(GL_DEPTH_TEST, false);
  const bool smooth = gl_set_enabled(GL_LINE_SMOOTH, true);
  const bool texturing = gl_texture_2d_off();
  // One unit of ruler: a wide mark at 0 and nine narrower ones at the tenths, the fifth a little
  // wider than its neighbours. That makes 10 lines, the 20 vertices passed to glDrawArrays.
  std::vector<float> section{-0.4f, 0.0f, 0.4f, 0.0f};
  for (int k = 1; k <= 9; ++k) {
    const float t = 0.1f * static_cast<float>(k), half = k == 5 ? 0.3f : 0.2f;
    section.insert(section.end(), {-half, t, half, t});
  }
  // With a buffer bound, glVertexPointer would take the address as an offset into it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  {
    const gl_vertex_array_on vertex_array;
    glVertexPointer(2, GL_FLOAT, 0, section.data());
    for (int d = 0; d < 4; ++d) {
      matrix_push();
      for (int i = 1; i <= 7; ++i) {
        matrix_push();
        matrix_translate(0.0f, static_cast<float>(i), 0.0f);
        glDrawArrays(GL_LINES, 0, 20);
        matrix_pop();
      }
      matrix_pop();
      matrix_rotate(90.0f, 0.0f, 1.0f);
    }
  }
  gl_set_enabled(GL_TEXTURE_2D, texturing);
  gl_set_enabled(GL_LINE_SMOOTH, smooth);
  gl_set_enabled(GL_DEPTH_TEST, depth);
  matrix_pop();

  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadow_depth_texture.get());
  glActiveTexture(GL_TEXTURE0);
  // Kept so that before_draw_and_render notices when the preview has become another texture.
  view_preview_drawn = preview_texture();
  glBindTexture(GL_TEXTURE_2D, view_preview_drawn);
  glUseProgram(sh.interactive.program());
  glUniform1i(sh.interactive.get_uniform_location("shadow_texture"), 1);
  glUniform1i(sh.interactive.get_uniform_location("result_texture"), 0);
  set_matrix(sh.interactive, "bias_depth_matrix", bias_depth);
  set_matrix(sh.interactive, "proj_matrix", content_projector.get_projector_matrix());
  set_matrix(sh.interactive, "view_matrix_inverse", glm::inverse(view_matrix));
  glUniform1f(sh.interactive.get_uniform_location("object_alpha"), 1.0f);
  glUniform1f(sh.interactive.get_uniform_location("use_texture_projector"),
              current_projector_mode == placement_projector ? 1.0f : 0.0f);
  mapped_object.draw_object(true);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  const bool texturing_after = gl_texture_2d_off();
  if (current_projector_mode == placement_projector && show_texture_projection_shape)
    content_projector.draw_projector_shape(true);
  if (show_projector_with_target) projector_camera.draw();
  gl_set_enabled(GL_TEXTURE_2D, texturing_after);
}

// Fills shadow_depth_texture as seen from the light. The positive offset pushes the stored depth
// away from the light, so that a lit surface does not shadow itself.
void zvr_keystone2element_3D::draw_pass_shadow() {
  const bool offset = gl_set_enabled(GL_POLYGON_OFFSET_FILL, true);
  glPolygonOffset(2.0f, 2.0f);
  zvr_glslproxy& p = programs().interactive_shadow;
  glUseProgram(p.program());
  // Goes in without k_bias, as it is used to draw into the map; draw_pass_3d adds the bias to look
  // the depth up.
  set_matrix(p, "bias_depth_matrix", projection_matrix * view_matrix);
  set_matrix(p, "view_matrix_inverse", glm::inverse(view_matrix));
  mapped_object.draw_object(false);
  glUseProgram(0);
  gl_set_enabled(GL_POLYGON_OFFSET_FILL, offset);
}

// Finds the texture for a slot's content, or 0 if the track, layer or output has none to give. A
// kind other than 0 or 1 is taken as a layer.
uint32_t zvr_keystone2element_3D::slot_texture(uint32_t n) {
  const t_facet_content& c = slot(n);
  if (c.slot_render_track_layer == 0) {
    const t_render_output* out = zvr_render_output();
    return out && out->output_texture ? out->output_texture : 0;
  }
  zvr_track* track = track_at(c.slot_track_index);
  if (!track) return 0;
  if (c.slot_render_track_layer == 1) return usable_preview(*track);
  zvr_layer* layer = layer_at(*track, c.slot_layer_index);
  return layer ? usable_preview(*layer) : 0;
}

// Updates the previews of the tracks and layers named by the four slots, so that slot_texture
// finds current pictures. Slots showing the main output need no update.
void zvr_keystone2element_3D::render_slot_previews() {
  int rw = 1, rh = 1;
  zvr_get_render_size(rw, rh);
  for (uint32_t n = 0; n < 4; ++n) {
    const t_facet_content& c = slot(n);
    zvr_track* track = c.slot_render_track_layer == 0 ? nullptr : track_at(c.slot_track_index);
    if (!track) continue;
    if (c.slot_render_track_layer == 1) track->update_preview(rw, rh, true);
    else if (zvr_layer* layer = layer_at(*track, c.slot_layer_index)) layer->update_preview(rw, rh, true);
  }
}

// Draws the mesh through the projector camera with the slot textures in units 0 to 3 and the facet
// lookup in unit 4. Outside facet mode the plain program is used and the lookup is switched off.
void zvr_keystone2element_3D::draw_pass_output() {
  zvr_glslproxy& p = element_mode == mode_facets ? programs().output : programs().output_plain;
  glUseProgram(p.program());
  for (uint32_t j = 0; j < 4; ++j) {
    glActiveTexture(GL_TEXTURE0 + j);
    const uint32_t t = slot_texture(j);
    glBindTexture(GL_TEXTURE_2D, t ? t : zvr_globalmediacache::default_texture);
    glUniform1i(p.get_uniform_location((std::string("result_texture_") + std::to_string(j)).c_str()), static_cast<int>(j));
  }
  glActiveTexture(GL_TEXTURE4);
  glBindTexture(GL_TEXTURE_2D, facet_lookup_texture.get());
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(p.get_uniform_location("lookup_texture"), 4);
  glUniform1i(p.get_uniform_location("lookup_mode_active"), element_mode == mode_facets ? 1 : 0);
  glUniform1i(p.get_uniform_location("lookup_texture_edge_size"), static_cast<int>(lookup_edge));
  glUniform1f(p.get_uniform_location("use_texture_projector"), current_projector_mode == placement_projector ? 1.0f : 0.0f);
  set_matrix(p, "proj_matrix", content_projector.get_projector_matrix());
  set_matrix(p, "view_matrix_inverse", glm::inverse(view_matrix));
  zvr_3D_selectable_object::set_facet_offset_location(p.get_uniform_location("primitive_offset"));
  const int offset_location = p.get_uniform_location("primitive_offset");
  // A uniform keeps its value between draws, so an offset left by an earlier one is cleared first.
  if (offset_location >= 0) glUniform1i(offset_location, 0);
  // Unblended into the clear texture: the edge's samples resolve against the
  // clear texels around the mesh to premultiplied colour, which the element's
  // blend of the texture fades instead of darkening.
  const bool blending = gl_set_enabled(GL_BLEND, false);
  mapped_object.draw_object(false);
  gl_set_enabled(GL_BLEND, blending);
  zvr_3D_selectable_object::set_facet_offset_location(-1);
  glUseProgram(0);
  reset_texture_units();
}

// Deletes GL objects, so the context must still be current.
void zvr_keystone2element_3D::release_shared_programs() { shared_3d().reset(); }
