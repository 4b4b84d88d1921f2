/*
 * Composites a track's occupied layer slots into one texture per frame. compile_shader regenerates
 * the stale programs, describes the frame in a key, and then either reuses the kept texture or
 * redraws it. A redraw runs inside a t_composite_pass: take the target texture, make the layer
 * program current, gather the slots, set uniforms and samplers, draw one quad. The slot index ties
 * the steps together, since it is also the texture unit, the sampler unit and the number in the
 * uniform names.
 */
#include "show/track_compositing.h"

#include <GL/glew.h>

#include <deque>

#include "gl/framebuffer_object.h"
#include "gl/glsl_proxy.h"
#include "gl/render_output.h"
#include "clips/clip.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/texture_units.h"
#include "core/textured_quad.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "show/layer.h"
#include "show/track.h"
#include "show/track_links.h"

// Empty slots keep their place, so an index in the result is still a slot number: modes 3, empty,
// 0 give {3, nullopt, 0}.
t_layer_slot_modes composite_slot_modes(const t_composite_slots& slots) {
  t_layer_slot_modes modes;
  modes.reserve(slots.size());
  for (const auto& s : slots) modes.push_back(s ? std::optional<int32_t>(s->blend_mode) : std::nullopt);
  return modes;
}

void compile_layer_program(zvr_glslproxy& program, uint32_t slot_count, const t_layer_slot_modes& modes,
                           const std::vector<std::string>& formulas) {
  const std::string vertex = layer_program_vertex_source(slot_count);
  const std::string fragment = layer_program_fragment_source(slot_count, modes, formulas);
  program.compileProgram("track::compile", wxString::FromUTF8(vertex.c_str()),
                         wxString::FromUTF8(fragment.c_str()));
}

void compile_wipe_program(zvr_glslproxy& program, const std::string& wipe_code, const std::string& name) {
  program.compileProgram("zvr_track::on_change_wipemode",
                         wxString::FromUTF8(wipe_program_vertex_source().c_str()),
                         wxString::FromUTF8(wipe_program_fragment_source(wipe_code, name).c_str()));
}

const t_slot_uniform_names& slot_uniform_names(uint32_t slot) {
  // A deque keeps earlier entries in place while later slots are added.
  static std::deque<t_slot_uniform_names> names;
  // Fills every gap up to the asked slot. A first call with 2 makes entries 0, 1 and 2, the last
  // being "L2", "tex_mat[2]" and "opacityL2".
  while (names.size() <= slot) {
    const std::string i = std::to_string(names.size());
    names.push_back({"L" + i, "tex_mat[" + i + "]", "opacityL" + i});
  }
  return names[slot];
}

void set_composite_uniforms(zvr_glslproxy& program, const t_composite_slots& slots) {
  for (uint32_t i = 0; i < slots.size(); ++i) {
    const auto& slot = slots[i];
    if (!slot) continue;
    const t_slot_uniform_names& n = slot_uniform_names(i);
    glActiveTexture(GL_TEXTURE0 + i);
    glUniform1i(program.get_uniform_location(n.sampler), static_cast<GLint>(i));
    // A texture of 0 must not be bound, since that would take off what the layer itself bound on
    // this unit. gather_slots leaves the field at 0, so compile_shader's path relies on this test.
    if (slot->texture != 0) glBindTexture(GL_TEXTURE_2D, slot->texture);
    glUniformMatrix4fv(program.get_uniform_location(n.matrix), 1, GL_FALSE, slot->matrix.data());
    glUniform1f(program.get_uniform_location(n.opacity), slot->opacity);
  }
  glActiveTexture(GL_TEXTURE0);
}

t_wrap_samplers::~t_wrap_samplers() {
  for (const t_made& m : made_) {
    const GLuint name = m.name;
    glDeleteSamplers(1, &name);
  }
}

