// The renderer's per-frame pass: clips and tracks brought up to date, the
// tracks composited into the output, the final effect, the preview in the
// renderer's box, then the audio sliders and the taps.
#include "app/render_composite.h"

#include <GL/glew.h>

#include <deque>
#include <string>
#include <vector>

#include "app/render.h"
#include "app/render_program_source.h"
#include "clips/clip.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/scissor_state.h"
#include "core/texture_units.h"
#include "core/textured_quad.h"
#include "effects/effect_manager.h"
#include "media/globalmediacache.h"
#include "show/layer.h"
#include "show/layer_count.h"
#include "show/track.h"
#include "show/track_manager.h"

namespace {

// Minifying and magnifying filter of the texture bound on the active unit.
void set_texture_filter(GLint filter) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}


// Made once: the name is compared every frame.
const wxString& no_effect_name() {
  static const wxString name("0-No-Effect");
  return name;
}

void set_viewport(float x, float y, float w, float h) {
  glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w), static_cast<GLsizei>(h));
  set_canvas_viewport(x, y, w, h);
}

void restore_viewport(const t_viewport4f& v) {
  const t_viewport4f& now = canvas_viewport();
  if (now.x == v.x && now.y == v.y && now.width == v.width && now.height == v.height) return;
  set_viewport(v.x, v.y, v.width, v.height);
}

// Pops the model-view back to the depth it had when made, also when a
// step of the preview throws.
class t_modelview_depth_guard {
 public:
  t_modelview_depth_guard() : depth_(matrix_stack_depth(GL_MODELVIEW)) {}
  ~t_modelview_depth_guard() {
    matrix_mode(GL_MODELVIEW);
    // Bounded: a stack of one keeps its matrix on a pop.
    for (int d = matrix_stack_depth(GL_MODELVIEW); d > depth_ && d > 1; --d) matrix_pop();
  }
  t_modelview_depth_guard(const t_modelview_depth_guard&) = delete;
  t_modelview_depth_guard& operator=(const t_modelview_depth_guard&) = delete;

 private:
  int depth_;
};

zvr_trackmanager* track_manager() { return zvr_trackmanager::instance; }

std::vector<std::string> to_utf8(const wxArrayString& names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const wxString& n : names) out.emplace_back(n.utf8_str());
  return out;
}

// Step 4: every clip of every track advances, then every track composites
// its layers. A track whose wipe changed asks for a new output program,
// which the next frame builds.
void update_clips_and_tracks(zvr_render& render) {
  zvr_trackmanager* manager = track_manager();
  if (!manager) return;
  for (const zvr_wptr<zvr_track>& t : manager->tracks) {
    zvr_track& track = *t;
    for (uint32_t k = 0; k < get_layer_count(); ++k) {
      if (k >= track.layers.size() || !track.layers[k]) continue;
      zvr_layer& layer = *track.layers[k];
      if (layer.clip) layer.clip->render_frame();
    }
  }
  for (const zvr_wptr<zvr_track>& t : manager->tracks) {
    zvr_track& track = *t;
    // The track raises the flag through its link too; this holds without one.
    if (track.wipe_program_stale) render.rebuild_program = true;
    track.compile_shader();
  }
}

void gather_inputs(std::vector<t_composite_input>& inputs) {
  inputs.clear();
  zvr_trackmanager* manager = track_manager();
  if (!manager) return;
  for (const zvr_wptr<zvr_track>& t : manager->tracks) {
    const zvr_track& track = *t;
    inputs.push_back({track.composite_texture, track.fader.getValue()});
  }
}

bool is_texture_result(int32_t result) { return result > 0; }

// What this frame's composite is drawn from: the program, the size, every
// track's picture and fader, the master opacity and the final transforms.
// Empty while a frame history is kept, whose every frame is a texture of its own.
void output_key(const zvr_render& render, int32_t width, int32_t height, t_picture_key& key) {
  key.clear();
  zvr_trackmanager* manager = track_manager();
  if (!manager || render.output.frame_history_length != 0) return;
  key.add(render.program());
  key.add(render.composite_program_builds);
  key.add(width);
  key.add(height);
  for (const zvr_wptr<zvr_track>& t : manager->tracks) {
    const zvr_track& track = *t;
    key.add(track.kept_composite.serial());
    key.add(track.composite_texture);
    key.add(track.fader.getValue());
  }
  for (const zvr_slider_ext* s : {&render.slider_opacity, &render.slider_translationX, &render.slider_translationY,
                                  &render.slider_rotation, &render.slider_scale, &render.slider_scaleratio})
    key.add(s->getValue());
}

