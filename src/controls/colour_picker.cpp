/*
 * Keeps one colour in step across the wheel, seven sliders, the colour dialog and the saved XML.
 * Slider moves arrive through child_changed, which rebuilds the colour from the RGB or the HSV
 * group and writes it back to all sliders while in_update blocks their echoes. Wheel picks and
 * dialog choices go through take_colour, after which the caller tells the parent. Drawing the
 * closed view records where the wheel lies in the window, and mouse picking depends on that
 * record. The wheel's GL geometry is shared by all pickers and lives until the last one is
 * destroyed.
 */
#include "controls/colour_picker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include <GL/glew.h>
#include <tinyxml.h>
#include <wx/colordlg.h>
#include <wx/translation.h>

#include "controls/control_drawing.h"
#include "core/colour_values.h"
#include "core/gl_names.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "widgets/pick_list.h"

bool zvr_colorpicker::in_update = false;

namespace {

constexpr t_color4f grey{0.45f, 0.45f, 0.45f, 1.0f};

// The hue wheel shared by all pickers: 120 wedges of 3 degrees, white at the centre.
struct t_wheel_geometry {
  zvr_gl_buffer buffer;
  zvr_gl_vertex_array vertex_array;
};
// A null pointer means that the wheel is not built, which lets building be tried again and the
// geometry be dropped and rebuilt.
std::unique_ptr<t_wheel_geometry>& wheel_geometry() {
  static std::unique_ptr<t_wheel_geometry> geometry;
  return geometry;
}

// GLEW's function pointers stay null until GLEW is initialised, so a picker made earlier skips the
// build and draw_wheel tries again.
bool gl_ready() { return glGenVertexArrays != nullptr && glGenBuffers != nullptr; }

void build_wheel_geometry() {
  if (wheel_geometry() || !gl_ready()) return;
  // 120 wedges of 3 vertices with 5 floats each (x, y, r, g, b), which gives the stride of 20
  // bytes and the colour offset of 8 used below.
  float data[120 * 3 * 5];
  float* p = data;
  const auto vertex = [&p](float x, float y, float r, float g, float b) {
    *p++ = x;
    *p++ = y;
    *p++ = r;
    *p++ = g;
    *p++ = b;
  };
  for (int n = 0; n < 120; ++n) {
    // Sine goes to x and cosine to y, so angles run clockwise from the top: n = 30 is 90 degrees,
    // the point (1, 0). wheel_colour_at must keep the same convention.
    const float a = static_cast<float>(3.0 * n * M_PI / 180.0);
    const float b = static_cast<float>(3.0 * (n + 1) * M_PI / 180.0);
    float r = 0.0f, g = 0.0f, bl = 0.0f;
    zvr_colorpicker::hsv_to_rgb(3.0 * n, 1.0, 1.0, r, g, bl);
    vertex(0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    vertex(std::sin(a), std::cos(a), r, g, bl);
    vertex(std::sin(b), std::cos(b), r, g, bl);
  }
  auto geometry = std::make_unique<t_wheel_geometry>();
  glBindVertexArray(geometry->vertex_array.get());
  glBindBuffer(GL_ARRAY_BUFFER, geometry->buffer.get());
  glBufferData(GL_ARRAY_BUFFER, sizeof(data), data, GL_STATIC_DRAW);
  // The enabled arrays and pointers are recorded in the bound vertex array, so draw_wheel needs
  // only to bind it. The buffer must be bound before the pointers are set, because they are
  // offsets into it.
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, 20, reinterpret_cast<const void*>(0));
  glColorPointer(3, GL_FLOAT, 20, reinterpret_cast<const void*>(8));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  wheel_geometry() = std::move(geometry);
}

// Clears the flag on every way out.
struct update_scope {
  // The flag is not counted, so scopes must not nest; child_changed tests it before creating one.
  update_scope() { zvr_colorpicker::in_update = true; }
  ~update_scope() { zvr_colorpicker::in_update = false; }
};

// Turns the slider's 0 to 1 position into its own range: 0.25 on the hue slider is 90 degrees.
double shown(const zvr_slider& s) {
  const float span = static_cast<float>(s.value_high - s.value_low);
  return static_cast<float>(s.value_low + static_cast<double>(span * s.getValue()));
}

void set_shown(zvr_slider& s, double v) {
  const double lo = s.value_low, hi = s.value_high;
  // The inverse of shown, with the value clamped first: a brightness of 0 becomes 0.001 on the
  // Value slider, which is position 0. An empty range also gives position 0 instead of a division
  // by zero.
  const double c = std::min(std::max(v, lo), hi);
  s.setValue(static_cast<float>(hi - lo == 0.0 ? 0.0 : (c - lo) / (hi - lo)));
}

// The matrix is restored but the colour is not; with a null colour the widget is drawn in whatever
// colour is current.
void draw_at(zvr_widget& w, float x, float y, const t_color4f* colour) {
  modelview_scope keep;
  matrix_translate(x, y, 0.0f);
  if (colour) gl_set_color(*colour);
  w.draw();
}

}  // namespace