// One sampler object exists per pair of wrap modes, and slots with equal modes share it, as a
// sampler may be bound on several units at once. The linear search is over the distinct pairs used
// so far.
uint32_t t_wrap_samplers::sampler(uint32_t wrap_s, uint32_t wrap_t) {
  for (const t_made& m : made_)
    if (m.wrap_s == wrap_s && m.wrap_t == wrap_t) return m.name;
  GLuint name = 0;
  // A bound sampler replaces the texture's own filter state as well as its wrap state, and a new
  // one minifies through mipmaps, so the filters are set along with the wraps.
  glGenSamplers(1, &name);
  // As the pooled textures the clips draw into filter.
  glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(name, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap_s));
  glSamplerParameteri(name, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap_t));
  made_.push_back({wrap_s, wrap_t, name});
  return name;
}

void t_wrap_samplers::bind(const t_composite_slots& slots) {
  for (uint32_t i = 0; i < slots.size(); ++i) {
    const auto& slot = slots[i];
    // Both modes must be set; if either is 0 the unit gets no sampler and the texture's own state
    // applies.
    if (slot && slot->wrap_s != 0 && slot->wrap_t != 0) glBindSampler(i, sampler(slot->wrap_s, slot->wrap_t));
  }
}

// Clears the unit of each occupied slot, with or without modes. A sampler left behind would
// override the state of the next texture drawn from that unit.
void t_wrap_samplers::unbind(const t_composite_slots& slots) const {
  for (uint32_t i = 0; i < slots.size(); ++i)
    if (slots[i]) glBindSampler(i, 0);
}

t_composite_pass::t_composite_pass() {
  push_identity_matrices();
  const t_viewport4f& v = canvas_viewport();
  saved_viewport_ = {v.x, v.y, v.width, v.height};
}

t_composite_pass::~t_composite_pass() {
  const auto& v = saved_viewport_;
  glViewport(static_cast<GLint>(v[0]), static_cast<GLint>(v[1]), static_cast<GLsizei>(v[2]),
             static_cast<GLsizei>(v[3]));
  // draw_composite changes both the GL viewport and the remembered canvas viewport, so both are
  // restored; otherwise the next t_composite_pass would save the wrong one.
  set_canvas_viewport(v[0], v[1], v[2], v[3]);
  pop_identity_matrices();
  glUseProgram(0);
}

uint32_t take_composite_texture(int32_t width, int32_t height) {
  // Before any slot texture is bound: making a pooled texture binds it on
  // the active unit.
  return zvr_globalmediacache::get_pooled_texture(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                  pooled_texture::tag_one_frame,
                                                  pooled_texture::kind_uncompressed, GL_RGBA);
}

void draw_composite(FramebufferObject& framebuffer, uint32_t texture, int32_t width, int32_t height) {
  framebuffer.bind();
  framebuffer.attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
  glViewport(0, 0, width, height);
  set_canvas_viewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  matrix_mode(GL_PROJECTION);
  // With this projection x and y run from -1 to 1 over the whole viewport, so the quad needs no
  // knowledge of the texture's size.
  matrix_ortho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
  gl_set_color(0.0f, 0.0f, 0.0f, 1.0f);
  draw_multitexture_quad(1, 1.0f, 1.0f, -1.0f, 1.0f);
  framebuffer.unbind();
}

// ---- the track's per-frame composite ----

