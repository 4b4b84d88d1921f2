#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <wx/log.h>

#include "gl/framebuffer_object.h"
#include "gl/render_output.h"
#include "clips/clip.h"
#include "clips/clip_links.h"
#include "controls/colour_picker.h"
#include "core/float_compare.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "core/texture_units.h"
#include "effects/effect_base.h"
#include "effects/effect_manager.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"

namespace {

const char* const k_no_effect = "0-No-Effect";

const wxString& no_effect_name() {
  static const wxString name(k_no_effect);
  return name;
}

const wxString& finalizer_name() {
  static const wxString name("sys_visual_finalizer");
  return name;
}

// The chain's and the finaliser's effects as registered now: looked up by
// name only when the names or the registry changed since the last frame.
const zvr_clip::t_found_effects& found_effects(zvr_clip& c) {
  zvr_clip::t_found_effects& fx = c.found_effects;
  const uint64_t generation = g_effectmanager->generation();
  if (fx.registry_generation == generation && fx.names == c.effect_names) return fx;
  if (fx.registry_generation != generation) {
    fx.finalizer = g_effectmanager->find(finalizer_name());
    fx.no_effect = g_effectmanager->find(no_effect_name());
    fx.footage_name.clear();
    fx.footage = nullptr;
  }
  fx.registry_generation = generation;
  fx.names = c.effect_names;
  fx.chain.assign(fx.names.size(), nullptr);
  fx.empty_slot.assign(fx.names.size(), 0);
  for (std::size_t i = 0; i < fx.names.size(); ++i) {
    fx.chain[i] = g_effectmanager->find(fx.names[i]);
    fx.empty_slot[i] = fx.names[i] == no_effect_name();
  }
  return fx;
}

// The footage effect under name, kept from the last frame when the name is the same.
zvr_effectbase* found_footage(zvr_clip& c, const wxString& name) {
  zvr_clip::t_found_effects& fx = c.found_effects;
  if (fx.footage_name != name || fx.footage_name.empty()) {
    fx.footage_name = name;
    fx.footage = g_effectmanager->find(name);
  }
  return fx.footage;
}

zvr_clip& checked(const zvr_wptr<zvr_clip>& self) {
  zvr_clip* clip = self.get();
  if (!clip) throw std::runtime_error("Null pointer");
  return *clip;
}

bool is_streamed(const zvr_cached_media& medium) {
  const int32_t kind = medium.get_type();
  return kind == media_kind::movie || kind == media_kind::live_capture;
}

void log_negative_step(double dt, double elapsed, double stamp) {
  if (!wxLog::IsLevelEnabled(wxLOG_Debug, wxASCII_STR(wxLOG_COMPONENT))) return;
  const wxString text = wxString::Format("+++++++ ----------------------------- framediff below zero: %f %f %f",
                                         dt, elapsed, stamp);
  wxLogRecordInfo info("zvr_clip", 0, "advance", wxLOG_COMPONENT);
  wxLog::OnLog(wxLOG_Debug, text, info);
}

// A C library random number in [0, 1).
double random_fraction() { return static_cast<double>(std::rand()) / 2147483648.0; }

// Puts the scissor test back as it was, whichever way the update leaves.
class scissor_restore {
 public:
  scissor_restore() : saved_(scissor_current()) { scissor_set_enabled(false); }
  ~scissor_restore() { pop_scissor(saved_); }
  scissor_restore(const scissor_restore&) = delete;
  scissor_restore& operator=(const scissor_restore&) = delete;

