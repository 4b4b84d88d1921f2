/*
 * Gives scene objects their pick IDs and turns a pixel under the mouse back into an object, facet
 * or vertex. A pick pass draws the geometry in colours that encode numbers, read_pick decodes one
 * pixel and stores the number under its kind, and the highlight, hover and toggle code works from
 * that stored number. The registry, the results and the shader programs are shared by all objects.
 * A pass therefore has to be drawn before its pixel is read, and a result stays in force until it
 * is read again or set.
 */
#include "mapping3d/selectable_object.h"

#include <GL/glew.h>
#include <tinyxml.h>

#include <array>

#include "gl/glsl_proxy.h"
#include "core/gl_state_cache.h"

namespace {

struct t_shared {
  zvr_glslproxy select_object;
  zvr_glslproxy select_vertex;
  zvr_glslproxy select_facet;
  zvr_glslproxy render_facet;
  std::array<uint8_t, 4> pixel{};  // the read-back pixel
};

// Holds the programs from the first object's constructor until the last object's destructor; an
// object created after that loads them anew.
std::unique_ptr<t_shared>& shared() {
  static std::unique_ptr<t_shared> s;
  return s;
}

// Built on first use, inside an object's constructor, so it is ready for static objects too and
// outlives them.
std::map<uint32_t, zvr_3D_selectable_object*>& object_registry() {
  static std::map<uint32_t, zvr_3D_selectable_object*> r;
  return r;
}

std::map<int32_t, uint32_t>& pick_results() {
  static std::map<int32_t, uint32_t> r;
  return r;
}

// The object whose vertex pass was drawn last: the hovered vertex is one of
// its vertices and is drawn by no other object.
const zvr_3D_selectable_object*& vertex_pass_owner() {
  static const zvr_3D_selectable_object* owner = nullptr;
  return owner;
}

// Valid only while a facet pass runs: the location belongs to that pass's program, so the passes
// set it back to -1 when they finish.
int& current_facet_offset_location() {
  static int location = -1;
  return location;
}

void use_program(zvr_glslproxy& p) { glUseProgram(p.program()); }

}  // namespace

zvr_3D_selectable_object::zvr_3D_selectable_object()
    : pick_id_(static_cast<uint32_t>(created_count())) {
  object_registry()[pick_id_] = this;
  if (!shared()) {
    shared() = std::make_unique<t_shared>();
    t_shared& s = *shared();
    s.select_object.load_program_files("zvr_3D_selectable_object selection_shader_object",
                                       "shaders/keystone3D_object_select.vert",
                                       "shaders/keystone3D_object_select.frag");
    s.select_vertex.load_program_files("zvr_3D_selectable_object selection_shader_vertex",
                                       "shaders/keystone3D_vertex_select.vert",
                                       "shaders/keystone3D_vertex_select.frag");
    s.select_facet.load_program_files("zvr_3D_selectable_object selection_shader_facet",
                                      "shaders/keystone3D_facet_select.vert",
                                      "shaders/keystone3D_facet_select.frag");
    s.render_facet.load_program_files("zvr_3D_selectable_object render_shader_facet",
                                      "shaders/keystone3D_facet_render.vert",
                                      "shaders/keystone3D_facet_render.frag");
  }
}

zvr_3D_selectable_object::~zvr_3D_selectable_object() {
  auto found = object_registry().find(pick_id_);
  if (found != object_registry().end() && found->second == this) object_registry().erase(found);
  // A later object could be allocated at this address and would then pass for the owner of the
  // last vertex pass.
  if (vertex_pass_owner() == this) vertex_pass_owner() = nullptr;
  // The base's count still includes this object.
  if (alive_count() == 1) shared().reset();
}

// Splits the low 24 bits into bytes, lowest in red; higher bits are lost. For example, 70000 = 112
// + 256 * 17 + 65536 * 1 gives red 112, green 17 and blue 1, each divided by 255, and read_pick
// adds them up to 70000 again.
void zvr_3D_selectable_object::value_colour(uint32_t value, float rgba[4]) {
  rgba[0] = static_cast<float>(value & 255u) / 255.0f;
  rgba[1] = static_cast<float>((value >> 8) & 255u) / 255.0f;
  rgba[2] = static_cast<float>((value >> 16) & 255u) / 255.0f;
  rgba[3] = 1.0f;
}