unsigned int zvr_colorpicker::wheel_vertex_array() {
  return wheel_geometry() ? wheel_geometry()->vertex_array.get() : 0u;
}

void zvr_colorpicker::hsv_to_rgb(double h, double s, double v, float& r, float& g, float& b) {
  // The whole part of the position picks one of six 60-degree sectors and f is the way through it.
  // Hue 90 at full saturation and value gives sector 1 with f = 0.5, so q = 0.5 and the result is
  // (0.5, 1, 0). Hue 360 is folded to 0; other hues outside the circle reach the default case and
  // give the grey (v, v, v).
  const double position = std::fabs(h - 360.0) < DBL_EPSILON ? 0.0 : h / 60.0;
  const double n = std::floor(position);
  const double f = position - n;
  const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
  double rr = v, gg = v, bb = v;
  switch (static_cast<int>(n)) {
    case 0: rr = v; gg = t; bb = p; break;
    case 1: rr = q; gg = v; bb = p; break;
    case 2: rr = p; gg = v; bb = t; break;
    case 3: rr = p; gg = q; bb = v; break;
    case 4: rr = t; gg = p; bb = v; break;
    case 5: rr = v; gg = p; bb = q; break;
    default: break;
  }
  r = static_cast<float>(rr);
  g = static_cast<float>(gg);
  b = static_cast<float>(bb);
}

zvr_colorpicker::zvr_colorpicker() : open_choice(308, 371, 0, 64) {
  // The counting base is constructed first, so the count already includes this picker and 1 means
  // that it is the only one.
  if (alive_count() == 1) build_wheel_geometry();
  zvr_widget::set_x2(13.0f);
  zvr_widget::set_y2(5.0f);
  set_label(wxGetTranslation("Colorpicker"));
  const zvr_wptr<zvr_widget> self(static_cast<zvr_widget*>(this));
  // Both buttons share index 7, so child_changed treats a click on the swatch and on the label
  // alike.
  swatch_button.set_parent(self, 7);
  label_button.set_parent(self, 7);

  struct named {
    zvr_slider_ext* slider;
    const char* name;
  };
  // The position in this table becomes the child index. child_changed relies on it: 0 to 3 are the
  // RGB and alpha sliders, 4 to 6 the HSV ones.
  const named order[] = {{&red_slider, "Red"},  {&green_slider, "Green"},           {&blue_slider, "Blue"},
                         {&alpha_slider, "Alpha"}, {&hue_slider, "Hue"}, {&saturation_slider, "Saturation"},
                         {&value_slider, "Value"}};
  zvr_slider_ext* before = nullptr;
  for (int i = 0; i < 7; ++i) {
    zvr_slider_ext& s = *order[i].slider;
    s.label_text = order[i].name;
    s.set_label(order[i].name);
    s.set_parent(self, i);
    s.set_x2(12.5f);
    if (before) s.chain_spinctrl(zvr_wptr<zvr_slider_ext>(before));
    add_child(order[i].name, zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(&s)));
    before = &s;
  }
  hue_slider.value_low = 0.0;
  hue_slider.value_high = 360.0;
  // The lower end is not 0 because black carries no hue or saturation. At 0.001 the colour written
  // back still has both, so the other two HSV sliders can be recovered from it.
  value_slider.value_low = 0.001;
  value_slider.value_high = 1.0;
  value_slider.setDefaultValue(1.0f);
}

zvr_colorpicker::~zvr_colorpicker() {
  // The count drops only after this body, so 1 still means the last picker. A picker created later
  // builds the wheel again.
  if (alive_count() == 1) wheel_geometry().reset();
}