// Off-screen drawing into the output texture at the render size, in the
// master opacity; the keystone pass ends it with the viewport saved here.
void begin_output_target(zvr_render& render, int32_t width, int32_t height, t_offscreen_frame& frame) {
  frame.begin();
  const t_viewport4f& saved = frame.saved_viewport();
  render.keystone.saved_viewport = {{static_cast<int32_t>(saved.x), static_cast<int32_t>(saved.y),
                                     static_cast<int32_t>(saved.width), static_cast<int32_t>(saved.height)}};
  render.fbo.bind();
  glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
  matrix_mode(GL_PROJECTION);
  matrix_ortho(-0.5f, 0.5f, -0.5f, 0.5f, -1.0f, 1.0f);
  matrix_mode(GL_MODELVIEW);
  const float o = render.slider_opacity.getValue();
  gl_set_color(o, o, o, 1.0f);
  render.fbo.attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, render.output_texture, 0, 0);
  set_viewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
}

// The state the compositing step leaves for the steps after it, drawing
// nothing: the kept composite is this frame's output.
void resume_kept_output(zvr_render& render, int32_t width, int32_t height, t_offscreen_frame& frame) {
  render.output_texture = render.kept_output.texture();
  begin_output_target(render, width, height, frame);
  reset_texture_units();
  glUseProgram(0);
}

}  // namespace

// ---- building blocks ----

const t_track_uniform_names& track_uniform_names(uint32_t track) {
  // A deque keeps earlier entries in place while later tracks are added.
  static std::deque<t_track_uniform_names> names;
  while (names.size() <= track) {
    const std::string i = std::to_string(names.size());
    names.push_back({"TSAMP" + i, "TSTAT" + i});
  }
  return names[track];
}

uint32_t take_output_texture(t_render_output& output, int32_t width, int32_t height) {
  const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  if (output.frame_history_length == 0)
    return zvr_globalmediacache::get_pooled_texture(w, h, pooled_texture::tag_one_frame,
                                                    pooled_texture::kind_uncompressed, GL_BGRA);
  output.frame_history.push_back(zvr_globalmediacache::get_pooled_texture(
      w, h, pooled_texture::tag_held, pooled_texture::kind_uncompressed, GL_RGBA));
  while (output.frame_history.size() > output.frame_history_length) {
    uint32_t oldest = output.frame_history.front();
    output.frame_history.pop_front();
    zvr_globalmediacache::release_pooled_texture(oldest);
  }
  return output.frame_history.back();
}

void apply_final_transform(const t_final_transform& t, float aspect) {
  matrix_translate(2.0f * t.translate_x - 1.0f, 2.0f * t.translate_y - 1.0f, 0.0f);
  // Turned in a frame of square pixels, so a non-square output keeps its angles.
  matrix_scale(1.0f / aspect, 1.0f, 1.0f);
  matrix_rotate(360.0f * t.rotation, 0.0f, 1.0f);
  matrix_scale(aspect, 1.0f, 1.0f);
  matrix_scale(5.0f * t.scale, 5.0f * t.scale, 1.0f);
  matrix_scale(0.5f / t.ratio, 2.0f * t.ratio, 1.0f);
}

t_offscreen_frame::~t_offscreen_frame() { finish(); }

void t_offscreen_frame::begin() {
  finish();
  saved_viewport_ = canvas_viewport();
  modelview_depth_ = matrix_stack_depth(GL_MODELVIEW);
  projection_depth_ = matrix_stack_depth(GL_PROJECTION);
  push_identity_matrices();
  open_ = true;
}

void t_offscreen_frame::finish() {
  if (!open_) return;
  open_ = false;
  // One push each was made; the keystone pass normally popped it already.
  if (matrix_stack_depth(GL_PROJECTION) > projection_depth_) {
    matrix_mode(GL_PROJECTION);
    matrix_pop();
  }
  matrix_mode(GL_MODELVIEW);
  if (matrix_stack_depth(GL_MODELVIEW) > modelview_depth_) matrix_pop();
  FramebufferObject::reset_bind_stack();
  restore_viewport(saved_viewport_);
  glUseProgram(0);
}

