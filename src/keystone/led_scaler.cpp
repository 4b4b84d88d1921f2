/*
 * Cuts a rectangle out of the composed output, scales it to one texel per LED and draws the result
 * back into the output. zvr_led_scaler_geometry turns the dialog's units into the rectangles and
 * LED size the element is built from. before_draw_and_render fills the pooled texture, and
 * draw_output or, in the editor, draw shows it, so the fill has to come first. The cut is read
 * from pivots 1 and 2, and square_area keeps the other two in line with them.
 */
#include "keystone/led_scaler.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

#include <tinyxml.h>
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include "gl/framebuffer_object.h"
#include "gl/render_output.h"
#include "core/c_locale_numbers.h"
#include "core/context_menu.h"
#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/textured_quad.h"
#include "media/globalmediacache.h"

namespace {

// Exact in the file: the destination is placed to the output pixel and the
// LED size gives the texture's, which six digits would not keep.
std::string exact(double v) {
  // The classic locale writes a decimal point whatever the user's language, as parse_double_c
  // expects it.
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s.precision(17);
  s << v;
  return s.str();
}

// Fails on a missing, unparsable, infinite or NaN attribute. out may have been written by then, so
// use it only after true.
bool read_number(const TiXmlElement& e, const char* name, double& out) {
  const char* text = e.Attribute(name);
  return text && parse_double_c(text, out) && std::isfinite(out);
}

// Fixed-function state the two draws set, given back after.
class vertex_array_scope {
 public:
  vertex_array_scope() : was_(glIsEnabled(GL_VERTEX_ARRAY) == GL_TRUE) { glEnableClientState(GL_VERTEX_ARRAY); }
  ~vertex_array_scope() {
    if (!was_) glDisableClientState(GL_VERTEX_ARRAY);
  }
  vertex_array_scope(const vertex_array_scope&) = delete;
  vertex_array_scope& operator=(const vertex_array_scope&) = delete;

 private:
  bool was_;
};

}  // namespace

// Checks everything that is divided by before touching out, so a refusal leaves out as it was and
// fills only why.
bool zvr_led_scaler_geometry(const t_led_scaler_values& v, t_led_scaler_geometry& out, wxString& why) {
  if (v.pixel_pitch <= 0) {
    why = wxString::Format("K045: LED scaler not made: a pixel pitch of %d mm gives no LED pixels", v.pixel_pitch);
    return false;
  }
  if (v.real_scene_width <= 0 || v.real_scene_height <= 0 || v.render_width <= 0 || v.render_height <= 0) {
    why = wxString::Format("K045: LED scaler not made: scene %d x %d cm and render size %d x %d pixels must not be 0",
                           v.real_scene_width, v.real_scene_height, v.render_width, v.render_height);
    return false;
  }
  const double sw = v.real_scene_width, sh = v.real_scene_height;
  const double fl = v.fixture_left, ft = v.fixture_top, fw = v.fixture_width, fh = v.fixture_height;
  // The fixture's top is measured down from the scene's top while the result has y up, hence the
  // flip: in a scene 400 cm high, top 50 and height 50 give (400 - 50 - 50) / 400 = 0.75 to (400 -
  // 50) / 400 = 0.875.
  out.fixture = {{static_cast<float>(fl / sw), static_cast<float>((sh - ft - fh) / sh),
                  static_cast<float>((fl + fw) / sw), static_cast<float>((sh - ft) / sh)}};
  // Centimetres times 10 are millimetres: 50 cm at a pitch of 6 mm is 500 / 6 = 83.33 LEDs. The
  // fraction stays here and is dropped by led_texture_size.
  out.led_width = fw * 10.0 / v.pixel_pitch;
  out.led_height = fh * 10.0 / v.pixel_pitch;
  const double rw = v.render_width, rh = v.render_height;
  const double ol = v.output_left, ot = v.output_top;
  // One LED takes one output pixel. The output top already counts from the bottom, so it needs no
  // flip and the picture hangs down from it: 1080 less 83.33 LEDs puts the lower edge at 996.67 /
  // 1080 = 0.923.
  out.destination = {{static_cast<float>(ol / rw), static_cast<float>((ot - out.led_height) / rh),
                      static_cast<float>((ol + out.led_width) / rw), static_cast<float>(ot / rh)}};
  return true;
}