void zvr_colorpicker::set_label(const wxString& text) {
  label_button.text = text;
  zvr_widget::set_label(text);
}

void zvr_colorpicker::set_hsv_sliders_from_colour() {
  double h = 0.0, s = 0.0, v = 0.0;
  rgb_to_hsv(colour[0], colour[1], colour[2], h, s, v);
  set_shown(hue_slider, h);
  set_shown(saturation_slider, s);
  set_shown(value_slider, v);
}

void zvr_colorpicker::set_colour(float red, float green, float blue, float alpha) {
  colour[0] = red;
  colour[1] = green;
  colour[2] = blue;
  colour[3] = alpha;
  red_slider.setValue(red);
  green_slider.setValue(green);
  blue_slider.setValue(blue);
  alpha_slider.setValue(alpha);
  set_hsv_sliders_from_colour();
}

// Does not notify the parent itself: on_mouse follows it with kind 14 and the dialog with kind 15.
void zvr_colorpicker::take_colour(float red, float green, float blue) {
  colour[0] = red;
  colour[1] = green;
  colour[2] = blue;
  colour[3] = 1.0f;
  red_slider.setValue(red);
  green_slider.setValue(green);
  blue_slider.setValue(blue);
  alpha_slider.setValue(1.0f);
  set_hsv_sliders_from_colour();
}

void zvr_colorpicker::child_changed(float index, float, float, float kind) {
  // Moving the sliders below calls back into this method; without this test each write would start
  // another round of updates.
  if (in_update) return;
  const int32_t i = static_cast<int32_t>(index), k = static_cast<int32_t>(kind);
  if (i == 7) {
    if (k == 1)
      notify_parent(0.0f, 15.0f);
    else if (k == 2)
      choose_with_dialog();
    return;
  }
  // Only these three kinds from the seven sliders change the colour; the others are ignored.
  if (i < 0 || i > 6 || (k != -1 && k != 1 && k != 4)) return;
  {
    update_scope updating;
    float c[4];
    // The group of the moved slider decides the colour and the other group follows. The hue slider
    // at 0.5 with saturation and value full means 180 degrees, which gives (0, 1, 1). Alpha comes
    // from its own slider either way.
    if (i <= 3) {
      c[0] = red_slider.getValue();
      c[1] = green_slider.getValue();
      c[2] = blue_slider.getValue();
    } else {
      hsv_to_rgb(shown(hue_slider), saturation_slider.getValue(), shown(value_slider), c[0], c[1], c[2]);
    }
    c[3] = alpha_slider.getValue();
    std::copy(c, c + 4, colour);
    red_slider.setValue(c[0]);
    green_slider.setValue(c[1]);
    blue_slider.setValue(c[2]);
    alpha_slider.setValue(c[3]);
    set_hsv_sliders_from_colour();
  }
  // Sent after the scope has ended, so slider changes the parent makes in response are not
  // swallowed. Kinds -1 and 4 update the colour without committing it.
  if (k == 1) notify_parent(0.0f, 15.0f);
}

void zvr_colorpicker::choose_with_dialog() {
  // Truncates instead of rounding: 0.5 becomes 127.
  const auto byte = [](float v) { return static_cast<unsigned char>(static_cast<int>(v * 255.0f) & 0xff); };
  const wxColour start(byte(colour[0]), byte(colour[1]), byte(colour[2]), 255);
  wxColour chosen;
  int answer = 0;
  if (zvr_modal_answers::take_result(answer, -1, wxGetTranslation("New colour"), "Cancel")) {
    // A queued answer is the colour as 0xRRGGBB; a negative one cancels.
    if (answer >= 0) chosen = wxColour((answer >> 16) & 0xff, (answer >> 8) & 0xff, answer & 0xff);
  } else {
    chosen = wxGetColourFromUser(zvr_main_window(), start, wxGetTranslation("New colour"));
  }
  // A cancelled dialog and a negative queued answer both leave the colour invalid, so nothing
  // changes and the parent hears nothing.
  if (!chosen.IsOk()) return;
  take_colour(chosen.Red() / 255.0f, chosen.Green() / 255.0f, chosen.Blue() / 255.0f);
  notify_parent(0.0f, 15.0f);
}

