#include <GL/glew.h>

#include <array>

#include "app/dome_shader_source.h"
#include "gl/render_output.h"
#include "app/keystone_pass.h"
#include "app/render.h"
#include "core/config.h"
#include "core/gl_pass_scopes.h"
#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/singleton.h"
#include "core/texture_units.h"
#include "core/textured_quad.h"
#include "media/globalmediacache.h"

namespace {

constexpr float z_step = 0.01f;

// The samplers of the dome program in unit order; the first is the element picture.
constexpr std::array<const char*, 4> dome_sampler_names{
    {"fbo_content", "zvr_tex_warpmap_png_zvr", "zvr_tex_blendmap_png_zvr", "zvr_tex_blackadjustmap_png_zvr"}};

void allocate_rect_texture(uint32_t texture, int32_t w, int32_t h) {
  glBindTexture(GL_TEXTURE_RECTANGLE, texture);
  glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
}

// Sizes the multisampled framebuffer and its two renderbuffers for w x h.
void rebuild_multisampled(t_keystone_outputs& k, int32_t w, int32_t h) {
  if (k.multisample_color_buffer != 0) glDeleteRenderbuffers(1, &k.multisample_color_buffer);
  if (k.multisample_depth_buffer != 0) glDeleteRenderbuffers(1, &k.multisample_depth_buffer);
  k.multisample_color_buffer = k.multisample_depth_buffer = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (k.multisample_fbo != 0) glDeleteFramebuffers(1, &k.multisample_fbo);
  glGenFramebuffers(1, &k.multisample_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, k.multisample_fbo);

  glGenRenderbuffers(1, &k.multisample_color_buffer);
  glBindRenderbuffer(GL_RENDERBUFFER, k.multisample_color_buffer);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, k.multisample_count, GL_RGBA8, w, h);
  glGenRenderbuffers(1, &k.multisample_depth_buffer);
  glBindRenderbuffer(GL_RENDERBUFFER, k.multisample_depth_buffer);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, k.multisample_count, GL_DEPTH_COMPONENT, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, k.multisample_color_buffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, k.multisample_depth_buffer);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    // Without a usable target the elements go straight into the rectangle
    // texture until the next size change tries again.
    log_error("K001: Multisampled keystone framebuffer incomplete, drawing without multisampling");
    glDeleteRenderbuffers(1, &k.multisample_color_buffer);
    glDeleteRenderbuffers(1, &k.multisample_depth_buffer);
    glDeleteFramebuffers(1, &k.multisample_fbo);
    k.multisample_color_buffer = k.multisample_depth_buffer = k.multisample_fbo = 0;
  }
  // The window framebuffer again, as the bind stack believes.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// One element covering the whole output, showing the bound 2D texture.
void draw_unmapped_element(float& z_accumulator) {
  draw_textured_rect({0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, 0, false, white_color, white_color);
  // draw_textured_rect leaves 2D texturing off; the pass keeps it on.
  gl_set_enabled(GL_TEXTURE_2D, true);
  matrix_translate(0.0f, 0.0f, z_step);
  z_accumulator += z_step;
}

void render_elements(t_keystone_outputs& k, uint32_t output_texture, float& z_accumulator) {
  if (k.render_elements) {
    k.render_elements(z_accumulator);
    return;
  }
  glBindTexture(GL_TEXTURE_2D, output_texture);
  draw_unmapped_element(z_accumulator);
}

uint32_t pass_mask(t_keystone_outputs& k) {
  if (k.pass_mask_texture == 0) {
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &k.pass_mask_texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, k.pass_mask_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  }
  return k.pass_mask_texture;
}

void attach_target(t_keystone_outputs& k, uint32_t target, uint32_t texture) {
  k.output_fbo.bind();
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  k.output_fbo.attach_texture(GL_COLOR_ATTACHMENT0, target, texture, 0, 0);
}

void draw_elements(t_keystone_outputs& k, uint32_t output_texture, int32_t w, int32_t h, float& z) {
  attach_target(k, GL_TEXTURE_RECTANGLE, k.output_rect_texture);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (k.multisample_count < 1 || k.multisample_fbo == 0) {
    render_elements(k, output_texture, z);
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, k.multisample_fbo);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const bool multisample_was = gl_set_enabled(GL_MULTISAMPLE, true);
  const bool coverage_was = gl_set_enabled(GL_SAMPLE_ALPHA_TO_COVERAGE, true);
  render_elements(k, output_texture, z);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, k.multisample_fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, k.output_fbo.name());
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Back to what the bind stack holds, for reading as well as drawing.
  glBindFramebuffer(GL_FRAMEBUFFER, k.output_fbo.name());
  gl_set_enabled(GL_SAMPLE_ALPHA_TO_COVERAGE, coverage_was);
  gl_set_enabled(GL_MULTISAMPLE, multisample_was);
}