zvr_keystone2element_LEDscaler::zvr_keystone2element_LEDscaler(const t_led_scaler_geometry& g)
    : zvr_keystone2element(g.fixture, g.fixture, 0.0f, 3, keystone_warp),
      destination(g.destination),
      led_width(g.led_width),
      led_height(g.led_height) {
  element_name = wxGetTranslation("LED Scaler");
}

// Gives the texture back to the pool. framebuffer_ goes after this body, so the GL context has to
// stay current until the whole object is gone.
zvr_keystone2element_LEDscaler::~zvr_keystone2element_LEDscaler() {
  if (texture_) zvr_globalmediacache::release_pooled_texture(texture_);
}

std::shared_ptr<zvr_keystone2element> zvr_keystone2element_LEDscaler::duplicate() {
  throw std::runtime_error("M011: Cannot duplicate this type of keystone2 element");
}

std::pair<int32_t, int32_t> zvr_keystone2element_LEDscaler::led_texture_size() const {
  const auto side = [](double v) {
    // An LED size of 83.33 gives 83 texels, and one below 1 still gives 1, since a side of 0 would
    // hold nothing.
    return static_cast<int32_t>(std::clamp(std::trunc(v), 1.0, max_led_side));
  };
  return {side(led_width), side(led_height)};
}

void zvr_keystone2element_LEDscaler::square_area() {
  if (base.pivots.size() != 4) return;
  zvr_keystone2pivot& p0 = *base.pivots[0];
  zvr_keystone2pivot& p1 = *base.pivots[1];
  zvr_keystone2pivot& p2 = *base.pivots[2];
  zvr_keystone2pivot& p3 = *base.pivots[3];
  // Compared before the assignments, which would hide the difference. The mesh is marked only when
  // a corner really moves, so calling this for each draw forces no rebuild.
  if (p0.transX != p1.transX || p0.transY != p2.transY || p3.transX != p2.transX || p3.transY != p1.transY)
    mesh_dirty = true;
  p0.transX = p1.transX;
  p0.transY = p2.transY;
  p3.transX = p2.transX;
  p3.transY = p1.transY;
}

zvr_keystone2element::rect zvr_keystone2element_LEDscaler::cut_rect() const {
  if (base.pivots.size() < 3) throw std::out_of_range("LED scaler pivots");
  const zvr_keystone2pivot& p1 = *base.pivots.at(1);
  const zvr_keystone2pivot& p2 = *base.pivots.at(2);
  const auto x = static_cast<float>(transX), y = static_cast<float>(transY);
  // Pivots are stored relative to the element's translation, which is added here. Only pivots 1
  // and 2 are read, so the result does not depend on square_area having run.
  return {{x + p1.transX, y + p2.transY, x + p2.transX, y + p1.transY}};
}

