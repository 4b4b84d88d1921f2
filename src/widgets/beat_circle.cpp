/*
 * Accumulates a beat phase into the widget's value, draws that value as a pie and handles the menu
 * and drops. Menu choices reach on_menu_item(), which sets the two modes that setValue() reads on
 * its next call and context_menu() shows as checked. draw() turns the value into a number of
 * vertices from one buffer shared by all instances. A left release over another widget goes
 * through the entries of beatcircle_links(), which may be empty and are tested before use. GLEW
 * has to be included before other GL headers.
 */
#include <GL/glew.h>

#include "widgets/beat_circle.h"

#include <cmath>
#include <vector>

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "core/context_menu.h"
#include "core/gl_state_cache.h"
#include "core/link_entries.h"
#include "core/matrix_stack.h"
#include "widgets/widget_registry.h"
#include "core/canvas_mouse.h"

namespace {

constexpr t_color4f background_colour{0.45f, 0.45f, 0.45f, 1.0f};
constexpr float pie_colour[3] = {1.0f, 0.6313726f, 0.0f};
constexpr int pie_triangles = 120;
constexpr int pie_vertex_floats = 5;  // x, y, r, g, b
constexpr int32_t io_map_face_type = 18;
constexpr int32_t slider_type = 2;

// Shared by all beat circles, made by the first draw and kept until exit.
struct t_pie {
  GLuint vertex_array = 0;
  GLuint buffer = 0;
};
t_pie& pie() {
  static t_pie shared;
  return shared;
}

// Each triangle is the centre, the edge at step i and the edge at step i + 1. Sine for x and
// cosine for y put angle 0 at the top and run clockwise: i = 0 starts at (0, 1), i = 30 at (1, 0).
std::vector<float> pie_vertices() {
  std::vector<float> v;
  v.reserve(static_cast<std::size_t>(pie_triangles) * 3 * pie_vertex_floats);
  auto vertex = [&v](float x, float y) {
    v.insert(v.end(), {x, y, pie_colour[0], pie_colour[1], pie_colour[2]});
  };
  for (int i = 0; i < pie_triangles; ++i) {
    const float a = static_cast<float>(i * 0.05235987755982988);  // i * pi / 60
    const float b = static_cast<float>((i + 1) * 0.05235987755982988);
    vertex(0.0f, 0.0f);
    vertex(std::sin(a), std::cos(a));
    vertex(std::sin(b), std::cos(b));
  }
  return v;
}

void make_pie() {
  const std::vector<float> data = pie_vertices();
  t_pie& p = pie();
  glGenVertexArrays(1, &p.vertex_array);
  glGenBuffers(1, &p.buffer);
  // The vertex array records the enabled arrays and their pointers, so draw() only has to bind it.
  // The pointer calls take the buffer bound at that moment, which is why the buffer is bound
  // before them.
  glBindVertexArray(p.vertex_array);
  glBindBuffer(GL_ARRAY_BUFFER, p.buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = pie_vertex_floats * sizeof(float);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, stride, nullptr);
  glColorPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

wxBEGIN_EVENT_TABLE(zvr_beatcircle, wxEvtHandler)
  EVT_MENU_RANGE(5999, 6005, zvr_beatcircle::on_menu_command)
wxEND_EVENT_TABLE()

t_beatcircle_links& beatcircle_links() {
  static t_beatcircle_links links;
  return links;
}

// context_menu() finds items by position, so the order is fixed: outputs at 0 to 2, the separator
// at 3, speeds at 4 to 7. The separator also parts the two radio groups, so that each keeps its
// own checked item.
const std::array<zvr_beatcircle::t_menu_item, 8>& zvr_beatcircle::menu_items() {
  static const std::array<t_menu_item, 8> items{{
      {5999, "Bounce", "Let the value bounce"},
      {6000, "Slope", "Let the value slope"},
      {6001, "Stop", "Stop motion"},
      {0, "", ""},
      {6002, "Quarter Speed", "Quarter Speed"},
      {6003, "Half Speed", "Half Speed"},
      {6004, "Normal Speed", "Normal Speed"},
      {6005, "Double Speed", "Double Speed"},
  }};
  return items;
}

zvr_beatcircle::zvr_beatcircle() = default;

zvr_beatcircle::~zvr_beatcircle() = default;

void zvr_beatcircle::setValue(float v) {
  // An unchanged or smaller input means the phase wrapped: one more beat.
  const double step_d = v > last_input ? static_cast<double>(v) - last_input
                                       : static_cast<double>(v) + 1.0 - last_input;
  float step = static_cast<float>(step_d);
  last_input = v;
  // From input 0.9 to 0.1 the step is 0.1 + 1 - 0.9 = 0.2, which half speed makes 0.1. Mode 2
  // leaves the step as it is.
  switch (speed_mode) {
    case 0: step *= 0.25f; break;
    case 1: step *= 0.5f; break;
    case 3: step *= 2.0f; break;
    default: break;
  }
  phase_total += step;
  const float p = std::fmod(static_cast<float>(phase_total), 1.0f);
  if (output_mode == 1) {
    zvr_widget::setValue(p);
  } else if (output_mode == 0) {
    // A smaller phase means a wrap, where the wave turns. Going from 0.9 to 0.1 while rising flips
    // the direction and gives 1 - 0.1 = 0.9, so the output does not jump.
    if (p < last_phase) rising = !rising;
    zvr_widget::setValue(rising ? p : 1.0f - p);
  }
  // Kept up in Slope and Stop as well, so that a return to Bounce compares with the phase just
  // before it. Under Stop the value stays, but the phase runs on.
  last_phase = p;
}

void zvr_beatcircle::on_menu_item(int32_t menu_id) {
  if (menu_id >= 5999 && menu_id <= 6001) output_mode = menu_id - 5999;
  if (menu_id >= 6002 && menu_id <= 6005) speed_mode = menu_id - 6002;
}

void zvr_beatcircle::on_menu_command(wxCommandEvent& event) { on_menu_item(event.GetId()); }

// GL never hands out the name 0, so 0 can stand for "not made".
bool zvr_beatcircle::pie_ready() { return pie().vertex_array != 0; }

void zvr_beatcircle::forget_pie() { pie() = t_pie(); }

void zvr_beatcircle::draw() {
  matrix_push();
  gl_set_color(background_colour);
  matrix_translate(0.0f, 0.0f, 0.01f);
  zvr_widget::draw();
  // Adds to the shift above: the box lies at 0.01 and the pie at 0.02, so the two do not share a
  // depth.
  matrix_translate(0.0f, 0.0f, 0.01f);
  if (pie_ready()) {
    const float r = (box.y2 - box.y1) / 2.0f;
    // About the centre of a square box on its left; at the origin when the box is.
    matrix_translate(box.x1 + r, box.y1 + r, 0.0f);
    matrix_scale(r, r, 1.0f);
    // The 120 triangles have 360 vertices, so a value of 0.5 draws 180 of them, 60 triangles or
    // half the circle. GL ignores an incomplete last triangle, so the pie grows in steps of 3
    // degrees.
    const int n = static_cast<int>(value * 360.0);
    glBindVertexArray(pie().vertex_array);
    glDrawArrays(GL_TRIANGLES, 0, n);
    glBindVertexArray(0);
    // The colour array left GL's current colour undefined; the cache's copy holds again.
    const t_color4f& c = gl_current_color();
    glColor4f(c.r, c.g, c.b, c.a);
  } else {
    // This draw shows the box alone; the pie appears from the next one.
    make_pie();
  }
  matrix_pop();
}

wxMenu& zvr_beatcircle::context_menu() {
  if (!menu) {
    menu = std::make_unique<wxMenu>();
    for (const t_menu_item& item : menu_items()) {
      if (item.id == 0)
        menu->AppendSeparator();
      else
        menu->AppendRadioItem(item.id, wxGetTranslation(item.label), wxGetTranslation(item.help));
    }
  }
  if (wxMenuItem* output = menu->FindItemByPosition(static_cast<size_t>(output_mode)))
    if (output->IsCheckable()) output->Check(true);
  // Speeds start at position 4, behind the outputs and the separator: speed_mode 2 is position 6,
  // "Normal Speed". Both checks are set on every call because on_menu_item() changes only the
  // modes.
  if (wxMenuItem* speed = menu->FindItemByPosition(static_cast<size_t>(speed_mode) + 4))
    if (speed->IsCheckable()) speed->Check(true);
  return *menu;
}

void zvr_beatcircle::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  if (zvr_widget* p = parent.get())
    p->child_changed(static_cast<float>(child_index), static_cast<float>(value), 0.0f,
                     static_cast<float>(event.kind));
  if (event.kind == 7) {
    popup_context_menu(this, &context_menu());
    return;
  }
  if (event.kind != 1 || !g_widgetregistry) return;
  const zvr_wptr<zvr_widget> under = g_widgetregistry->drop_target;
  zvr_widget* target = under.get();
  // A release over no widget or over the beat circle itself is not a drop.
  if (!target || target == this) return;
  const t_beatcircle_links& links = beatcircle_links();
  if (target->get_type_id() == io_map_face_type) {
    if (links.connect_map_face) links.connect_map_face(*target, zvr_wptr<zvr_widget>(this));
  } else if (target->get_type_id() == slider_type) {
    // An installed entry takes the place of the keyboard's state. Without Shift a drop on a slider
    // does nothing.
    const bool shift = links.shift_held ? links.shift_held() : canvas_key_held(WXK_SHIFT);
    if (shift) store_w(under);
  }
}

std::vector<std::string> t_beatcircle_links::unfilled() const {
  // A new entry changes the size of the struct and stops the build here until the list and the
  // count are brought up to date.
  static_assert(sizeof(t_beatcircle_links) == link_table_size(2), "every entry is listed here");
  return unfilled_link_entries({
      link_entry("connect_map_face", connect_map_face),
      link_entry_with_default("shift_held", shift_held),
  });
}