// The warp into the dome target; false when it cannot run (a map missing),
// and the element picture goes on unwarped.
bool dome_warp(t_keystone_outputs& k, int32_t w, int32_t h) {
  if (!k.dome_maps_loaded) {
    k.dome_maps_loaded = true;
    k.warp_map = load_domeprojection_texture("warpmap.png");
    k.blend_map = load_domeprojection_texture("blendmap.png");
    k.black_level_map = load_domeprojection_texture("blackadjustmap.png");
    // An empty map would turn the whole output black: leave the picture unwarped.
    if (k.warp_map == 0 || k.blend_map == 0 || k.black_level_map == 0)
      log_error("K002: Dome projection maps missing in the resources' domeprojection folder, dome warp off");
  }
  if (k.warp_map == 0 || k.blend_map == 0 || k.black_level_map == 0) return false;

  if (k.dome_target_texture == 0) glGenTextures(1, &k.dome_target_texture);
  // The target follows the render size, as the element picture does.
  if (k.dome_target_width != w || k.dome_target_height != h) {
    allocate_rect_texture(k.dome_target_texture, w, h);
    k.dome_target_width = w;
    k.dome_target_height = h;
  }
  attach_target(k, GL_TEXTURE_RECTANGLE, k.dome_target_texture);

  if (!k.dome_program.valid()) k.dome_program.compileProgram("domepro", "", dome_fragment_source);
  const std::array<uint32_t, 4> textures{{k.output_rect_texture, k.warp_map, k.blend_map, k.black_level_map}};

  glUseProgram(k.dome_program.program());
  if (k.dome_program.valid()) {
    glUniform2f(k.dome_program.get_uniform_location("rendersize"), static_cast<float>(w), static_cast<float>(h));
  }
  for (int unit = 0; unit < 4; ++unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    gl_set_enabled(GL_TEXTURE_RECTANGLE, true);
    glBindTexture(GL_TEXTURE_RECTANGLE, textures[static_cast<std::size_t>(unit)]);
  }
  if (k.dome_program.valid()) {
    for (int unit = 0; unit < 4; ++unit)
      glUniform1i(k.dome_program.get_uniform_location(dome_sampler_names[static_cast<std::size_t>(unit)]), unit);
  }
  gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
  draw_multitexture_quad(4, static_cast<float>(w), static_cast<float>(h), 0.0f, 1.0f);
  for (int unit = 3; unit >= 0; --unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    gl_set_enabled(GL_TEXTURE_RECTANGLE, false);
  }
  glUseProgram(0);
  return true;
}

void bitmask(t_keystone_outputs& k, uint32_t source, uint32_t keystone_texture, float& z) {
  attach_target(k, GL_TEXTURE_2D, keystone_texture);
  glClear(GL_COLOR_BUFFER_BIT);
  int32_t w = 1, h = 1;
  zvr_get_render_size(w, h);
  glViewport(0, 0, w, h);
  matrix_translate(0.0f, 0.0f, z_step);
  z += z_step;

  // The pass replaces what the target holds: blended over the cleared target,
  // the partly covered edge pixels of a multisampled picture would have their
  // colour scaled by their coverage a second time and go dark.
  const bool blend_was = gl_set_enabled(GL_BLEND, false);
  if (!k.bitmask_program.valid()) k.bitmask_program.compileProgram("bitmask_shader", "", bitmask_fragment_source);
  const uint32_t mask = k.mask_texture ? k.mask_texture() : pass_mask(k);
  glUseProgram(k.bitmask_program.program());
  glActiveTexture(GL_TEXTURE0);
  gl_set_enabled(GL_TEXTURE_RECTANGLE, true);
  glBindTexture(GL_TEXTURE_RECTANGLE, source);
  glActiveTexture(GL_TEXTURE1);
  gl_set_enabled(GL_TEXTURE_RECTANGLE, true);
  glBindTexture(GL_TEXTURE_RECTANGLE, mask);
  if (k.bitmask_program.valid()) {
    glUniform1i(k.bitmask_program.get_uniform_location("TSAMP0"), 0);
    glUniform1i(k.bitmask_program.get_uniform_location("TSAMP1"), 1);
  }
  glActiveTexture(GL_TEXTURE0);

  if (k.draw_mask_element) {
    k.draw_mask_element();
  } else {
    // The unit square with the 1 x 1 mask's coordinates: everything through.
    draw_multitexture_quad(1, 1.0f, 1.0f, 0.0f, 1.0f);
  }

  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  gl_set_enabled(GL_TEXTURE_RECTANGLE, false);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  gl_set_enabled(GL_TEXTURE_RECTANGLE, false);
  glUseProgram(0);
  gl_set_enabled(GL_BLEND, blend_was);

  if (k.bitmap_page_active && k.draw_tool_overlay) k.draw_tool_overlay();
}

