/*
 * Creates the tracks, keeps track of which one is active, draws them, and fills the function
 * tables through which tracks, layers and clips reach the manager. A table entry looks up the
 * static instance at the moment it is called and forwards to a member function, or falls back when
 * there is none. Selection by controller value, by index or by track ends in make_track_active,
 * and the active_track index set there decides which track the layer functions act on.
 * Construction order matters: mode tables first, then instance and the function tables, then the
 * tracks. The destructor clears instance before it deletes the tracks.
 */
#include "show/track_manager.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "clips/clip.h"
#include "clips/clip_links.h"
#include "core/config.h"
#include "core/float_compare.h"
#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/singleton.h"
#include "show/layer.h"
#include "show/layer_links.h"
#include "show/track.h"
#include "show/track_links.h"

zvr_trackmanager* zvr_trackmanager::instance = nullptr;

namespace {

[[noreturn]] void null_pointer() { throw std::runtime_error("Null pointer"); }

// Text that is not valid UTF-8 becomes an empty string but is still added, so an entry keeps the
// index it has in the source table.
wxArrayString to_array(const std::vector<std::string>& texts) {
  wxArrayString out;
  for (const std::string& t : texts) out.Add(wxString::FromUTF8(t.c_str()));
  return out;
}

// The manager's entries of the tables the tracks and layers reach it through.
// Each goes through `instance`, so a table outliving the manager answers as
// if it were empty.
void install_track_and_layer_entries() {
  t_track_links& t = track_links();
  t.is_active_track = [](const zvr_track& track) {
    zvr_trackmanager* m = zvr_trackmanager::instance;
    // The cast only serves to build the weak pointer; is_active_track compares addresses and does
    // not change the track.
    return m && m->is_active_track(zvr_wptr<zvr_track>(const_cast<zvr_track*>(&track)));
  };
  t.set_active_track = [](zvr_track& track) {
    if (zvr_trackmanager* m = zvr_trackmanager::instance) m->make_track_active(zvr_wptr<zvr_track>(&track));
  };
  t.set_crossfade = [](zvr_track& track, bool on) {
    if (zvr_trackmanager* m = zvr_trackmanager::instance) m->set_crossfade(zvr_wptr<zvr_track>(&track), on);
  };
  t.crossfade_pair = []() -> std::vector<zvr_track*> {
    zvr_trackmanager* m = zvr_trackmanager::instance;
    return m ? m->crossfade_tracks.members() : std::vector<zvr_track*>{};
  };
  t.layer_modes = []() -> const t_layer_mode_table& {
    // The entry returns a reference, so the fallback table has to be static to outlive the call.
    // With a manager the reference points into its own table and is valid only as long as the
    // manager lives.
    static const t_layer_mode_table builtin = builtin_layer_mode_table();
    zvr_trackmanager* m = zvr_trackmanager::instance;
    return m ? m->layer_modes() : builtin;
  };
  t.wipe_modes = []() -> const t_wipe_mode_table& {
    static const t_wipe_mode_table builtin = builtin_wipe_mode_table();
    zvr_trackmanager* m = zvr_trackmanager::instance;
    return m ? m->wipe_modes() : builtin;
  };
  t.place_clip = [](zvr_clip& clip, int32_t track, int32_t slot) -> zvr_wptr<zvr_layer> {
    zvr_trackmanager* m = zvr_trackmanager::instance;
    return m ? m->place_clip(zvr_wptr<zvr_clip>(&clip), track, slot) : zvr_wptr<zvr_layer>();
  };

  t_layer_links& l = layer_links();
  l.remove_layer = [](const zvr_wptr<zvr_layer>& layer) {
    zvr_trackmanager* m = zvr_trackmanager::instance;
    if (m) {
      // With a manager the request goes to the active track, whichever track the layer belongs to;
      // only without one is the layer's own track asked.
      m->remove_layer(layer);
    } else if (layer && layer->track) {
      layer->track->remove_layer(layer);
    }
  };
  l.clear_active_track = [] {
    if (zvr_trackmanager* m = zvr_trackmanager::instance) m->clear_active_track();
  };
}

}  // namespace