void composite_tracks(zvr_render& render, const std::vector<t_composite_input>& inputs, int32_t width,
                      int32_t height, t_offscreen_frame& frame) {
  // Taken before the inputs are bound: a new pooled texture is bound on the
  // active unit when it is made.
  render.output_texture = take_output_texture(render.output, width, height);

  t_final_transform t;
  t.translate_x = render.slider_translationX.getValue();
  t.translate_y = render.slider_translationY.getValue();
  t.rotation = render.slider_rotation.getValue();
  t.scale = render.slider_scale.getValue();
  t.ratio = render.slider_scaleratio.getValue();
  // Pixel for pixel, plain sampling gives the same picture as filtering at
  // a fraction of the cost on a software rasteriser; the filter is put back
  // for the tracks' previews.
  const bool exact = composite_is_pixel_exact(t, inputs);

  glUseProgram(render.program());
  const auto n = static_cast<uint32_t>(inputs.size());
  for (uint32_t i = 0; i < n; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, inputs[i].texture);
    if (exact) set_texture_filter(GL_NEAREST);
    if (render.program() == 0) continue;
    const t_track_uniform_names& names = track_uniform_names(i);
    const int sampler = render.get_uniform_location(names.sampler);
    if (sampler != -1) glUniform1i(sampler, static_cast<GLint>(i));
    const int fader = render.get_uniform_location(names.fader);
    if (fader != -1) glUniform1f(fader, inputs[i].fader);
  }
  glActiveTexture(GL_TEXTURE0);

  begin_output_target(render, width, height, frame);
  glClear(GL_COLOR_BUFFER_BIT);

  matrix_push();
  matrix_load_identity();
  apply_final_transform(t, static_cast<float>(width) / static_cast<float>(height));

  draw_multitexture_quad(static_cast<int>(n), 1.0f, 1.0f, -0.5f, 0.5f);
  matrix_pop();
  if (exact) {
    for (uint32_t i = 0; i < n; ++i) {
      glActiveTexture(GL_TEXTURE0 + i);
      set_texture_filter(GL_LINEAR);
    }
    glActiveTexture(GL_TEXTURE0);
  }
  reset_texture_units();
  glUseProgram(0);
}

bool composite_is_pixel_exact(const t_final_transform& t, const std::vector<t_composite_input>& inputs) {
  const t_final_transform neutral;
  if (t.translate_x != neutral.translate_x || t.translate_y != neutral.translate_y || t.rotation != neutral.rotation ||
      t.scale != neutral.scale || t.ratio != neutral.ratio)
    return false;
  for (const t_composite_input& input : inputs)
    if (input.fader != 0.0f && input.fader != 1.0f) return false;
  return true;
}

double luminance_of_bgra(const unsigned char* pixels, std::size_t pixel_count) {
  double sum = 0.0;
  for (std::size_t i = 0; i < pixel_count; ++i)
    sum += static_cast<double>(pixels[i * 4]) + pixels[i * 4 + 1] + pixels[i * 4 + 2];
  // 2^-18 rather than 1 / (3 x 255 x 256): effects compare against this scale.
  return sum * 3.814697265625e-6;
}

void measure_output_luminance(zvr_render& render) {
  constexpr int side = 16;
  render.output.measure_luminance = false;
  if (render.luminance_texture == 0)
    render.luminance_texture = zvr_globalmediacache::get_pooled_texture(
        side, side, pooled_texture::tag_held, pooled_texture::kind_uncompressed, GL_RGBA);
  if (render.luminance_buffer.data == nullptr) {
    render.luminance_buffer.allocate(side, side);
    render.luminance_buffer.format = GL_BGRA;
  }

  render.fbo.bind();
  render.fbo.attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, render.luminance_texture, 0, 0);
  const t_viewport4f saved = canvas_viewport();
  set_viewport(0.0f, 0.0f, side, side);
  glClear(GL_COLOR_BUFFER_BIT);
  draw_texture_over_viewport(render.output_texture);

  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, side, side, GL_BGRA, GL_UNSIGNED_BYTE, render.luminance_buffer.data);
  const auto l = static_cast<float>(luminance_of_bgra(render.luminance_buffer.data, side * side));
  float* out = render.output.output_luminance;
  out[0] = out[1] = out[2] = l;
  out[3] = 1.0f;

  render.fbo.attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, render.output_texture, 0, 0);
  set_viewport(saved.x, saved.y, saved.width, saved.height);
}

// ---- the pass ----