// Decodes exactly only if the pass wrote its colours unchanged, since blending or smoothing would
// mix two values into a third, unrelated one. Alpha is ignored. The local buffer serves when no
// object exists to hold the shared one.
uint32_t zvr_3D_selectable_object::read_pick(int x, int y, int32_t kind) {
  std::array<uint8_t, 4> local{};
  uint8_t* pixel = shared() ? shared()->pixel.data() : local.data();
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  const uint32_t value = pixel[0] + 256u * pixel[1] + 65536u * pixel[2];
  pick_results()[kind] = value;
  return value;
}

uint32_t zvr_3D_selectable_object::pick_result(int32_t kind) {
  const auto found = pick_results().find(kind);
  return found == pick_results().end() ? 0u : found->second;
}

void zvr_3D_selectable_object::set_pick_result(int32_t kind, uint32_t value) { pick_results()[kind] = value; }

// Looks the ID up instead of testing for 0: the stored result may name an object destroyed since
// the read, and that counts as not picked.
bool zvr_3D_selectable_object::is_object_picked() { return find(pick_result(pick_object)) != nullptr; }

zvr_3D_selectable_object* zvr_3D_selectable_object::find(uint32_t pick_id) {
  const auto found = object_registry().find(pick_id);
  return found == object_registry().end() ? nullptr : found->second;
}

bool zvr_3D_selectable_object::shared_resources_exist() { return static_cast<bool>(shared()); }

int zvr_3D_selectable_object::facet_offset_location() { return current_facet_offset_location(); }

void zvr_3D_selectable_object::set_facet_offset_location(int location) { current_facet_offset_location() = location; }

// Draws the geometry twice, so draw() must leave colour, polygon mode and line width alone. The
// enable flags return to their earlier state, but polygon mode and line width end at fill and 1
// whatever they were before.
void zvr_3D_selectable_object::draw_outlined(float line_width, float r, float g, float b, float a) {
  gl_set_color(r, g, b, a);
  glPolygonOffset(-4.0f, -4.0f);
  const bool offset = gl_set_enabled(GL_POLYGON_OFFSET_FILL, true);
  draw();
  gl_set_enabled(GL_POLYGON_OFFSET_FILL, offset);
  const bool smooth = gl_set_enabled(GL_LINE_SMOOTH, true);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glLineWidth(line_width);
  gl_set_color(0.0f, 0.0f, 0.0f, 1.0f);
  draw();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glLineWidth(1.0f);
  gl_set_enabled(GL_LINE_SMOOTH, smooth);
}

void zvr_3D_selectable_object::draw_selected_vertices() {
  const bool smooth = gl_set_enabled(GL_POINT_SMOOTH, true);
  // Without the depth test, points on the far side of the mesh show through it.
  const bool depth = gl_set_enabled(GL_DEPTH_TEST, false);
  const std::size_t count = vertex_point_count();
  glPointSize(15.0f);
  for (const auto& [index, vertex] : selected_vertices_) {
    // Drawing such an index would read past the end of the bound vertex buffer.
    if (index >= count) continue;  // a selection of another mesh's size
    if (vertex.is_positioned) gl_set_color(0.0f, 1.0f, 0.0f, 1.0f);
    else gl_set_color(0.6f, 0.0f, 0.0f, 1.0f);
    glDrawArrays(GL_POINTS, static_cast<GLint>(index), 1);
  }
  // Smaller than the 15 pixel points above, so a vertex both selected and hovered keeps a green or
  // red rim around the orange.
  glPointSize(12.0f);
  gl_set_color(1.0f, 161.0f / 255.0f, 0.0f, 1.0f);
  // The vertex pick names an index of the object whose vertex pass ran:
  // drawn there only, and only when this mesh has that vertex.
  if (is_vertex_picked() && vertex_pass_owner() == this && static_cast<uint64_t>(picked_vertex()) < count)
    glDrawArrays(GL_POINTS, static_cast<GLint>(picked_vertex()), 1);
  // Drops the buffer the caller bound; it must be bound again before further drawing from it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glPointSize(1.0f);
  gl_set_enabled(GL_DEPTH_TEST, depth);
  gl_set_enabled(GL_POINT_SMOOTH, smooth);
}