 private:
  zvr_scissorstate saved_;
};

// The new position of one update: time step, play mode and the mode and
// speed controls.
double advance(zvr_clip& clip) {
  t_clip_playstate& state = clip.play_state;
  zvr_clip& c = checked(state.self);
  const zvr_cached_media& medium = *c.media;
  const double n = medium.frame_count;
  const double d = medium.frame_time.load();
  const double p0 = c.position;
  const float s = c.speed();
  const double q = std::floor(static_cast<double>(s) * 10000.0) * 0.0001;
  const double ki = c.keyin_slider.getValue();
  const double ko = c.keyout_slider.getValue();
  const double start = p0 > ko ? ko : std::max(p0, ki);
  const double f = 1.0 / n;
  const double e_out = std::max(0.0, ko - 0.001 * f);
  const float mode_times6 = c.mode_slider.getValue() * 6.0f;
  const int32_t m = static_cast<int32_t>(mode_times6 >= 0.0f ? mode_times6 + 0.5f : mode_times6 - 0.5f);

  if (state.last_mode == 6) {
    state.last_mode = m;
    state.remembered_speed_value = c.speed_slider.getValue();
  } else if (m != state.last_mode) {
    if (m == 0) {
      state.remembered_speed_value = c.speed_slider.getValue();
      c.speed_slider.setValue(0.5f);
    } else {
      c.speed_slider.setValue(state.remembered_speed_value);
    }
    state.last_mode = m;
  }

  const double t = frame_time.load() - c.time_base;
  if (!c.media_has_frame()) c.time_stamp = t;
  double dt = (std::max(t, 0.0) - c.time_stamp) * q;
  if (dt < 0.0 && is_streamed(medium)) {
    log_negative_step(dt, std::max(t, 0.0), c.time_stamp);
    dt = 0.0;
  }
  const double step = dt / d * f;

  const double range = ko - ki;
  const double travelled = start - ki + step;
  double o = range > 0.0 ? std::fmod(travelled + range, range) : 0.0;
  // Landing exactly on the end shows the key-out, not the key-in.
  if (fp_eq(o, 0.0) && start - ki > 0.0) o = range;
  const double looped = ki + o;
  const bool wrapped = (q > 0.0 && travelled - o > 0.1 * range) || (q < 0.0 && o - travelled > 0.1 * range);

  double p = looped;
  switch (m) {
    case 2: {
      p = c.speed_slider.getValue() == 0.5f ? start : looped;
      const float forward = c.speed_slider.getValue();
      if (forward > 0.5f && start + step >= e_out) {
        c.last_speed = static_cast<double>(forward * 10.0f - 5.0f);
        c.speed_slider.setValue(0.5f);
        p = e_out;
      }
      const float backward = c.speed_slider.getValue();
      if (backward < 0.5f && start + step <= ki) {
        c.last_speed = static_cast<double>(backward * 10.0f - 5.0f);
        c.speed_slider.setValue(0.5f);
        p = ki;
      }
      break;
    }
    case 3:
      if (start + step > ko || start + step < ki) {
        c.speed_slider.setValue(1.0f - c.speed_slider.getValue());
        p = start + step > ko ? ko : ki;
      }
      break;
    case 4:
      p = looped + (random_fraction() - 0.5) * 10.0 / n;
      break;
    case 5:
      p = ki + range * random_fraction();
      break;
    default:
      if (m > 5) p = 0.0;
      break;
  }

  const float snapped = static_cast<float>(static_cast<double>(m) / 6.0);
  if (c.mode_slider.getValue() != snapped) c.mode_slider.setValue(snapped);
  state.result_position = p;
  c.apply_speed();
  // The decoder threads take this flag with an exchange in get_time; only
  // ever raising it here (never lowering, never reading it back) means a
  // wrap is seen exactly once.
  if (wrapped) c.loop_jump_pending.store(true);
  return p;
}

// Writes the position into the controls and the time bookkeeping.
void commit(zvr_clip& c, double p) {
  c.update_times();
  const float ki = c.keyin_slider.getValue();
  const float ko = c.keyout_slider.getValue();
  c.keyin_slider.setValue(ki > ko ? ko : std::max(0.0f, ki));
  const float out = c.keyout_slider.getValue();
  c.keyout_slider.setValue(out > 1.0f ? 1.0f : std::max(c.keyin_slider.getValue(), out));
  c.position_indicator.setValue(static_cast<float>(p));
  c.position = p;
  if (!c.position_slider.is_expanded()) {
    // Parent id -33 while writing: the clip takes no position notification.
    const zvr_wptr<zvr_widget> self(&c);
    c.position_slider.set_parent(self, -33);
    c.position_slider.setValue(static_cast<float>(p));
    c.position_slider.set_parent(self, 5);
  }
  const double t = frame_time.load() - c.time_base;
  if (!c.media_has_frame()) c.time_stamp = t;
  c.time_stamp = std::max(0.0, t);
  c.currentFrame = static_cast<float>(static_cast<double>(c.media->frame_count) * p);
  c.publish_sync_values();
}

// One pass of the registry. An effect that cannot run passes its input
// through (the registry's copy); with no input to pass, the default (black)
// texture stands in rather than an invalid name. Either way the picture is
// not one to keep.
unsigned int pass(zvr_clip& c, zvr_cached_media* medium, double w, double h, unsigned int input,
                  zvr_effectbase* effect, const wxString& name, bool& all_drawn) {
  const int32_t result = g_effectmanager->renderWithFx(medium, w, h, input, effect, name, zvr_wptr<zvr_widget>(&c));
  if (!g_effectmanager->last_pass_ran()) all_drawn = false;
  if (result < 0 || static_cast<unsigned int>(result) == zvr_globalmediacache::default_texture)
    return zvr_globalmediacache::default_texture;
  return static_cast<unsigned int>(result);
}

// An effect whose picture follows from its input and parameters alone: no
// clock, counter, output feedback, accumulation or pack medium. Neighbour
// frames are allowed: every frame of a still is its one picture.
bool effect_is_steady(const zvr_effectbase& effect) {
  if (!effect.draw_buffers.empty()) return false;
  for (const t_effect_sampler& sampler : effect.samplers)
    if (sampler.media || sampler.name.StartsWith("zvr_tex_render_") || sampler.name.StartsWith("zvr_accum_buffer_"))
      return false;
  for (const t_effect_builtin& builtin : effect.builtins) {
    switch (builtin.kind) {
      case effect_builtin::millis:
      case effect_builtin::framenumber:
      case effect_builtin::output_luminance:
      case effect_builtin::framecounter_environment:
        return false;
      default:
        break;
    }
  }
  return true;
}

// The effect and the clip's values of its parameters into the key; false
// when the effect's picture may change by itself.
bool add_effect_to_key(zvr_clip& c, zvr_effectbase* effect, t_picture_key& key) {
  // Unknown: the pass draws the default texture, which is never kept anyway.
  if (!effect) return false;
  if (!effect_is_steady(*effect)) return false;
  key.add(static_cast<const void*>(effect));
  key.add(effect->program());
  const zvr_wptr<zvr_widget> owner(&c);
  for (std::size_t i = 0; i < effect->parameter_count(); ++i) {
    const zvr_wptr<zvr_widget> widget = effect->get_parameter_widget(owner, static_cast<int32_t>(i));
    const zvr_widget* w = widget.get();
    if (!w) {
      key.add(int32_t{-1});
      continue;
    }
    const int32_t type = w->get_type_id();
    key.add(type);
    if (type == 2) {
      key.add(w->getValue());
      key.add(w->value_low);
      key.add(w->value_high);
    } else if (type == 34) {
      if (const auto* picker = dynamic_cast<const zvr_colorpicker*>(w))
        for (int k = 0; k < 3; ++k) key.add(picker->colour[k]);
    }
  }
  return true;
}

// What this frame's picture of a plain clip showing a still is drawn from;
// empty for anything that may change between frames by itself (movies, live
// and generated media, time-driven effects, a preload clip's own sizes).
void still_picture_key(zvr_clip& c, t_picture_key& key) {
  key.clear();
  const zvr_cached_media* medium = c.media;
  if (!g_effectmanager || !medium || c.get_type_id() != 58 || medium->get_type() != media_kind::still_picture)
    return;
  int32_t rw = 0, rh = 0;
  zvr_get_render_size(rw, rh);
  key.add(static_cast<const void*>(medium));
  key.add(medium->instance_serial);
  key.add(medium->width);
  key.add(medium->height);
  key.add(medium->frame_count);
  key.add(rw);
  key.add(rh);
  const float s = c.speed();
  key.add(medium->supports_slow_motion() && s != 0.0f && std::fabs(s) < 1.0f);
  // The same medium object at the same slowness takes the same footage pass
  // as in the last drawing; the first drawing has none to compare with.
  if (c.footage_effect.empty()) {
    key.clear();
    return;
  }
  const zvr_clip::t_found_effects& fx = found_effects(c);
  bool steady = add_effect_to_key(c, found_footage(c, c.footage_effect), key);
  key.add(static_cast<uint64_t>(fx.names.size()));
  for (std::size_t i = 0; steady && i < fx.names.size(); ++i)
    if (!fx.empty_slot[i]) steady = add_effect_to_key(c, fx.chain[i], key);
  key.add(c.finalizer_enabled);
  if (steady && c.finalizer_enabled) steady = add_effect_to_key(c, fx.finalizer, key);
  if (!steady) key.clear();
}

// Every slider of the finaliser at its default, where the finaliser leaves
// the picture as it is (gains of 1, no blur).
bool finalizer_is_neutral(zvr_clip& c, zvr_effectbase* finalizer) {
  if (!finalizer || !g_effectmanager->load_effect(finalizer, finalizer_name())) return false;
  const zvr_wptr<zvr_widget> owner(&c);
  for (std::size_t i = 0; i < finalizer->parameter_count(); ++i) {
    const zvr_wptr<zvr_widget> widget = finalizer->get_parameter_widget(owner, static_cast<int32_t>(i));
    const zvr_widget* w = widget.get();
    if (!w || w->get_type_id() != 2) return false;
    if (w->getValue() != static_cast<float>(finalizer->parameters[i].values[2])) return false;
  }
  return true;
}

// This frame's picture taken as the medium's own texture where the clip's
// passes would only copy it: no effect in any slot, a neutral or disabled
// finaliser, no slow motion, a medium whose display pass is a plain copy
// at its own size. The track then samples the medium directly. False
// (nothing changed) when the passes must be drawn.
bool take_direct_picture(zvr_clip& c) {
  zvr_cached_media* const medium = c.media;
  std::array<float, 16> matrix{};
  if (!c.direct_picture_allowed || !g_effectmanager || !medium || c.get_type_id() != 58 ||
      !medium->direct_texture_matrix(matrix))
    return false;
  const double w = medium->width, h = medium->height;
  if (w < 1.0 || h < 1.0 || bounded_pass_size(w) != w || bounded_pass_size(h) != h) return false;
  const float s = c.speed();
  if (medium->supports_slow_motion() && s != 0.0f && std::fabs(s) < 1.0f) return false;
  const zvr_clip::t_found_effects& fx = found_effects(c);
  for (const char empty : fx.empty_slot)
    if (!empty) return false;
  if (c.finalizer_enabled && !finalizer_is_neutral(c, fx.finalizer)) return false;
  // Without its footage effect the pass would show black.
  const wxString footage = medium->get_display_shader();
  zvr_effectbase* const footage_effect = found_footage(c, footage);
  if (!footage_effect || !g_effectmanager->load_effect(footage_effect, footage)) return false;

  // The frame the footage pass would sample.
  uint32_t texture = static_cast<uint32_t>(sampled_frame(c.effect_frame_position(), medium->frame_count));
  medium->get_texture(texture, zvr_wptr<zvr_widget>(&c), 0);
  const bool drawn = texture != 0 && texture != zvr_globalmediacache::default_texture;
  const bool was_direct = c.direct_picture;
  c.footage_effect = footage;
  c.direct_picture = drawn;
  c.output_texture = drawn ? texture : zvr_globalmediacache::default_texture;
  if (drawn) c.output_texture_matrix = matrix;
  // A still's unchanged texture is an unchanged picture; anything else may
  // hold a new one, and whoever draws from the clip must know.
  t_picture_key key;
  if (drawn && medium->get_type() == media_kind::still_picture) {
    key.add(static_cast<const void*>(medium));
    key.add(medium->instance_serial);
    key.add(texture);
    key.add(w);
    key.add(h);
  }
  if (key.empty() || key != c.direct_key || !was_direct) c.kept_picture.forget();
  c.direct_key = key;
  return true;
}

// False when a pass fell back to the default texture.
bool render_passes(zvr_clip& c) {
  if (!g_effectmanager) {
    c.output_texture = zvr_globalmediacache::default_texture;
    return false;
  }
  bool all_drawn = true;
  c.footage_effect.clear();
  const float s = c.speed();
  const zvr_clip::t_found_effects& fx = found_effects(c);
  // A chain emptied by loading an empty batch counts as one empty slot.
  const wxString& first = fx.names.empty() ? no_effect_name() : fx.names[0];
  zvr_effectbase* const first_effect = fx.names.empty() ? fx.no_effect : fx.chain[0];
  bool needs_neighbours = false;
  if (g_effectmanager->load_effect(first_effect, first)) needs_neighbours = first_effect->frame_samplers.size() >= 2;

  double w = 0.0, h = 0.0;
  bool direct = false;
  zvr_cached_media* medium = c.media;
  if (!medium) {
    c.output_texture = zvr_globalmediacache::default_texture;
  } else {
    const bool slow = medium->supports_slow_motion() && s != 0.0f && std::fabs(s) < 1.0f && !needs_neighbours;
    direct = needs_neighbours && !is_streamed(*medium);
    w = medium->width;
    h = medium->height;
    // Direct: the first effect samples the medium itself and gets the
    // previous image as its input.
    if (!direct) {
      const wxString footage = slow ? medium->get_slow_motion_shader() : medium->get_display_shader();
      c.footage_effect = footage;
      c.output_texture = pass(c, medium, w, h, 0, found_footage(c, footage), footage, all_drawn);
    }
  }

  if (medium)
    for (std::size_t i = 0; i < fx.names.size(); ++i) {
      if (fx.empty_slot[i]) continue;
      c.output_texture = pass(c, direct && i == 0 ? medium : nullptr, w, h, c.output_texture, fx.chain[i],
                              fx.names[i], all_drawn);
    }

  if (c.finalizer_enabled)
    c.output_texture = pass(c, nullptr, w, h, c.output_texture, fx.finalizer, finalizer_name(), all_drawn);
  return all_drawn && medium;
}

}  // namespace