bool zvr_colorpicker::wheel_colour_at(float x, float y, float& red, float& green, float& blue) const {
  // The radius is 0 until the wheel has been drawn, so this also guards the division below.
  if (wheel_radius <= 0.0f) return false;
  const float dx = x - wheel_centre_x, dy = y - wheel_centre_y;
  const float d = std::sqrt(dx * dx + dy * dy) / wheel_radius;
  if (d > 1.0f) return false;
  // Clockwise from the top, one flat hue per 3-degree wedge, white at the centre.
  double angle = std::atan2(dx, dy) * 180.0 / M_PI;
  // atan2 gives negative angles on the left half: -90 becomes 270, wedge 90.
  if (angle < 0.0) angle += 360.0;
  // A tiny negative angle plus 360 can round to exactly 360, which would be wedge 120 without the
  // limit.
  const int wedge = std::min(119, static_cast<int>(angle / 3.0));
  float r = 0.0f, g = 0.0f, b = 0.0f;
  hsv_to_rgb(3.0 * wedge, 1.0, 1.0, r, g, b);
  // Blends from white at the centre to the rim hue. With a radius of 100, a point 50 pixels right
  // of the centre has d = 0.5 and hue 90, rim colour (0.5, 1, 0), and so gives (0.75, 1, 0.5).
  red = 1.0f - d * (1.0f - r);
  green = 1.0f - d * (1.0f - g);
  blue = 1.0f - d * (1.0f - b);
  return true;
}

void zvr_colorpicker::on_mouse(const t_widget_mouse_event& event) {
  // Calls the widget's handler and not the button's, so pressed and hovered are not followed and
  // the parent gets only the picker's own kinds.
  zvr_widget::on_mouse(event);
  switch (event.kind) {
    case 2:
      choose_with_dialog();
      break;
    case 1:
      notify_parent(0.0f, 15.0f);
      break;
    case 0:
    case -1: {
      float r = 0.0f, g = 0.0f, b = 0.0f;
      if (wheel_colour_at(static_cast<float>(event.x), static_cast<float>(event.y), r, g, b)) take_colour(r, g, b);
      notify_parent(0.0f, 14.0f);
      break;
    }
    default:
      break;
  }
}

void zvr_colorpicker::draw_wheel(float screen_height) {
  build_wheel_geometry();
  if (!wheel_geometry()) return;
  modelview_scope keep;
  matrix_translate(0.1f, 0.1f, 0.01f);
  const double half = screen_height / 2.0;
  wheel_button.scale_pixels(half - 3.0, half - 3.0);
  wheel_button.scale_to_pixels(half - 5.0, half - 5.0);
  // Read after the scaling, so the projected centre and rim match the wheel drawn below and
  // picking hits the same pixels.
  const glm::mat4 m = matrix_get(GL_MODELVIEW_MATRIX);
  const t_window_point centre = project_to_window(m, frame_snapshot(), 0.0f, 0.0f);
  const t_window_point rim = project_to_window(m, frame_snapshot(), 1.0f, 0.0f);
  wheel_centre_x = centre.x;
  wheel_centre_y = centre.y;
  wheel_radius = std::fabs(rim.x - centre.x);
  glBindVertexArray(wheel_geometry()->vertex_array.get());
  // 360 vertices are the 120 wedges of 3.
  glDrawArrays(GL_TRIANGLES, 0, 360);
  glBindVertexArray(0);
  // The colour array leaves GL's current colour undefined: give it the cached one back.
  const t_color4f& cached = gl_current_color();
  glColor4f(cached.r, cached.g, cached.b, cached.a);
}