void zvr_keystone2element_LEDscaler::draw() {
  if (base.pivots.size() < 3) throw std::out_of_range("LED scaler pivots");
  if (!base.pivots[1] || !base.pivots[2]) throw std::runtime_error("Null pointer");
  square_area();
  const rect cut = cut_rect();
  matrix_push();
  // Each layer is lifted 0.01 above the one before, so that later ones lie in front. The
  // destructor undoes the lifts and pops the matrix on every way out, an exception included.
  struct lifts {
    float z = 0.0f;
    void lift() {
      matrix_translate(0.0f, 0.0f, 0.01f);
      z += 0.01f;
    }
    ~lifts() {
      matrix_translate(0.0f, 0.0f, -z);
      matrix_pop();
    }
  } scope;
  {
    // The face over the cut: where the mouse finds the element.
    const t_rect4f own = box;
    box = t_rect4f{cut[0], cut[1], cut[2], cut[3]};
    gl_set_color(0.3f, 0.3f, 0.3f, 1.0f);
    zvr_widget::draw();
    box = own;
  }
  const t_render_output* output = zvr_render_output();
  const uint32_t source = output ? output->output_texture : 0;
  const vertex_array_scope arrays;
  const bool textured = gl_set_enabled(GL_TEXTURE_2D, true);
  if (source) {
    // What the cut takes, in place.
    scope.lift();
    draw_textured_rect(t_rect4f{cut[0], cut[1], cut[2], cut[3]}, t_rect4f{cut[0], cut[1], cut[2], cut[3]}, source,
                       false, white_color, white_color);
  }
  if (texture_) {
    // And the LED picture where the controller finds it.
    scope.lift();
    draw_textured_rect(t_rect4f{0.0f, 0.0f, 1.0f, 1.0f},
                       t_rect4f{destination[0], destination[1], destination[2], destination[3]}, texture_, false,
                       white_color, white_color);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  gl_set_enabled(GL_TEXTURE_2D, textured);
  if (base.bshowconstruction) {
    // The two corners that size the cut.
    scope.lift();
    matrix_push();
    matrix_translate(transX, transY, 0.0f);
    base.pivots[1]->draw();
    base.pivots[2]->draw();
    matrix_pop();
  }
  // The handle and its "x", at the cut's top left corner.
  scope.lift();
  matrix_translate(cut[0] - static_cast<float>(transX), cut[3] - static_cast<float>(transY), 0.0f);
  draw_pivots();
}

// Kinds not listed do nothing, and the base class is not called, so a press or drag on the face
// has no effect here.
void zvr_keystone2element_LEDscaler::on_mouse(const t_widget_mouse_event& event) {
  switch (event.kind) {
    case -2:
      take_hover();
      break;
    case 2:
      toggle_geometry_display();
      break;
    case 7: {
      // The menu waits for the frame's dispatch to end: it blocks while it is up.
      const zvr_wptr<zvr_keystone2element> self(this);
      if (wxTheApp) wxTheApp->CallAfter([self] { show_led_scaler_menu(self); });
      break;
    }
    default:
      break;
  }
}

void zvr_keystone2element_LEDscaler::show_led_scaler_menu(const zvr_wptr<zvr_keystone2element>& element) {
  if (!element) return;
  wxMenu menu;
  menu.Append(0, wxGetTranslation("Delete"), wxGetTranslation("Delete this element"));
  wxEvtHandler handler;
  handler.Bind(wxEVT_MENU, [element](wxCommandEvent& event) {
    // Tested again because the element can go while the menu is open.
    if (event.GetId() == 0 && element) element->delete_from_editor();
  });
  popup_context_menu(&handler, &menu);
}

void zvr_keystone2element_LEDscaler::ensure_texture() {
  const auto size = led_texture_size();
  // Runs on each frame that has a source, so an unchanged size must return here; a new size swaps
  // the pooled texture.
  if (texture_ && size == texture_size_) return;
  if (texture_) zvr_globalmediacache::release_pooled_texture(texture_);
  texture_ = zvr_globalmediacache::get_pooled_texture(static_cast<uint32_t>(size.first),
                                                      static_cast<uint32_t>(size.second), pooled_texture::tag_held,
                                                      pooled_texture::kind_uncompressed, GL_BGRA);
  texture_size_ = size;
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Nearest filtering keeps neighbouring LED pixels from mixing when the texture is drawn at the
  // destination.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Made here, at the start of a frame, where no pass has a framebuffer bound.
  if (!framebuffer_) framebuffer_ = std::make_unique<FramebufferObject>();
}

void zvr_keystone2element_LEDscaler::before_draw_and_render() {
  square_area();
  const t_render_output* output = zvr_render_output();
  const uint32_t source = output ? output->output_texture : 0;
  // Without a source nothing is rendered and the LED texture keeps its last picture, which
  // draw_output goes on showing.
  if (!source) return;
  ensure_texture();
  const rect cut = cut_rect();

  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLint draw_buffer = 0;
  glGetIntegerv(GL_DRAW_BUFFER, &draw_buffer);
  framebuffer_->bind();
  framebuffer_->attach_texture(GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glViewport(0, 0, texture_size_.first, texture_size_.second);
  const int saved_mode = matrix_current_mode();
  {
    const unit_square_matrices unit_square;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With blending off the source's texels, alpha included, replace the cleared ones instead of
    // mixing with them.
    const bool blend = gl_set_enabled(GL_BLEND, false);
    const bool depth = gl_set_enabled(GL_DEPTH_TEST, false);
    const bool textured = gl_set_enabled(GL_TEXTURE_2D, true);
    {
      const vertex_array_scope arrays;
      draw_textured_rect(t_rect4f{cut[0], cut[1], cut[2], cut[3]}, t_rect4f{0.0f, 0.0f, 1.0f, 1.0f}, source, false,
                         white_color, white_color);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    gl_set_enabled(GL_TEXTURE_2D, textured);
    gl_set_enabled(GL_DEPTH_TEST, depth);
    gl_set_enabled(GL_BLEND, blend);
  }
  matrix_mode(saved_mode);
  // Detached so that the framebuffer keeps no hold on a texture that may go back to the pool.
  framebuffer_->attach_texture(GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0, 0);
  framebuffer_->unbind();
  // The draw buffer belongs to the bound framebuffer, so it is restored after unbind; earlier it
  // would change framebuffer_ instead.
  glDrawBuffer(static_cast<GLenum>(draw_buffer));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void zvr_keystone2element_LEDscaler::draw_output() {
  if (!texture_) return;
  const vertex_array_scope arrays;
  const bool textured = gl_set_enabled(GL_TEXTURE_2D, true);
  draw_textured_rect(t_rect4f{0.0f, 0.0f, 1.0f, 1.0f},
                     t_rect4f{destination[0], destination[1], destination[2], destination[3]}, texture_, false,
                     white_color, white_color);
  glBindTexture(GL_TEXTURE_2D, 0);
  gl_set_enabled(GL_TEXTURE_2D, textured);
}

void zvr_keystone2element_LEDscaler::save_xml(TiXmlElement* parent) {
  if (!parent) return;
  TiXmlElement e(xml_tag);
  e.SetAttribute("dest_x1", exact(destination[0]));
  e.SetAttribute("dest_y1", exact(destination[1]));
  e.SetAttribute("dest_x2", exact(destination[2]));
  e.SetAttribute("dest_y2", exact(destination[3]));
  e.SetAttribute("led_width", exact(led_width));
  e.SetAttribute("led_height", exact(led_height));
  // The base element's XML goes inside this one, where load_xml looks for it. InsertEndChild
  // stores a copy, so the local e may end with this call.
  zvr_keystone2element::save_xml(&e);
  parent->InsertEndChild(e);
}

void zvr_keystone2element_LEDscaler::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  if (const TiXmlElement* own = element->FirstChildElement("Keystone2Element")) zvr_keystone2element::load_xml(own, offset);
  // Whatever the element part says, this stays a warp of four pivots.
  type = keystone_warp;
  if (base.inumpivots != 2) {
    base.inumpivots = 2;
    create_pivots(false);
  }
  // The new values are gathered in locals and taken over together, so one bad attribute refuses
  // all six and leaves the present ones whole.
  rect d = destination;
  bool ok = true;
  const char* names[4] = {"dest_x1", "dest_y1", "dest_x2", "dest_y2"};
  for (std::size_t k = 0; k < 4; ++k) {
    double v = 0.0;
    if (read_number(*element, names[k], v)) d[k] = static_cast<float>(v);
    else ok = false;
  }
  double w = 0.0, h = 0.0;
  const bool sized = read_number(*element, "led_width", w) && read_number(*element, "led_height", h) && w >= 1.0 &&
                     h >= 1.0 && w <= max_led_side && h <= max_led_side;
  if (!ok || !sized) {
    log_error(wxString::Format("K046: LED scaler destination or LED size in the file refused, kept at %g x %g LEDs",
                               led_width, led_height));
    return;
  }
  destination = d;
  led_width = w;
  led_height = h;
  square_area();
  mesh_dirty = true;
}
