/*
 * Sets up the GL state for one pass of a shader effect without drawing any geometry. Samplers come
 * first, each on its own texture unit, fed from their own media, the render output or its history,
 * an accumulation buffer kept per owner, a frame of the medium, or the input texture. Uniforms
 * driven by widgets follow, then the built-in ones, which must come after the samplers because a
 * footage size may be that of the last texture bound. A pass that cannot be set up goes through
 * refuse_pass and returns false.
 */
#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "gl/render_output.h"
#include "controls/colour_picker.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "effects/effect_base.h"
#include "effects/effect_owner.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "widgets/widget.h"

namespace {

bool is_clip_owner(const zvr_widget* owner) {
  const int32_t type = owner->get_type_id();
  return type == effect_owner_type::clip || type == effect_owner_type::preload_clip;
}

// An owner that is no zvr_effect_clip_owner counts as standing at frame 0.
float clip_frame_position(const zvr_widget* owner) {
  const auto* clip = dynamic_cast<const zvr_effect_clip_owner*>(owner);
  return clip ? clip->effect_frame_position() : 0.0f;
}

// The default texture lands on whichever unit is active: for a sampler without a location that is
// still the previous sampler's unit, as the check runs before glActiveTexture.
void refuse_pass() {
  glUseProgram(0);
  glBindTexture(GL_TEXTURE_2D, zvr_globalmediacache::default_texture);
}

void append_size(std::vector<int32_t>& sizes, uint32_t texture) {
  int32_t w = 0, h = 0;
  getTexSizeCached(texture, w, h);
  sizes.push_back(w);
  sizes.push_back(h);
}

// The output's mean luminance over the recent passes that asked for it.
float output_luminance_mean() {
  t_render_output* render = zvr_render_output();
  if (!render) return 0.0f;
  // Asks for a measurement; the colour read next is what output_luminance already holds, not the
  // result of this request.
  render->measure_luminance = true;
  const float* c = render->output_luminance;
  // Rec. 601 luma weights, which add up to 1: a colour of (0.5, 0.5, 0.5) gives 0.5.
  const double luma = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
  render->luminance_history.push_back(static_cast<float>(luma));
  int32_t keep = 5;
  {
    SingletonAccessor<zvr_config> cfg;
    keep = cfg->get_int("/performance/engine/", "output_luminance_averageing_queue", 5);
  }
  // A queue of no values has no mean: at least the newest one counts.
  if (keep < 1) keep = 1;
  if (render->luminance_history.size() > static_cast<std::size_t>(keep))
    render->luminance_history.pop_front();
  double sum = 0.0;
  for (float v : render->luminance_history) sum += v;
  return static_cast<float>(sum / static_cast<double>(render->luminance_history.size()));
}

// glClearBufferfv wants the position in the draw buffer list, not the attachment: an attachment
// listed second is cleared as index 1. One that is not listed is left as it is.
void clear_draw_buffer(const std::vector<uint32_t>& draw_buffers, GLenum attachment) {
  const auto it = std::find(draw_buffers.begin(), draw_buffers.end(), attachment);
  if (it == draw_buffers.end()) return;
  const GLfloat nothing[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glClearBufferfv(GL_COLOR, static_cast<GLint>(it - draw_buffers.begin()), nothing);
}

}  // namespace

bool zvr_effectbase::apply(zvr_cached_media* medium, uint32_t input_texture,
                           const zvr_wptr<zvr_widget>& owner_ptr, double width, double height) {
  // Emptied before the checks, so a pass refused at once does not keep the sizes of an earlier
  // one.
  bound_sizes.clear();
  zvr_widget* owner = owner_ptr.get();
  if ((!medium && input_texture == 0) || !owner) {
    refuse_pass();
    return false;
  }
  if (!draw_buffers.empty())
    glDrawBuffers(static_cast<GLsizei>(draw_buffers.size()),
                  reinterpret_cast<const GLenum*>(draw_buffers.data()));
  // glUniform calls act on the program in use, so this has to precede all of them.
  glUseProgram(program());
  locate_uniforms();

  uint32_t last_bound = 0;
  GLint unit = 0;
  for (t_effect_sampler& sampler : samplers) {
    // unit is both the texture unit and the index into sampler_locations_, which therefore has to
    // follow the order of samplers.
    const int location = sampler_locations_[static_cast<std::size_t>(unit)];
    if (location == -1) {
      refuse_pass();
      return false;
    }
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glEnable(GL_TEXTURE_2D);
    glUniform1i(location, unit);

    if (sampler.media) {
      uint32_t texture = 0;
      sampler.media->get_texture(texture, owner_ptr, 0);
      glBindTexture(GL_TEXTURE_2D, texture);
      bound_sizes.push_back(static_cast<int32_t>(sampler.media->width));
      bound_sizes.push_back(static_cast<int32_t>(sampler.media->height));
      last_bound = texture;
    } else if (sampler.name.StartsWith("zvr_tex_render_")) {
      t_render_output* render = zvr_render_output();
      uint32_t texture = zvr_globalmediacache::default_texture;
      if (render) {
        texture = render->output_texture;
        if (sampler.value < 0) {
          // A sampler value of -3 needs 4 frames kept: the newest and three before it. The 64-bit
          // step keeps the subtraction from overflowing for the lowest int32_t.
          const uint32_t depth = static_cast<uint32_t>(1 - static_cast<int64_t>(sampler.value));
          // The length is only ever raised here, so an effect that looks back less does not
          // shorten the history for another.
          if (render->frame_history_length < depth) render->frame_history_length = depth;
          const int64_t count = static_cast<int64_t>(render->frame_history.size());
          if (count > 0) {
            // With 5 frames stored, -1 gives index 3, the one before the last; -10 gives -6, which
            // is clamped to 0. With no frames stored the current output texture stays chosen.
            int64_t index = count - 1 + sampler.value;
            if (index < 0) index = 0;
            if (index > count - 1) index = count - 1;
            texture = render->frame_history[static_cast<std::size_t>(index)];
          }
        }
      }
      glBindTexture(GL_TEXTURE_2D, texture);
      append_size(bound_sizes, texture);
      last_bound = texture;
    } else if (sampler.name.StartsWith("zvr_accum_buffer_")) {
      // Buffer n is written through colour output n + 1, which must exist.
      if (sampler.value < 0 || sampler.value > max_draw_buffers() - 2) {
        refuse_pass();
        return false;
      }
      // Keyed by owner, so two widgets using this effect do not mix their accumulated images. The
      // texture stays in the map after the pass, which is how its content carries over to the
      // next.
      std::vector<uint32_t>& buffers = sampler.owner_buffers[owner];
      if (buffers.empty()) buffers.assign(static_cast<std::size_t>(max_draw_buffers()), 0);
      uint32_t& texture = buffers[static_cast<std::size_t>(sampler.value)];
      const bool fresh = texture == 0;
      // Width and height count only when the buffer is created; a later pass of another size takes
      // the existing texture as it is.
      if (fresh)
        texture = zvr_globalmediacache::get_pooled_texture(static_cast<uint32_t>(bounded_pass_size(width)),
                                                           static_cast<uint32_t>(bounded_pass_size(height)),
                                                           pooled_texture::tag_held,
                                                           pooled_texture::kind_uncompressed, GL_BGRA);
      glBindTexture(GL_TEXTURE_2D, texture);
      append_size(bound_sizes, texture);
      const GLenum attachment = GL_COLOR_ATTACHMENT1_EXT + static_cast<GLenum>(sampler.value);
      // Must come before the clear, which writes to whatever is attached at that moment.
      glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_2D, texture, 0);
      // A pooled texture holds whatever its last user drew: a new buffer starts empty.
      if (fresh) clear_draw_buffer(draw_buffers, attachment);
      last_bound = texture;
    } else if (medium) {
      if (is_clip_owner(owner)) {
        // texture carries the frame number in and the texture name out. A sampler value of 2 with
        // the clip at 10.0 asks sampled_frame for 12.0.
        uint32_t texture = static_cast<uint32_t>(sampled_frame(
            static_cast<double>(sampler.value) + clip_frame_position(owner), medium->frame_count));
        medium->get_texture(texture, owner_ptr, sampler.value);
        // Neither 0 nor the default texture is a real frame, so the effect is not run on it.
        if (texture == 0 || texture == zvr_globalmediacache::default_texture) {
          refuse_pass();
          return false;
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        bound_sizes.push_back(static_cast<int32_t>(medium->width));
        bound_sizes.push_back(static_cast<int32_t>(medium->height));
        last_bound = texture;
      }
    } else {
      // Never 0 here: without a medium, the check at the top has already refused an input texture
      // of 0.
      glBindTexture(GL_TEXTURE_2D, input_texture);
      append_size(bound_sizes, input_texture);
      last_bound = input_texture;
    }
    ++unit;
  }

  // Null only when the loop below has no rounds, so it is never dereferenced.
  const std::vector<zvr_wptr<zvr_widget>>* widgets = parameters.empty() ? nullptr : &widgets_of(owner_ptr);
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const zvr_effect_parameter& parameter = parameters[i];
    const int location = parameter_locations_[i];
    // Unlike a sampler, this does not refuse the pass: GL ignores glUniform calls with location
    // -1.
    if (location == -1)
      log_info_text(wxString::Format("shader corrupt: (param not found in compiled shader) %s, %s",
                                     name, parameter.uniform));
    // The list may be shorter than the parameters, and a weak pointer may have been emptied;
    // either way the uniform keeps the value the program last had.
    const zvr_widget* w = i < widgets->size() ? (*widgets)[i].get() : nullptr;
    if (!w) continue;
    if (w->get_type_id() == 2) {
      // Scales the reading into the widget's range: low 10, high 20 and a reading of 0.25 give
      // 12.5.
      const float span = static_cast<float>(w->value_high - w->value_low);
      const double v = w->value_low + static_cast<double>(span * w->getValue());
      glUniform1f(location, static_cast<float>(v));
    } else if (w->get_type_id() == 34) {
      const auto* picker = dynamic_cast<const zvr_colorpicker*>(w);
      if (!picker) continue;
      glUniform4f(location, picker->colour[0], picker->colour[1], picker->colour[2], 1.0f);
    }
  }