void zvr_clip::render_frame(bool plays) {
  const int32_t frame = frame_counter.load();
  if (last_render_frame == frame) return;
  last_render_frame = frame;

  gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
  const scissor_restore scissor;

  if (media) {
    // A frame time set back before this clip's start ("/zvr/sync", a master
    // followed to its earlier time) starts the clip's clock anew there: the
    // clip would otherwise stand until the time came back.
    if (frame_time.load() < static_cast<double>(time_base)) {
      time_base = static_cast<int32_t>(std::floor(frame_time.load()));
      time_stamp = 0.0;
    }
    double p = 0.0;
    if (position_slider.incoming_routes && !position_slider.incoming_routes->empty()) {
      p = position_slider.getValue();
    } else if (plays) {
      p = advance(*this);
      // A master's slaves take the position its clip starts from.
      const bool has_frame = media_has_frame();
      if (has_frame && !had_first_frame && clip_links().playback_moved) clip_links().playback_moved(*this);
      had_first_frame = has_frame;
      bool seek = false;
      p = followed_position(p, seek);
      if (seek) {
        commit(*this, p);
        seek_to_position();
        p = position;
      }
    } else {
      // Held where it is, whenever it was put there: a position set between
      // frames would otherwise count the time since the last frame as played.
      time_stamp = std::max(0.0, frame_time.load() - time_base);
      const double ki = keyin_slider.getValue(), ko = keyout_slider.getValue();
      p = position > ko ? ko : std::max(position, ki);
      play_state.result_position = p;
    }
    commit(*this, p);
  }

  if (take_direct_picture(*this)) return;
  direct_picture = false;
  direct_key.clear();
  output_texture_matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  // A still whose inputs are those of the kept picture shows that picture again.
  t_picture_key key;
  still_picture_key(*this, key);
  if (kept_picture.still_valid(key)) {
    output_texture = kept_picture.texture();
    kept_picture.count_reuse();
    return;
  }

  const t_viewport4f viewport = canvas_viewport();
  push_identity_matrices();

  if (render_passes(*this))
    kept_picture.keep(output_texture, key);
  else
    kept_picture.forget();

  FramebufferObject::reset_bind_stack();
  matrix_mode(GL_PROJECTION);
  matrix_pop();
  matrix_mode(GL_MODELVIEW);
  matrix_pop();
  const int x = static_cast<int>(viewport.x), y = static_cast<int>(viewport.y);
  const int w = static_cast<int>(viewport.width), h = static_cast<int>(viewport.height);
  glViewport(x, y, w, h);
  set_canvas_viewport(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

void zvr_clip::cue_before_key_out() {
  float p = keyout_slider.getValue();
  if (media) {
    float s = speed();
    if (std::fabs(static_cast<double>(s)) < k_double_tolerance) s = 1.0f;
    const float length = static_cast<float>(media->frame_count) * media->frame_time.load() / s;
    const float cue = std::min(length * 0.5f, 5000.0f);
    p = keyout_slider.getValue() - cue / length;
  }
  position_indicator.setValue(p);
  position = p;
  seek_to_position();
}