void zvr_colorpicker::draw() {
  modelview_scope keep;
  z_offset_scope z;
  gl_set_color(grey);
  zvr_widget::draw();
  z.step(0.01f);
  zvr_button::draw();
  z.step(0.01f);

  const float cw = open_choice.get_width(), ch = open_choice.get_height();
  const t_color4f swatch_colour{colour[0], colour[1], colour[2], 1.0f};
  if (is_open()) {
    zvr_widget::set_y2(9.0f);
    const float W = get_width(), H = get_height();
    // The top row is laid out from the right with gaps of 0.1, and the swatch takes the rest. With
    // W = 13, a choice 1 wide and a label 6.5 wide, the label starts at 5.3 and the swatch is 5.1
    // wide, starting at 0.1.
    label_button.set_x2(label_button.box.x1 + W * 0.5f);
    const float lw = label_button.get_width();
    const float top = H - ch - 0.1f;
    draw_at(open_choice, W - cw - 0.1f, top, nullptr);
    const float label_x = W - cw - 0.2f - lw;
    draw_at(label_button, label_x, top, &grey);
    swatch_button.set_x2(swatch_button.box.x1 + (W - cw - lw - 0.4f));
    draw_at(swatch_button, label_x - 0.1f - swatch_button.get_width(), top, &swatch_colour);

    modelview_scope column;
    matrix_translate(0.1f, H - 0.1f - ch, 0.0f);
    zvr_slider_ext* order[] = {&red_slider, &green_slider, &blue_slider, &alpha_slider,
                               &hue_slider, &saturation_slider, &value_slider};
    for (zvr_slider_ext* s : order) {
      if (s == &value_slider) value_slider.set_x2(saturation_slider.get_width());
      // The steps add up, so each slider lands below the previous one by its own height plus the
      // gap; the column scope undoes them all.
      matrix_translate(0.0f, -(0.1f + s->get_height()), 0.0f);
      gl_set_color(grey);
      s->draw();
    }
    return;
  }

  zvr_widget::set_y2(4.0f);
  const float W = get_width(), H = get_height();
  const float sw_px = screen_rect.x2 - screen_rect.x1, sh_px = screen_rect.y2 - screen_rect.y1;
  // Leaves room for the square wheel plus 15 pixels, converted to widget units. On 400 by 120
  // pixels the share is 265 / 400 = 0.6625, and with W = 13 and cw = 1 the label is about 7.8
  // wide. Without a screen size yet it is 0.
  const float lw = sw_px != 0.0f ? (sw_px - sh_px - 15.0f) / sw_px * (W - cw - 0.2f) : 0.0f;
  label_button.set_x2(label_button.box.x1 + lw);
  const float top = H - ch - 0.1f;
  draw_at(open_choice, W - cw - 0.1f, top, nullptr);
  draw_at(label_button, W - cw - 0.2f - lw, top, &grey);

  // Label, gap and choice together, so the swatch's left edge lines up with the label's.
  swatch_button.set_x2(swatch_button.box.x1 + lw + cw + 0.1f);
  const float sw = swatch_button.get_width();
  draw_at(swatch_button, W - sw - 0.1f, H - 2.0f * ch - 0.2f, &swatch_colour);

  {
    // The Value slider alone, as wide as the swatch, its layout kept.
    const float old_x2 = value_slider.box.x2;
    // The qualified call bypasses any override in zvr_slider_ext; the old edge must be put back
    // after drawing because the opened view uses the same slider.
    value_slider.zvr_slider::set_x2(value_slider.box.x1 + sw);
    modelview_scope row;
    matrix_translate(W - sw - 0.1f, H - 3.0f * ch - 0.3f, 0.0f);
    gl_set_color(grey);
    value_slider.draw_bare();
    value_slider.zvr_slider::set_x2(old_x2);
  }
  draw_wheel(sh_px);
}

void zvr_colorpicker::save_xml(TiXmlElement* parent_element) {
  if (!parent_element) return;
  TiXmlElement element("ColorPicker");
  set_double_attribute(element, "Red", colour[0]);
  set_double_attribute(element, "Green", colour[1]);
  set_double_attribute(element, "Blue", colour[2]);
  set_double_attribute(element, "Alpha", colour[3]);
  zvr_button::save_xml(&element);
  parent_element->InsertEndChild(element);
}

void zvr_colorpicker::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  const char* names[4] = {"Red", "Green", "Blue", "Alpha"};
  // A missing attribute reads as 0, alpha included.
  for (int i = 0; i < 4; ++i) colour[i] = static_cast<float>(double_attribute(*element, names[i], 0.0));
  if (const TiXmlElement* button = element->FirstChildElement("Button")) zvr_button::load_xml(button, offset);
  const float c[4] = {colour[0], colour[1], colour[2], colour[3]};
  red_slider.setValue(c[0]);
  green_slider.setValue(c[1]);
  blue_slider.setValue(c[2]);
  alpha_slider.setValue(c[3]);
  std::copy(c, c + 4, colour);  // the sliders' echoes keep what was read
  set_hsv_sliders_from_colour();
  notify_parent(0.0f, 15.0f);
}