// The end of the compositing step's off-screen drawing, which the pass owns:
// no framebuffer bound, its two matrices popped, its viewport back.
void end_offscreen_drawing(const t_keystone_outputs& k) {
  FramebufferObject::reset_bind_stack();
  matrix_mode(GL_PROJECTION);
  matrix_pop();
  matrix_mode(GL_MODELVIEW);
  matrix_pop();
  glViewport(k.saved_viewport[0], k.saved_viewport[1], k.saved_viewport[2], k.saved_viewport[3]);
}

// Without elements, mask, overlay or dome warp every stage would copy the
// picture unchanged: two full-size passes saved each frame. The same when
// the editor says its stages change nothing (its one-beamer start).
bool passes_through(const t_keystone_outputs& k) {
  const bool hooked =
      k.render_elements || k.mask_texture || k.draw_mask_element || (k.bitmap_page_active && k.draw_tool_overlay);
  if (hooked && !(k.skip_unchanged_stages && k.stages_unchanged && k.stages_unchanged())) return false;
  SingletonAccessor<zvr_config> cfg;
  return !cfg->get_bool("/windows/domeprojection/", "open_on_start", false);
}

}  // namespace

uint32_t keystone_map_output(t_keystone_outputs& k, uint32_t output_texture) {
  if (passes_through(k)) {
    end_offscreen_drawing(k);
    return output_texture;
  }
  // The elements bind their own pictures: unit 0 gets back what the frame had.
  const gl_unit0_texture_kept texture_kept;
  int32_t w = 1, h = 1;

  // 1. Set-up: the unit square fills the viewport, the projection stays identity.
  push_identity_matrices();
  zvr_get_render_size(w, h);
  const uint32_t keystone_texture = zvr_globalmediacache::get_pooled_texture(
      static_cast<uint32_t>(w), static_cast<uint32_t>(h), pooled_texture::tag_one_frame,
      pooled_texture::kind_uncompressed, GL_BGRA);
  matrix_ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
  zvr_get_render_size(w, h);
  glViewport(0, 0, w, h);
  gl_set_enabled(GL_TEXTURE_2D, true);
  glBindTexture(GL_TEXTURE_2D, output_texture);
  matrix_translate(0.0f, 0.0f, z_step);
  float z = z_step;

  // 2. Buffers follow the render size.
  zvr_get_render_size(w, h);
  if (k.output_rect_texture == 0) glGenTextures(1, &k.output_rect_texture);
  if (w != k.sized_width || h != k.sized_height) {
    allocate_rect_texture(k.output_rect_texture, w, h);
    k.sized_width = w;
    k.sized_height = h;
    if (k.multisample_count > 0) rebuild_multisampled(k, w, h);
  }

  // 3. Elements.
  draw_elements(k, output_texture, w, h, z);

  // 4. Dome warp.
  uint32_t source = k.output_rect_texture;
  bool dome_on = false;
  {
    SingletonAccessor<zvr_config> cfg;
    dome_on = cfg->get_bool("/windows/domeprojection/", "open_on_start", false);
  }
  if (dome_on) {
    zvr_get_render_size(w, h);
    if (dome_warp(k, w, h)) source = k.dome_target_texture;
  }

  // 5. Bitmask into keystone_texture.
  bitmask(k, source, keystone_texture, z);

  // 6. Clean-up, and the end of the compositing step's off-screen drawing.
  matrix_translate(0.0f, 0.0f, -z);
  gl_set_enabled(GL_TEXTURE_2D, false);
  pop_identity_matrices();
  end_offscreen_drawing(k);
  return keystone_texture;
}

void zvr_render::keystone_pass() {
  if (keystone_elements.empty()) {
    keystone.render_elements = nullptr;
  } else if (!keystone.render_elements) {
    keystone.render_elements = [this](float& z_accumulator) { keystone_elements.render_elements(z_accumulator); };
  }
  keystone_texture = keystone_map_output(keystone, output.output_texture);
  if (keystone_texture != output.output_texture) {
    t_picture_key frame_key;
    frame_key.add(kept_keystone_output.serial());
    kept_keystone_output.keep(keystone_texture, frame_key);
  } else {
    kept_keystone_output.forget();
  }
  output.keystone_output = kept_keystone_output.texture();
}
