/*
 * Turns an element's pivots and its source into what the output shows. Ahead of the pass,
 * rendered_source names the track or layer and before_draw_and_render updates its preview;
 * get_source_texture later picks the texture to sample. The pivots become a triangle mesh in two
 * lazy steps: mesh_dirty asks for a rebuild, and a rebuild clears mesh_uploaded, which asks for an
 * upload. draw_mesh serves both the output and the editor's picture, while build_evaluator_maps
 * gives the same pivots to OpenGL's evaluators. Drawing and uploading need the GL context current.
 */
#include <GL/glew.h>

#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

#include "gl/render_output.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_mesh.h"
#include "keystone/keystone_skin_textures.h"
#include "media/globalmediacache.h"
#include "show/layer.h"
#include "show/track.h"
#include "show/track_manager.h"

namespace {

// The model-view pushed for one draw and popped again, also on an error path.
class modelview_scope {
 public:
  // The mode is read before it is changed. The destructor selects the model-view again before it
  // pops, since the drawing in between may have left another mode.
  modelview_scope() : saved_mode(matrix_current_mode()) {
    matrix_mode(GL_MODELVIEW);
    matrix_push();
  }
  ~modelview_scope() {
    matrix_mode(GL_MODELVIEW);
    matrix_pop();
    matrix_mode(saved_mode);
  }
  modelview_scope(const modelview_scope&) = delete;
  modelview_scope& operator=(const modelview_scope&) = delete;

 private:
  int saved_mode;
};

bool is_warp_or_grabber(int32_t type) { return (type >= 0 && type <= 3) || (type >= 7 && type <= 10); }

// Track numbers count from 1, so 1 is tracks[0]. Null for 0, for a number past the last track and
// while there is no manager.
zvr_track* source_track(int32_t number) {
  const zvr_trackmanager* manager = zvr_trackmanager::instance;
  if (!manager || number < 1 || static_cast<std::size_t>(number) > manager->tracks.size()) return nullptr;
  return manager->tracks[static_cast<std::size_t>(number) - 1].get();
}

zvr_layer* source_layer(zvr_track& track, int32_t number) {
  if (number < 1 || static_cast<std::size_t>(number) > track.layers.size()) return nullptr;
  return track.layers[static_cast<std::size_t>(number) - 1].get();
}

// A preview that has no size or no texture yet is replaced by the default texture.
uint32_t preview_of(const zvr_previewable& p) {
  if (p.preview_width() == 0 || p.preview_height() == 0 || p.preview_texture() == 0)
    return zvr_globalmediacache::default_texture;
  return p.preview_texture();
}

}  // namespace

// Gives {0, 0} when there is no track to render: other types, the output itself (track 0) or a
// helper texture. {3, 0} stands for the whole of track 3, {3, 2} for its layer 2.
std::pair<int32_t, int32_t> zvr_keystone2element::rendered_source() const {
  if (!(type >= 0 && type <= 3) && !(type >= 7 && type <= 9)) return {0, 0};
  if (video_track_number < 1 || uses_helper_texture()) return {0, 0};
  return {video_track_number, video_layer_number};
}

// True when each pivot sits at its place on an even grid over 0 to 1; with texture_too its texture
// coordinates must match as well and its colour be white. The size test comes first, so n - 1 is
// never 0 in the divisions. A pivot that is gone gives false.
bool zvr_keystone2element::on_identity_grid(bool texture_too) const {
  const int32_t n = base.inumpivots;
  if (n < keystone_min_pivots || base.pivots.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n))
    return false;
  // Far below a pixel's sampling step: a grid made as the builder makes it passes, a moved pivot does not.
  constexpr double tolerance = 1e-6;
  const auto at = [](double value, double expected) { return std::fabs(value - expected) <= tolerance; };
  for (std::size_t k = 0; k < base.pivots.size(); ++k) {
    const zvr_keystone2pivot* p = base.pivots[k].get();
    if (!p) return false;
    // Column-major: column i, row j at i * n + j.
    const double fi = static_cast<double>(k / static_cast<std::size_t>(n)) / (n - 1);
    // For n = 3, k = 5 is column 1, row 2, so the pivot is expected at (0.5, 1.0). Pivot positions
    // are relative to the element, hence transX and transY are added before the comparison.
    const double fj = static_cast<double>(k % static_cast<std::size_t>(n)) / (n - 1);
    if (!at(static_cast<double>(transX) + p->transX, fi) || !at(static_cast<double>(transY) + p->transY, fj))
      return false;
    if (!texture_too) continue;
    if (!at(p->u_coord, fi) || !at(p->v_coord, fj)) return false;
    if (p->colour[0] != 1.0f || p->colour[1] != 1.0f || p->colour[2] != 1.0f || p->colour[3] != 1.0f) return false;
  }
  return true;
}