void zvr_render::rebuild_composite_program() {
  rebuild_program = false;
  ++composite_program_builds;
  // Without wipe modes no track has a function to call: keep the old program.
  if (wipe_modes.empty()) return;
  const std::vector<std::string> modes = to_utf8(wipe_modes);
  std::vector<std::string> names;
  if (zvr_trackmanager* manager = track_manager()) {
    for (const zvr_wptr<zvr_track>& t : manager->tracks)
      names.push_back(select_track_wipe_name(modes, t->wipe_chooser.selected));
  }
  const std::string vertex = render_program_vertex_source(names.size());
  const std::string fragment = render_program_fragment_source(std::string(wipe_source.utf8_str()), names);
  compileProgram("zvr_render::compile", wxString::FromUTF8(vertex.c_str()), wxString::FromUTF8(fragment.c_str()));
}

void zvr_render::draw() {
  draw_panel();

  int32_t w = 1, h = 1;
  zvr_get_render_size(w, h);

  if (rebuild_program) rebuild_composite_program();

  update_clips_and_tracks(*this);
  // The keystone elements' track and layer pictures, before the compositing's off-screen drawing.
  keystone_elements.before_draw_and_render();

  std::vector<t_composite_input> inputs;
  gather_inputs(inputs);
  zvr_get_render_size(w, h);
  t_offscreen_frame frame;
  t_picture_key key;
  output_key(*this, w, h, key);
  if (kept_output.still_valid(key)) {
    resume_kept_output(*this, w, h, frame);
    kept_output.count_reuse();
  } else {
    composite_tracks(*this, inputs, w, h, frame);
    kept_output.keep(output_texture, key);
  }
  const uint32_t composite = output_texture;

  if (output.measure_luminance) measure_output_luminance(*this);

  if (final_effect_name != no_effect_name()) {
    push_identity_matrices();
    zvr_get_render_size(w, h);
    const int32_t result =
        g_effectmanager ? g_effectmanager->renderWithFx(nullptr, w, h, output_texture, final_effect_name,
                                                        zvr_wptr<zvr_widget>(this))
                        : -33;
    // An effect the registry does not know (-33) has no picture: the output
    // stays the composite instead of becoming an invalid texture name.
    if (is_texture_result(result)) {
      output_texture = static_cast<uint32_t>(result);
      if (!output.frame_history.empty()) {
        // The effect's framebuffer is still bound with the result attached.
        glBindTexture(GL_TEXTURE_2D, output.frame_history.back());
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
        glBindTexture(GL_TEXTURE_2D, 0);
      }
    }
    pop_identity_matrices();
  }

  uint32_t preview = preview_effect_check.getValue() > 0.5f ? output_texture : composite;

  keystone_pass();
  frame.finish();

  {
    t_modelview_depth_guard guard;
    matrix_mode(GL_MODELVIEW);
    matrix_push();
    matrix_translate(box.x1, box.y1, 0.0f);
    matrix_translate(0.0f, 0.0f, 0.01f);
    matrix_push();
    matrix_translate((box.x2 - box.x1) * 0.5f, (box.y2 - box.y1) * 0.5f, 0.0f);

    const float d = (zoompan.screen_rect.y2 - zoompan.screen_rect.y1) + 4.25f;
    t_rect4f p{screen_rect.x1 + d, screen_rect.y1 + d, screen_rect.x2 - d, screen_rect.y2 - d};
    if (p.x2 < p.x1) p.x1 = p.x2 = (p.x1 + p.x2) * 0.5f;
    if (p.y2 < p.y1) p.y1 = p.y2 = (p.y1 + p.y2) * 0.5f;
    zvr_scissorstate saved_scissor;
    push_scissor(saved_scissor, p.x1, p.y1, p.x2, p.y2);
    if (view_toggle.getValue() > 0.5f) preview = keystone_texture;
    zvr_get_render_size(w, h);
    const zvr_zoompanctrl& zp = zoompan;
    draw_texture_fitted(w, preview, h, {p.x1 + 2.0f, p.y1 + 2.0f, p.x2 - 2.0f, p.y2 - 2.0f}, [&zp] {
      matrix_translate(static_cast<float>((1.0 - zp.zoom_x) * 0.5), static_cast<float>((1.0 - zp.zoom_y) * 0.5),
                       0.0f);
      matrix_scale(static_cast<float>(zp.zoom_x), static_cast<float>(zp.zoom_y), 1.0f);
      matrix_translate(static_cast<float>(zp.pan_x), static_cast<float>(zp.pan_y), 0.0f);
    });
    pop_scissor(saved_scissor);
    matrix_pop();

    matrix_translate(0.0f, 0.0f, 0.01f);
    exchange_audio_channels();
    matrix_mode(GL_MODELVIEW);
    matrix_pop();
  }

  output_taps();
  // The open panel lies over the preview; last, so that an error in its
  // drawing costs no output.
  draw_open_panel();
}