void install_track_manager_links() {
  // The constructor installs these entries as well. Doing it twice is harmless, because the same
  // captureless functions are assigned and they find the manager only when called.
  install_track_and_layer_entries();
  clip_links().place_clip = [](zvr_clip& clip, int32_t track, int32_t slot) -> zvr_wptr<zvr_layer> {
    zvr_trackmanager* m = zvr_trackmanager::instance;
    return m ? m->place_clip(zvr_wptr<zvr_clip>(&clip), track, slot) : zvr_wptr<zvr_layer>();
  };
  clip_links().on_active_layer = [](const zvr_clip& clip) {
    const zvr_trackmanager* m = zvr_trackmanager::instance;
    const zvr_wptr<zvr_layer> layer = m ? m->getActiveTrackActiveLayer() : zvr_wptr<zvr_layer>();
    // Compares identity: a second clip object with equal content does not count. No manager or no
    // active layer gives false.
    return layer && layer->clip.get() == &clip;
  };
  clip_links().effects_changed = [](const zvr_clip& clip) {
    // A clip can be shown by several layers on different tracks, so the track of each one is
    // marked. Entries whose layer is gone, and layers without a track, are passed over.
    for (const zvr_wptr<zvr_layer>& layer : clip.layers)
      if (layer)
        if (zvr_track* t = layer->track.get()) t->mark_stale();
  };
  // Only the snapshot goes out anew: the track's drawing is as it was.
  clip_links().playback_moved = [](const zvr_clip&) { track_raise_osc_state(); };
  install_layer_links();
}

zvr_trackmanager::zvr_trackmanager() {
  SingletonAccessor<zvr_config> cfg;
  track_count = cfg->get_int("/windows/misc/", "track_count", 2);
  if (track_count < 1) {
    // No track would leave nothing to show and no active track to ask.
    log_info_text(wxString::Format("track_count %d is below 1, using 1 track", track_count));
    track_count = 1;
  }

  // A missing or empty file gives the built-in mode (logged by the reader),
  // so the generated programs always have a formula and a wipe to call.
  wipe_mode_table_ = read_wipe_mode_resource();
  layer_mode_table_ = read_layer_mode_resource();
  wipe_mode_names = to_array(wipe_mode_table_.names);
  wipe_mode_code = wxString::FromUTF8(wipe_mode_table_.code.c_str());
  layer_mode_formulas = to_array(layer_mode_table_.formulas);
  layer_mode_names = to_array(layer_mode_table_.names);

  // Before the tracks: each copies the wipe names through it.
  instance = this;
  // From here on the entries lead to this object although its constructor is still running, so
  // whatever a track asks for while being built, such as the mode tables, must already be filled
  // in above.
  install_track_and_layer_entries();

  tracks.reserve(static_cast<std::size_t>(track_count));
  for (int32_t i = 0; i < track_count; ++i) {
    auto* track = new zvr_track();
    tracks.emplace_back(track);
    track->set_name(wxString::Format("/zvr/track/%d", static_cast<int>(i + 1)));
  }
  active_track = 0;

  if (cfg->get_bool("/io/", "translate_active_to_fixture_mode", false)) {
    for (const zvr_wptr<zvr_track>& t : tracks) {
      if (!t) null_pointer();
      t->setValue(1.0f);
    }
    // In this mode the tracks all start at 1.0 and the crossfade pair stays empty, so the start-up
    // steps below are left out.
    return;
  }
  if (tracks.size() >= 2 && cfg->get_bool("/windows/misc/", "crossfadeonstart", true)) {
    set_crossfade(tracks[1], true);
    set_crossfade(tracks[0], true);
  }
  // active_track is still 0 here, so the leftmost track is the one that starts at full value.
  active_or_throw().setValue(1.0f);
}

