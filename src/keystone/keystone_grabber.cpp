/*
 * Shows a rectangular area in the editor and reads the composed output under it back from the GPU
 * at a chosen size. zvr_grab_output binds the source texture, grab draws the area into a pooled
 * texture and has it read back, and read_grabbed_pixels then copies the result out with red and
 * blue exchanged. Pivots 1 and 2 define the area for drawing and grabbing alike, and draw makes
 * the other two follow. The grab step runs amid other rendering, so it saves the GL state it
 * changes.
 */
#include "keystone/keystone_grabber.h"

#include <GL/glew.h>

#include <cstring>
#include <stdexcept>

#include <wx/intl.h>

#include "controls/control_drawing.h"
#include "gl/render_output.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/textured_quad.h"
#include "keystone/keystone_editor.h"
#include "media/globalmediacache.h"

zvr_keystone2grabber::zvr_keystone2grabber(int32_t element_type)
    : zvr_keystone2element(rect{{-0.05f, -0.05f, 0.05f, 0.05f}}, rect{{0.0f, 0.0f, 1.0f, 1.0f}}, 0.0f, 2, 3,
                           element_type) {
  element_name = wxGetTranslation("Grabber");
  base.fopacity = 0.8f;
  grabber.rgba = true;
}

zvr_keystone2grabber::~zvr_keystone2grabber() = default;

// can_duplicate answers false for grabbers. A caller that did not ask gets an exception here, not
// a null pointer it might store.
std::shared_ptr<zvr_keystone2element> zvr_keystone2grabber::duplicate() {
  throw std::runtime_error("M011: Cannot duplicate this type of keystone2 element");
}

// Returns 0 while there is no renderer output, and zvr_grab_output binds that 0 as it is.
uint32_t zvr_keystone2grabber::output_source_texture() {
  const t_render_output* output = zvr_render_output();
  if (!output) return 0;
  // What the output windows showed last frame; the composite itself while
  // the keystone pass made no picture of its own (or the pool lost it).
  if (output->keystone_output != 0 &&
      zvr_globalmediacache::pooled_texture_in_use(output->keystone_output, pooled_texture::tag_held))
    return output->keystone_output;
  return output->output_texture;
}

// Pivot 1 is the top left corner and pivot 2 the bottom right. With 1 at (-0.05, 0.05) and 2 at
// (0.05, -0.05), pivot 0 becomes (-0.05, -0.05) and pivot 3 becomes (0.05, 0.05). The entries are
// dereferenced unchecked, so the caller has to rule out null ones first, as draw does.
void zvr_keystone2grabber::square_area() {
  if (base.pivots.size() != 4) return;
  zvr_keystone2pivot& p0 = *base.pivots[0];
  zvr_keystone2pivot& p1 = *base.pivots[1];
  zvr_keystone2pivot& p2 = *base.pivots[2];
  zvr_keystone2pivot& p3 = *base.pivots[3];
  p0.transX = p1.transX;
  p0.transY = p2.transY;
  p3.transX = p2.transX;
  p3.transY = p1.transY;
}

namespace {

// The model-view pushed for one draw, popped on every way out.
class matrix_scope {
 public:
  matrix_scope() { matrix_push(); }
  ~matrix_scope() { matrix_pop(); }
  matrix_scope(const matrix_scope&) = delete;
  matrix_scope& operator=(const matrix_scope&) = delete;
};

}  // namespace

// Does nothing unless the parent is a keystone editor. Every type other than keystone_grabber_ip
// gets the DMX page, Art-Net included.
void zvr_keystone2grabber::show_control_page() {
  auto* editor = dynamic_cast<zvr_keystone2*>(parent.get());
  if (!editor) return;
  if (type == keystone_grabber_ip) editor->show_network_grabber_page();
  else editor->show_dmx_grabber_page();
}