// True for a plain warp that shows the output itself through an untouched, white grid. The walk
// over the pivots comes last, after the cheap tests.
bool zvr_keystone2element::shows_output_unchanged() const {
  // Kinds of their own (3D, LED scaler) draw their own way.
  if (typeid(*this) != typeid(zvr_keystone2element)) return false;
  if (type != keystone_warp || video_track_number != 0 || uses_helper_texture()) return false;
  return on_identity_grid(true);
}

void zvr_keystone2element::before_draw_and_render() {
  const auto [track_number, layer_number] = rendered_source();
  if (track_number == 0) return;
  zvr_track* track = source_track(track_number);
  if (!track) return;
  int w = 1, h = 1;
  zvr_get_render_size(w, h);
  if (layer_number != 0) {
    // A layer number that matches no layer renders nothing; it does not fall back to the whole
    // track.
    if (zvr_layer* layer = source_layer(*track, layer_number)) layer->update_preview(w, h, true);
    return;
  }
  track->update_preview(w, h, true);
}

// Picks by type first, then helper texture, then output, track or layer. A step that finds nothing
// gives the default texture.
uint32_t zvr_keystone2element::get_source_texture() {
  const uint32_t none = zvr_globalmediacache::default_texture;
  const auto helper = [this]() {
    // Copied into strings because the buffer utf8_str returns is a temporary that ends with the
    // statement.
    const std::string size = helper_texture_size.utf8_str().data();
    const std::string name = helper_texture.utf8_str().data();
    const t_skin_texture skin = get_skin_texture("keystone", size.empty() ? nullptr : size.c_str(), name.c_str());
    return skin.texture != 0 ? skin.texture : zvr_globalmediacache::default_texture;
  };
  if (type == keystone_softedge_rising || type == keystone_softedge_falling) {
    if (uses_helper_texture()) return helper();
    upload_softedge();
    return softedge_texture.get();
  }
  if (!is_warp_or_grabber(type)) return none;
  if (uses_helper_texture()) return helper();
  if (video_track_number == 0) {
    const t_render_output* output = zvr_render_output();
    return output && output->output_texture != 0 ? output->output_texture : none;
  }
  zvr_track* track = source_track(video_track_number);
  if (!track) return none;
  if (video_layer_number == 0) return preview_of(*track);
  zvr_layer* layer = source_layer(*track, video_layer_number);
  return layer ? preview_of(*layer) : none;
}

void zvr_keystone2element::bind_source_texture() { glBindTexture(GL_TEXTURE_2D, get_source_texture()); }

// Turns the pivots into mesh data in memory without touching GL, so the next draw has to upload
// it. Does nothing until something sets mesh_dirty.
void zvr_keystone2element::rebuild_mesh_if_dirty() {
  if (!mesh_dirty) return;
  mesh_dirty = false;
  const int32_t n = base.inumpivots;
  const bool helper = uses_helper_texture();
  std::vector<t_mesh_control> controls;
  controls.reserve(base.pivots.size());
  for (const zvr_wptr<zvr_keystone2pivot>& pointer : base.pivots) {
    const zvr_keystone2pivot& p = *pointer;  // "Null pointer" for a pivot that is gone
    t_mesh_control c;
    c.x = p.transX;
    c.y = p.transY;
    // A helper texture is laid over the pivot's grid coordinates, other sources over its own u and
    // v.
    c.s = static_cast<float>(helper ? p.grid_s : p.u_coord);
    c.t = static_cast<float>(helper ? p.grid_t : p.v_coord);
    c.r = p.colour[0];
    c.g = p.colour[1];
    c.b = p.colour[2];
    controls.push_back(c);
  }
  mesh_untinted = true;
  // One pivot with a channel other than exactly 1.0 is enough to need colours per vertex.
  for (const t_mesh_control& c : controls) mesh_untinted = mesh_untinted && c.r == 1.0f && c.g == 1.0f && c.b == 1.0f;
  build_surface_mesh(controls, n, base.iprecision, mesh_vertex_data, mesh_index_data);
  mesh_uploaded = false;
}