void zvr_3D_selectable_object::draw_facet_highlight(int edge_size) {
  draw_outlined(8.0f, 1.0f, 1.0f, 1.0f, 0.8f);
  if (!shared()) return;
  // Twice the offset of draw_outlined, which puts the marked facet in front of the white fill just
  // drawn.
  glPolygonOffset(-8.0f, -8.0f);
  const bool offset = gl_set_enabled(GL_POLYGON_OFFSET_FILL, true);
  zvr_glslproxy& p = shared()->render_facet;
  use_program(p);
  glUniform1i(p.get_uniform_location("lookup_texture_edge_size"), edge_size);
  // This is -1 when no facet is picked, which matches no primitive index.
  glUniform1i(p.get_uniform_location("current_selected_primitive_id"), static_cast<GLint>(picked_facet()));
  current_facet_offset_location() = p.get_uniform_location("primitive_offset");
  draw_facets();
  current_facet_offset_location() = -1;
  glUseProgram(0);
  gl_set_enabled(GL_POLYGON_OFFSET_FILL, offset);
}

// Relies on draw() keeping the program bound here; an object that binds its own must override this
// pass or its ID never reaches the pixels.
void zvr_3D_selectable_object::draw_object_pick() {
  if (!shared()) return;
  zvr_glslproxy& p = shared()->select_object;
  use_program(p);
  float c[4];
  value_colour(pick_id_, c);
  glUniform4f(p.get_uniform_location("picking_color"), c[0], c[1], c[2], c[3]);
  draw();
  glUseProgram(0);
}

void zvr_3D_selectable_object::draw_facet_pick() {
  if (!shared()) return;
  zvr_glslproxy& p = shared()->select_facet;
  use_program(p);
  current_facet_offset_location() = p.get_uniform_location("primitive_offset");
  // A uniform keeps its value between uses of a program, so the last offset of an object with
  // several draw calls would otherwise shift this object's facet numbers.
  if (current_facet_offset_location() >= 0) glUniform1i(current_facet_offset_location(), 0);
  draw_facets();
  current_facet_offset_location() = -1;
  glUseProgram(0);
}

void zvr_3D_selectable_object::draw_vertex_pick() {
  if (!shared()) return;
  // Recorded before drawing, so that draw_selected_vertices can tell whose vertex the next vertex
  // read refers to.
  vertex_pass_owner() = this;
  use_program(shared()->select_vertex);
  draw_vertex_points();
  glUseProgram(0);
}

void zvr_3D_selectable_object::save(TiXmlElement* parent) const {
  TiXmlElement element("SelectableObject3D");
  for (const auto& entry : selected_vertices_) entry.second.save(&element);
  parent->InsertEndChild(element);
}

// Adds to the present selection without clearing it; an entry with an index already there replaces
// the old one.
void zvr_3D_selectable_object::load(const TiXmlElement* element) {
  if (!element) return;
  for (const TiXmlElement* c = element->FirstChildElement("SelectedVertex"); c;
       c = c->NextSiblingElement("SelectedVertex")) {
    t_selected_vertex v;
    v.load(c);
    if (v.id < 0) continue;  // no vertex has a negative index
    selected_vertices_[static_cast<uint32_t>(v.id)] = v;
  }
}

void zvr_3D_selectable_object::toggle_hovered_vertex() {
  if (!is_vertex_picked()) return;
  const auto index = static_cast<uint32_t>(picked_vertex());
  const auto found = selected_vertices_.find(index);
  if (found != selected_vertices_.end()) {
    selected_vertices_.erase(found);
    // Forgets the hover as well, so the orange point disappears with the selection, and a second
    // toggle before the next vertex read does nothing.
    set_pick_result(pick_vertex, 0);
    return;
  }
  t_selected_vertex v;
  v.id = static_cast<int>(index);
  selected_vertices_[index] = v;
}

void zvr_3D_selectable_object::position_vertex(uint32_t id, double x2d, double y2d, float x, float y, float z) {
  // Creates the entry when the vertex wasn't selected yet, so positioning a vertex also selects
  // it.
  t_selected_vertex& v = selected_vertices_[id];
  v.id = static_cast<int>(id);
  v.p2D_x = x2d;
  v.p2D_y = y2d;
  v.x = x;
  v.y = y;
  v.z = z;
  v.is_positioned = true;
}