  int render_width = 1, render_height = 1;
  if (!builtins.empty()) zvr_get_render_size(render_width, render_height);
  for (std::size_t b = 0; b < builtins.size(); ++b) {
    const t_effect_builtin& builtin = builtins[b];
    const int location = builtin_locations_[b];
    if (location == -1)
      log_info_text("shader corrupt: (uniform not found in compiled shader / possibly unused)" + name +
                    builtin.name);
    float value = 0.0f;
    switch (builtin.kind) {
      case effect_builtin::millis:
        value = static_cast<float>(frame_time_ms.load());
        break;
      case effect_builtin::max_u:
      case effect_builtin::max_v:
      case effect_builtin::reciprocal_u:
      case effect_builtin::reciprocal_v:
        value = 1.0f;
        break;
      case effect_builtin::framenumber:
        value = medium && is_clip_owner(owner) ? clip_frame_position(owner) : 0.0f;
        break;
      case effect_builtin::footage_size_x:
      case effect_builtin::footage_size_y: {
        int32_t w = 0, h = 0;
        if (medium) {
          w = static_cast<int32_t>(medium->width);
          h = static_cast<int32_t>(medium->height);
        } else {
          // Without a medium, the footage is the texture bound by the last sampler that bound one.
          getTexSizeCached(last_bound, w, h);
        }
        value = static_cast<float>(builtin.kind == effect_builtin::footage_size_x ? w : h);
        break;
      }
      case effect_builtin::footage_frame_length:
        value = medium ? static_cast<float>(medium->frame_count) : 0.0f;
        break;
      case effect_builtin::viewport_size_x:
        value = static_cast<float>(render_width);
        break;
      case effect_builtin::viewport_size_y:
        value = static_cast<float>(render_height);
        break;
      case effect_builtin::output_luminance:
        // Each call adds a value to the luminance history, so the history grows only through
        // effects that have this uniform.
        value = output_luminance_mean();
        break;
      case effect_builtin::framecounter_environment:
        value = static_cast<float>(frame_counter.load());
        break;
      // A kind not handled above sends 0.
      default:
        break;
    }
    glUniform1f(location, value);
  }
  return true;
}