void zvr_track::compile_shader() {
  std::vector<bool> shown(layers.size(), false);
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (const zvr_layer* layer = layers[i].get()) shown[i] = layer->shows_picture();
  // The vectors also differ when only the number of slots changed, so resizing the stack
  // regenerates the program even if no layer gained or lost its picture.
  if (shown != compiled_shown_) program_stale = true;
  if (program_stale) {
    // A cleared, empty or failed layer is left out: the layers below show
    // through it.
    t_layer_slot_modes modes(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i)
      if (shown[i]) modes[i] = layers[i]->blend_index();
    // The full slot count is passed, not the number of shown layers, so the program's slot numbers
    // keep matching the texture units.
    compile_layer_program(*this, static_cast<uint32_t>(layers.size()), modes, track_layer_modes().formulas);
    ++program_generations_;
    compiled_shown_ = std::move(shown);
    // Cleared only after the compile returned: if it throws, the flag stays set and the next frame
    // tries again.
    program_stale = false;
  }
  if (wipe_program_stale) {
    track_raise_renderer_rebuild();
    const t_wipe_mode_table& wipes = track_wipe_modes();
    const int32_t index = wipe_chooser.selected;
    // A selection outside the name list gives an empty name: with 4 names, 0 to 3 pick one, while
    // -1 and 4 do not.
    const std::string name = index >= 0 && static_cast<std::size_t>(index) < wipe_mode_names.size()
                                 ? std::string(wipe_mode_names[static_cast<std::size_t>(index)].utf8_str())
                                 : std::string();
    compile_wipe_program(wipe_program, wipes.code, name);
    wipe_program_stale = false;
  }

  // Nothing that enters the composite changed: the kept one is this frame's.
  t_picture_key key;
  // Built after the regeneration above, because the program and its generation count are part of
  // the key; a new program thereby forces a redraw.
  composite_key(key);
  if (kept_composite.still_valid(key)) {
    composite_texture = kept_composite.texture();
    kept_composite.count_reuse();
    return;
  }

  t_composite_pass pass;
  int32_t w = 0, h = 0;
  zvr_get_render_size(w, h);
  composite_texture = take_composite_texture(w, h);
  // The glUniform calls in set_composite_uniforms act on the current program, so it has to be
  // current before them.
  glUseProgram(program());
  gather_slots(slots_);
  set_composite_uniforms(*this, slots_);
  wrap_samplers_.bind(slots_);
  draw_composite(framebuffer, composite_texture, w, h);
  wrap_samplers_.unbind(slots_);
  // Kept only once the draw is done, so a layer that throws half-way does not leave an unfinished
  // picture recorded under this key.
  kept_composite.keep(composite_texture, key);
}

void zvr_track::composite_key(t_picture_key& key) const {
  key.clear();
  int32_t w = 0, h = 0;
  zvr_get_render_size(w, h);
  key.add(w);
  key.add(h);
  key.add(program());
  key.add(program_generations_);
  key.add(static_cast<uint64_t>(layers.size()));
  // Each slot adds at least one value, so position counts: moving a layer from slot 0 to an empty
  // slot 1 changes the key although the layer itself is the same.
  for (const zvr_wptr<zvr_layer>& slot : layers) {
    const zvr_layer* layer = slot.get();
    if (!layer) {
      key.add(uint64_t{0});
      continue;
    }
    // Left out of the program (compile_shader looked before).
    if (!layer->shows_picture()) {
      key.add(uint64_t{1});
      continue;
    }
    const zvr_clip* clip = layer->clip.get();
    key.add(static_cast<const void*>(layer));
    key.add(static_cast<const void*>(clip));
    key.add(clip->kept_picture.serial());
    key.add(clip->output_texture);
    key.add(clip->direct_picture);
    key.add(layer->blend_index());
    key.add(layer->opacity());
    const t_layer_transform t = layer_texture_transform(layer->transform_input());
    for (float m : t.matrix) key.add(m);
    key.add(t.wrap_s);
    key.add(t.wrap_t);
  }
}

void zvr_track::gather_slots(t_composite_slots& slots) {
  // Resets every slot, so nothing from the last frame survives in one that is skipped below, while
  // the vector's storage is reused.
  slots.assign(layers.size(), std::nullopt);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    // As the program was made: a layer without its picture has no slot.
    if (!layers[i] || i >= compiled_shown_.size() || !compiled_shown_[i]) continue;
    // The unit is selected before the layer is asked for its matrix, so that a texture bound
    // during that call lands on this slot's unit.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
    // A slot emptied since the check throws "Null pointer" here.
    zvr_layer& layer = *layers[i];
    t_composite_slot slot;
    slot.blend_mode = layer.blend_index();
    slot.opacity = layer.opacity();
    slot.matrix = layer.get_texture_matrix();
    // Without a clip or medium the wrap modes stay 0 and t_wrap_samplers::bind passes the slot
    // over.
    if (layer.clip && layer.clip->media) {
      const t_layer_transform t = layer_texture_transform(layer.transform_input());
      slot.wrap_s = t.wrap_s;
      slot.wrap_t = t.wrap_t;
    }
    slots[i] = slot;
  }
  glActiveTexture(GL_TEXTURE0);
}