void zvr_keystone2grabber::draw() {
  if (base.pivots.size() != 4) return;
  for (const zvr_wptr<zvr_keystone2pivot>& q : base.pivots)
    if (!q) return;
  // Pivots 1 and 2 span the area; 0 and 3 follow, so it stays a rectangle.
  square_area();
  {
    const matrix_scope placed;
    matrix_translate(transX, transY, 0.0f);
    const capability_scope vertices(GL_MAP2_VERTEX_3, true);
    const capability_scope normals(GL_AUTO_NORMAL, true);
    const capability_scope texcoords(GL_MAP2_TEXTURE_COORD_2, true);
    build_evaluator_maps(true);
    // The z steps add up inside this scope so that the layers do not fight for depth: preview at
    // 0.01, outline at 0.02, corners at 0.03.
    matrix_translate(0.0f, 0.0f, 0.01f);
    {
      // The grab as it goes out, over the area.
      const capability_scope colours(GL_MAP2_COLOR_4, true);
      // Kept because bind_preview_texture may change the binding; it is put back below whether or
      // not a preview was bound.
      GLint bound = 0;
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
      if (bind_preview_texture()) {
        const capability_scope texturing(GL_TEXTURE_2D, true);
        glEvalMesh2(GL_FILL, 0, base.iprecision, 0, base.iprecision);
      }
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
    if (base.bshowconstruction) {
      // The outline and the two corners that size the area.
      matrix_translate(0.0f, 0.0f, 0.01f);
      // A grid of a single cell makes the line mesh draw just the four edges, without the inner
      // lines of a finer grid.
      glMapGrid2f(1, 0.0f, 1.0f, 1, 0.0f, 1.0f);
      gl_set_color(0.3f, 0.3f, 0.3f, 1.0f);
      glEvalMesh2(GL_LINE, 0, 1, 0, 1);
      matrix_translate(0.0f, 0.0f, 0.01f);
      base.pivots[1]->draw();
      base.pivots[2]->draw();
    }
  }
  // The handle and its "x".
  const matrix_scope handle;
  // The area's scope is closed, so this starts from the caller's matrix, without the transX and
  // transY shift. 0.04 places the handle above the layers drawn before.
  matrix_translate(0.0f, 0.0f, 0.04f);
  draw_pivots();
}

// Needs the source bound as the current 2D texture. The area is stretched to the grab size
// whatever its proportions.
void zvr_keystone2grabber::grab() {
  // Three entries are enough, as only pivots 1 and 2 are read here.
  if (base.pivots.size() < 3) throw std::out_of_range("grabber pivots");
  const zvr_keystone2pivot& p1 = *base.pivots.at(1);
  const zvr_keystone2pivot& p2 = *base.pivots.at(2);
  const double px = transX, py = transY;
  // Pivot positions are relative to the element. With the element at (0.5, 0.5), pivot 1 at
  // (-0.05, 0.05) and pivot 2 at (0.05, -0.05), this gives left 0.45, bottom 0.45, right 0.55, top
  // 0.55. It is updated even when there is no grab size and the function returns below.
  grab_rect = {{px + p1.transX, py + p2.transY, px + p2.transX, py + p1.transY}};
  const int32_t w = grabber.grab_width(), h = grabber.grab_height();
  if (w <= 0 || h <= 0 || grabber.buffer_bytes() == 0) return;

  GLint source = 0;
  // Has to be asked before the pool is, since a newly made pooled texture takes over the binding.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &source);
  const uint32_t target = zvr_globalmediacache::get_pooled_texture(
      static_cast<uint32_t>(w), static_cast<uint32_t>(h), pooled_texture::tag_one_frame,
      pooled_texture::kind_uncompressed, GL_RGBA);
  GLint outer_framebuffer = 0, read_buffer = 0, draw_buffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &outer_framebuffer);
  grabber.framebuffer().bind();
  grabber.framebuffer().attach_texture(GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0, 0);
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  glGetIntegerv(GL_DRAW_BUFFER, &draw_buffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  GLint viewport[4] = {0, 0, 0, 0};
  // The viewport belongs to the context, not to the framebuffer, so binding the outer framebuffer
  // again would not bring it back.
  glGetIntegerv(GL_VIEWPORT, viewport);
  glViewport(0, 0, w, h);

  const int saved_mode = matrix_current_mode();
  {
    const unit_square_matrices unit_square;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A new pooled texture is left bound: draw from the caller's.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(source));
    // With blending on, the source's alpha would mix the picture with the cleared background; off,
    // colour and alpha arrive unchanged.
    const bool blend = gl_set_enabled(GL_BLEND, false);
    const t_rect4f tex{static_cast<float>(grab_rect[0]), static_cast<float>(grab_rect[1]),
                       static_cast<float>(grab_rect[2]), static_cast<float>(grab_rect[3])};
    const bool vertex_array = glIsEnabled(GL_VERTEX_ARRAY) == GL_TRUE;
    glEnableClientState(GL_VERTEX_ARRAY);
    draw_textured_rect(tex, t_rect4f{0.0f, 0.0f, 1.0f, 1.0f}, 0, false, white_color, white_color);
    if (!vertex_array) glDisableClientState(GL_VERTEX_ARRAY);
    gl_set_enabled(GL_BLEND, blend);
  }
  matrix_mode(saved_mode);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

  // Has to run while the target is still attached, as the next line takes it off the framebuffer.
  grabber.read_back();
  // The texture belongs to the pool, so the framebuffer must not go on referring to it after the
  // grab.
  grabber.framebuffer().attach_texture(GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0, 0);
  grabber.framebuffer().unbind();
  // The caller may itself be drawing into a framebuffer, so the one found at the start is bound
  // again explicitly.
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outer_framebuffer));
  glDrawBuffer(static_cast<GLenum>(draw_buffer));
  glReadBuffer(static_cast<GLenum>(read_buffer));
}

// The read-back has four bytes per pixel in the order B, G, R, A, whatever the rgba flag says. The
// bytes 10, 20, 30, 255 come out as 30, 20, 10, 255, or as 30, 20, 10 without the flag.
bool zvr_keystone2grabber::read_grabbed_pixels(uint8_t* destination) const {
  const uint8_t* src = grabber.last_readback();
  if (!src || !destination) return false;
  // The count comes from the buffer's own size; destination must hold four times as many bytes, or
  // three times without the flag. 16 x 8 pixels need 512 or 384.
  const std::size_t n = static_cast<std::size_t>(grabber.buffer_width()) * grabber.buffer_height();
  if (grabber.rgba) {
    for (std::size_t i = 0; i < n; ++i) {
      destination[4 * i] = src[4 * i + 2];
      destination[4 * i + 1] = src[4 * i + 1];
      destination[4 * i + 2] = src[4 * i];
      destination[4 * i + 3] = src[4 * i + 3];
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      destination[3 * i] = src[4 * i + 2];
      destination[3 * i + 1] = src[4 * i + 1];
      destination[3 * i + 2] = src[4 * i];
    }
  }
  return true;
}

// Ends with texture 0 bound and texturing off rather than with the state it found, so a caller
// that needs its own binding has to set it again.
void zvr_grab_output(zvr_keystone2grabber& grabber) {
  gl_set_enabled(GL_TEXTURE_2D, true);
  glBindTexture(GL_TEXTURE_2D, zvr_keystone2grabber::output_source_texture());
  grabber.grab();
  glBindTexture(GL_TEXTURE_2D, 0);
  gl_set_enabled(GL_TEXTURE_2D, false);
}