zvr_trackmanager::~zvr_trackmanager() {
  // Tracks and layers going away ask the manager nothing more.
  if (instance == this) instance = nullptr;
  // The vector holds weak pointers, which do not delete their target, hence the explicit delete.
  // An entry already gone is skipped. The crossfade pair keeps plain pointers, so it must forget
  // the track before the delete or it would be left dangling.
  for (const zvr_wptr<zvr_track>& t : tracks) {
    if (!t) continue;
    zvr_track* track = t.get();
    crossfade_tracks.forget(track);
    delete track;
  }
}

// The index is tested for being negative before the cast to size_t, which would turn -1 into a
// huge number. The result is also null when the index is valid but the track object is gone.
zvr_track* zvr_trackmanager::active() const {
  if (active_track < 0 || static_cast<std::size_t>(active_track) >= tracks.size()) return nullptr;
  return tracks[static_cast<std::size_t>(active_track)].get();
}

zvr_track& zvr_trackmanager::active_or_throw() const {
  zvr_track* t = active();
  if (!t) null_pointer();
  return *t;
}

zvr_wptr<zvr_layer> zvr_trackmanager::getActiveTrackActiveLayer() const {
  const zvr_track& t = active_or_throw();
  const int32_t a = t.active_layer;
  // A negative or too large active_layer means no layer is selected and gives a null pointer, not
  // an exception; only a missing active track throws.
  if (a < 0 || static_cast<std::size_t>(a) >= t.layers.size()) return {};
  return t.layers[static_cast<std::size_t>(a)];
}

zvr_wptr<zvr_layer> zvr_trackmanager::get_active_track_layer(uint32_t slot) const {
  const zvr_track& t = active_or_throw();
  if (slot >= t.layers.size()) return {};
  return t.layers[slot];
}

int32_t zvr_trackmanager::get_active_layer_index() const { return active_or_throw().active_layer; }

void zvr_trackmanager::set_active_layer_index(int32_t slot) { active_or_throw().set_active_layer(slot); }

bool zvr_trackmanager::is_active_track(const zvr_wptr<zvr_track>& track) const {
  // With no valid active index the active track counts as null, so a null argument matches and a
  // real track does not.
  if (active_track < 0 || static_cast<std::size_t>(active_track) >= tracks.size()) return !track;
  return tracks[static_cast<std::size_t>(active_track)].get() == track.get();
}

void zvr_trackmanager::set_active_track(int32_t index) {
  if (index >= 0 && static_cast<std::size_t>(index) < tracks.size()) {
    make_track_active(tracks[static_cast<std::size_t>(index)]);
  } else {
    log_info_text(wxString::Format("Selected track index out of bounds: %d", static_cast<int>(index)));
  }
}

// A null track, or one not in the vector, leaves the current choice unchanged.
void zvr_trackmanager::make_track_active(const zvr_wptr<zvr_track>& track) {
  if (!track) return;
  for (std::size_t i = 0; i < tracks.size(); ++i)
    if (tracks[i].get() == track.get()) active_track = static_cast<int32_t>(i);
}

void zvr_trackmanager::set_crossfade(const zvr_wptr<zvr_track>& track, bool on) {
  crossfade_tracks.set(track.get(), on);
}

void zvr_trackmanager::clear_active_track() { active_or_throw().remove_all_layers(); }

void zvr_trackmanager::remove_layer(const zvr_wptr<zvr_layer>& layer) { active_or_throw().remove_layer(layer); }

void zvr_trackmanager::setValue(float v) {
  int32_t index = 0;
  if (v < 1.0f) {
    SingletonAccessor<zvr_config> cfg;
    const int divisor = cfg->get_int("/io", "io_media_divisor", 0);
    // With divisor 0, v = 0.0078125 (2/256) gives index 2; with divisor 1, v = 0.0234375 (3/128)
    // gives 3. With other divisors the factor is 1, so values from 0 up to 1 select track 0. The
    // cast cuts off the fraction, and an index past the last track is only logged by
    // set_active_track.
    const double multiplier = divisor == 0 ? 256.0 : (divisor == 1 ? 128.0 : 1.0);
    index = static_cast<int32_t>(static_cast<double>(v) * multiplier);
  } else {
    index = static_cast<int32_t>(v);
  }
  set_active_track(index);
  // The widget stores the value as received, even when it selected no track.
  zvr_widget::setValue(v);
}