// The buffers and the vertex array are made on the first upload and refilled on later ones.
void zvr_keystone2element::upload_mesh() {
  if (!mesh_vao) {
    mesh_vertex_buffer = zvr_gl_buffer();
    mesh_index_buffer = zvr_gl_buffer();
    mesh_vao = zvr_gl_vertex_array();
  }
  glBindBuffer(GL_ARRAY_BUFFER, mesh_vertex_buffer.get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh_vertex_data.size() * sizeof(float)),
               mesh_vertex_data.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh_index_buffer.get());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh_index_data.size() * sizeof(uint32_t)),
               mesh_index_data.data(), GL_STATIC_DRAW);
  // The index buffer is bound while the vertex array is not, so the array does not record it;
  // draw_mesh therefore binds it for each draw.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

  constexpr GLsizei stride = keystone_mesh_floats_per_vertex * sizeof(float);
  glBindVertexArray(mesh_vao.get());
  // Each pointer call below records the buffer bound at that moment, so this must come first. A
  // vertex holds x, y, then r, g, b, a, then s, t: colours start at byte 8, texture coordinates at
  // byte 24.
  glBindBuffer(GL_ARRAY_BUFFER, mesh_vertex_buffer.get());
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(0));
  // A white mesh draws faster with one colour than with a colour per vertex.
  if (mesh_untinted)
    glDisableClientState(GL_COLOR_ARRAY);
  else
    glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(4, GL_FLOAT, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
  glClientActiveTexture(GL_TEXTURE0);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  mesh_uploaded = true;
}

// The mesh is brought up to date before the matrix is pushed, and an empty mesh ends here. Its
// vertices are relative to the element, so the translation puts them in place.
void zvr_keystone2element::draw_output() {
  rebuild_mesh_if_dirty();
  if (!mesh_uploaded) upload_mesh();
  if (mesh_index_data.empty()) return;
  const modelview_scope scope;
  matrix_translate(transX, transY, 0.0f);
  draw_mesh();
}

// Draws at the current matrix with the texture that is bound; placing and binding are left to the
// caller.
void zvr_keystone2element::draw_mesh() {
  rebuild_mesh_if_dirty();
  if (!mesh_uploaded) upload_mesh();
  if (mesh_index_data.empty()) return;
  const bool texturing_was = gl_set_enabled(GL_TEXTURE_2D, true);
  // The vertex colours tint the texture.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // With the colour array off the current colour applies to all vertices, and anything but white
  // would tint the picture.
  if (mesh_untinted) gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
  glBindVertexArray(mesh_vao.get());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh_index_buffer.get());
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh_index_data.size()), GL_UNSIGNED_INT, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  gl_set_enabled(GL_TEXTURE_2D, texturing_was);
}

// With use_opacity, types up to keystone_bitmask take the element's opacity as alpha in place of
// the pivot's own. The arrays can live on the stack because glMap2f copies the control points.
void zvr_keystone2element::build_evaluator_maps(bool use_opacity) {
  constexpr std::size_t most = static_cast<std::size_t>(keystone_max_pivots) * keystone_max_pivots;
  float positions[most * 3] = {};
  float texcoords[most * 2] = {};
  float colours[most * 4] = {};
  const auto [s_scale, t_scale] = get_texture_scale();
  const bool helper = uses_helper_texture();
  std::size_t k = 0;
  for (const zvr_wptr<zvr_keystone2pivot>& pointer : base.pivots) {
    const zvr_keystone2pivot* p = pointer.get();
    if (!p || k >= most) continue;  // a pivot that is gone: the next ones move up
    positions[k * 3 + 0] = p->transX;
    positions[k * 3 + 1] = p->transY;
    texcoords[k * 2 + 0] = static_cast<float>((helper ? p->grid_s : p->u_coord) * s_scale);
    texcoords[k * 2 + 1] = static_cast<float>((helper ? p->grid_t : p->v_coord) * t_scale);
    colours[k * 4 + 0] = p->colour[0];
    colours[k * 4 + 1] = p->colour[1];
    colours[k * 4 + 2] = p->colour[2];
    colours[k * 4 + 3] = use_opacity && type <= keystone_bitmask ? base.fopacity : p->colour[3];
    ++k;
  }
  const int32_t n = base.inumpivots;
  const int32_t p = base.iprecision;
  // The first parameter runs down a column, one pivot per step, the second across columns, n
  // pivots per step: for n = 3 the position strides are 3 and 9 floats.
  glMap2f(GL_MAP2_VERTEX_3, 0.0f, 1.0f, 3, n, 0.0f, 1.0f, 3 * n, n, positions);
  glMap2f(GL_MAP2_TEXTURE_COORD_2, 0.0f, 1.0f, 2, n, 0.0f, 1.0f, 2 * n, n, texcoords);
  glMap2f(GL_MAP2_COLOR_4, 0.0f, 1.0f, 4, n, 0.0f, 1.0f, 4 * n, n, colours);
  glMapGrid2f(p, 0.0f, 1.0f, p, 0.0f, 1.0f);
}