void zvr_trackmanager::draw() {
  constexpr t_color4f grey{0.15f, 0.15f, 0.15f, 1.0f};
  const t_color4f& c = gl_current_color();
  if (!fp_eq(c.r, grey.r) || !fp_eq(c.g, grey.g) || !fp_eq(c.b, grey.b) || !fp_eq(c.a, grey.a)) gl_set_color(grey);
  zvr_widget::draw();
  // Written as negated comparisons so that a NaN coordinate also counts as not laid out.
  if (!(box.x2 > box.x1) || !(box.y2 > box.y1)) {
    // Not laid out yet: the tracks' pixel-sized controls cannot fit a box
    // of no size. Their removed layers still go one per frame.
    for (const zvr_wptr<zvr_track>& t : tracks)
      if (t) t->delete_removed_layers(false);
    return;
  }

  matrix_translate(0.0f, 0.0f, 0.01f);
  // The pushes and pops below must act on the modelview stack, whatever mode the caller left
  // selected.
  if (matrix_current_mode() != GL_MODELVIEW) matrix_mode(GL_MODELVIEW);
  matrix_push();
  matrix_translate(box.x1, box.y1, 0.0f);
  // The constructor creates at least one track, so this is not zero. A box 400 wide with 2 tracks
  // gets an x scale of 200, so one unit of width inside is one track's share.
  const float n = static_cast<float>(tracks.size());
  matrix_scale((box.x2 - box.x1) / n, box.y2 - box.y1, 1.0f);
  for (const zvr_wptr<zvr_track>& t : tracks)
    if (!t) null_pointer();
  // Every track's frame, then the composites in as few batches as the units
  // allow (binding each once), then the controls: the parts of one track lie
  // apart and tracks lie side by side, so the pixels are those of drawing
  // track by track. Each pass starts from the first track's origin.
  matrix_push();
  for (const zvr_wptr<zvr_track>& t : tracks) {
    t->draw_frame();
    matrix_translate(t->get_width(), 0.0f, 0.0f);
  }
  // Each round handles up to k_units neighbouring tracks. If k_units were 4, six tracks would make
  // two rounds: tracks 0 to 3, then 4 and 5.
  for (std::size_t first = 0; first < tracks.size(); first += textured_quad_batch::k_units) {
    const std::size_t count = std::min<std::size_t>(textured_quad_batch::k_units, tracks.size() - first);
    std::array<unsigned int, textured_quad_batch::k_units> textures{};
    bool all_named = true;  // texture 0 draws with what is bound: not batched
    for (std::size_t k = 0; k < count; ++k) {
      textures[k] = tracks[first + k]->composite_texture;
      all_named = all_named && textures[k] != 0;
    }
    // When a texture is 0 or begin refuses, the tracks of this round get a null batch and draw on
    // their own; end is then not called either.
    const bool batched = all_named && picture_batch_.begin(textures.data(), static_cast<int>(count));
    // Drops the offsets added by the previous pass and saves the first track's origin again, which
    // keeps the stack depth constant over the rounds.
    matrix_pop();
    matrix_push();
    // Walks all tracks, not just those of this round, because the offset of a track is the sum of
    // the widths before it. The batch takes the position within the round, i - first.
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      zvr_track& t = *tracks[i];
      if (i >= first && i < first + count) t.draw_picture(batched ? &picture_batch_ : nullptr, static_cast<int>(i - first));
      matrix_translate(t.get_width(), 0.0f, 0.0f);
    }
    if (batched) picture_batch_.end();
  }
  matrix_pop();
  matrix_push();
  for (const zvr_wptr<zvr_track>& t : tracks) {
    t->draw_controls();
    matrix_translate(t->get_width(), 0.0f, 0.0f);
  }
  matrix_pop();
  if (matrix_current_mode() != GL_MODELVIEW) matrix_mode(GL_MODELVIEW);
  matrix_pop();
  // Takes back the depth offset added before the push, which the pop does not cover. The early
  // return above leaves before that offset is applied.
  matrix_translate(0.0f, 0.0f, -0.01f);
}
