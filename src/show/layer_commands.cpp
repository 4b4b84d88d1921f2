/*
 * Turns control changes, mouse gestures and OSC commands into changes of a layer, and carries its
 * settings back to the preload clip and the motor faders. Other units of the program are reached
 * through layer_links(), whose entries may be empty, so they are tested before use. Fades run on
 * the opacity slider's value ramp: fading in starts it at zero, while deleting fades it out first
 * and removes the layer later through a condition that names child index 12. A load swaps the clip
 * in a fixed order: mark the track stale, detach, release, assign, attach.
 */
#include <oscpack/osc/OscReceivedElements.h>

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "clips/clip.h"
#include "controls/pivot.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "media/globalmediacache.h"
#include "show/layer.h"
#include "show/layer_links.h"
#include "show/track.h"
#include "widgets/value_ramp.h"
#include "widgets/widget_registry.h"

namespace {

int32_t default_fade_ms() {
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_int("/windows/misc/", "layer_default_fadein", 500);
}

bool config_flag(const char* section, const char* key, bool def) {
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_bool(section, key, def);
}

// The track manager's removal, or the layer's own track while there is none.
void remove_layer(zvr_layer& layer) {
  const zvr_wptr<zvr_layer> self(&layer);
  if (layer_links().remove_layer) {
    layer_links().remove_layer(self);
  } else if (zvr_track* t = layer.track.get()) {
    t->remove_layer(self);
  }
}

void clear_active_track() {
  // Calling an empty std::function throws, so without this test an unfilled entry would not simply
  // do nothing.
  if (layer_links().clear_active_track) layer_links().clear_active_track();
}

}  // namespace

wxString motorfader_feedback_address(const wxString& path) {
  // Every number standing alone between two slashes is a track or layer
  // index; the faders are mapped to "active" whatever the index's digits.
  wxString out;
  std::size_t i = 0;
  while (i < path.length()) {
    if (path[i] == '/') {
      std::size_t j = i + 1;
      while (j < path.length() && path[j] >= '0' && path[j] <= '9') ++j;
      // Digits count only when there is at least one and a slash closes them:
      // "/Track/3/Layer/12/Opacity" gives "/track/active/layer/active/opacity", while a name such
      // as "layer2" or a number ending the path stays.
      if (j > i + 1 && j < path.length() && path[j] == '/') {
        out += "/active";
        i = j;  // the closing slash starts the next segment
        continue;
      }
    }
    out += path[i];
    ++i;
  }
  return out.Lower();
}

void zvr_layer::start_fade_in(int32_t ms) {
  if (ms == -33) ms = default_fade_ms();
  if (ms <= 100) return;
  // Read before the slider is zeroed, since this value is the ramp's target; in the other order
  // the layer would fade from 0 to 0.
  const double v = opacity_slider.getValue();
  opacity_slider.setValue(0.0f);
  opacity_slider.get_value_ramp().set(3, frame_time.load(), 0.0, v, ms, v);
}

void zvr_layer::child_changed(float child_index, float /*value*/, float /*extra*/, float kind) {
  // A layer without a clip ignores every control, the delayed removal under id 12 included.
  if (!clip.get()) return;
  const int id = static_cast<int>(child_index);
  const int k = static_cast<int>(kind);
  switch (id) {
    case 0:
      if (k == 1 || k == 4) reset_to_defaults();
      break;
    case 1:
    case 2:
      if (k == -1 || k == 1) {
        const float w = box.x2 - box.x1;
        // Maps the slider's 0..1 to -1..1, so a centred picture (0.5) gives 0.
        const float t = 2.0f * translation_x_slider.getValue() - 1.0f;
        const float p = (id == 1 ? pivot_right : pivot_left).transX;
        // Scale follows the pivot's distance from the picture's shifted centre, in half widths,
        // times 0.2. With w = 200, translation 0.5 and the pivot at 150: |150 + 200 * (0 - 0.5)| =
        // 50, 50 / 100 = 0.5, so the slider gets 0.1.
        scale_slider.setValue(0.2f * std::fabs(p + w * (t - 0.5f)) / (w / 2.0f));
        update_pivots();
      }
      break;
    case 3:
      if (k == 1) mark_track_stale();
      break;
    case 9:
      if (k == 1) {
        if (zvr_track* t = track.get()) t->relink_chained_layers();
      }
      break;
    case 10:
      if (k == 1) {
        if (zvr_pivot::alt_held()) {
          clear_active_track();
          break;
        }
        const int32_t f = default_fade_ms();
        // Same threshold as start_fade_in: 100 ms or less means no fade, so the layer goes at
        // once.
        if (f < 101) {
          remove_layer(*this);
          break;
        }
        const double now = frame_time.load();
        const double o = opacity_slider.getValue();
        t_value_ramp& ramp = opacity_slider.get_value_ramp();
        ramp.set(3, now, o, 0.0, f, 0.0);
        // Needs the ramp set first, because the text is built from its end_time. The 12 is the
        // child index whose case above removes the layer, so the two must stay equal.
        compile_condition(wxString::Format("millis > %d", static_cast<int32_t>(ramp.end_time)),
                          zvr_wptr<zvr_widget>(this), 12, true);
      }
      break;
    case 11:
      if (k == 1) copy_to_preload(true);
      break;
    case 12:
      remove_layer(*this);
      break;
    default:
      break;
  }
}

void zvr_layer::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  switch (event.kind) {
    case 0:
      press_x = event.x;
      press_y = event.y;
      press_translation_x = translation_x_slider.getValue();
      press_translation_y = translation_y_slider.getValue();
      break;
    case -1: {
      const double w = event.rect_x2 - event.rect_x1;
      const double h = event.rect_y2 - event.rect_y1;
      if (w <= 0.0 || h <= 0.0) break;
      // Measured from the press rather than the previous event, so clamping at an edge loses
      // nothing when the mouse comes back. Dragging 100 pixels right in a view 400 wide gives -100
      // / 400 * 0.5 = -0.125, taking a translation of 0.5 to 0.375.
      const double nx = (press_x - event.x) / w * 0.5 + press_translation_x;
      const double ny = (press_y - event.y) / h * 0.5 + press_translation_y;
      translation_x_slider.setValue(static_cast<float>(std::max(0.0, std::min(nx, 1.0))));
      translation_y_slider.setValue(static_cast<float>(std::max(0.0, std::min(ny, 1.0))));
      update_pivots();
      break;
    }
    case 2:
      reset_to_defaults();
      break;
    case 1: {
      const zvr_widget* under = g_widgetregistry ? g_widgetregistry->drop_target.get() : nullptr;
      // Only a drop on another widget of type id 3 goes on; a release over nothing or over the
      // layer itself changes nothing.
      if (!under || under == static_cast<const zvr_widget*>(this) || under->get_type_id() != 3) break;
      if (zvr_pivot::alt_held()) {
        clear_active_track();
      } else if (!launched_from_preload.get()) {
        remove_layer(*this);
      }
      break;
    }
    default:
      break;
  }
}

void zvr_layer::copy_to_preload(bool force) {
  if (!launched_from_preload.get()) return;
  // force skips this setting only; the two settings read further down still apply.
  if (!force && !config_flag("/windows/misc/", "layer_affect_preload", true)) return;
  const t_layer_links& links = layer_links();
  zvr_layer* embedded = links.preload_layer ? links.preload_layer(launched_from_preload) : nullptr;
  if (!embedded) return;
  const zvr_wptr<zvr_widget> preload(launched_from_preload.get());
  // Kept before the copy overwrites it, so that it can be put back below.
  const float o = embedded->opacity();
  // The opacity slider is detached from the preload clip while it is written, and attached again
  // with id 57 afterwards. Each write of it here needs the same pair of calls.
  embedded->set_opacity_parent(zvr_wptr<zvr_widget>(), -33);
  embedded->copy_settings_from(*this);
  embedded->set_opacity_parent(preload, 57);
  if (config_flag("/windows/misc/", "layer_affect_preload_no_opacity", true)) {
    embedded->set_opacity_parent(zvr_wptr<zvr_widget>(), -33);
    embedded->opacity_slider.setValue(o);
    embedded->set_opacity_parent(preload, 57);
  }
  if (zvr_clip* c = clip.get()) {
    if (config_flag("/windows/misc/", "clip_affect_preload", true))
      launched_from_preload->copy_settings_from(*c);
  }
}

void zvr_layer::send_feedback_values() {
  if (!config_flag("/io/midi/", "send_to_motorfader", false)) return;
  const t_layer_links& links = layer_links();
  if (!links.widget_path || !links.send_midi_feedback) return;
  for (zvr_slider_ext* s : slider_list) {
    const wxString path = links.widget_path(*s);
    if (path.empty()) continue;
    links.send_midi_feedback(motorfader_feedback_address(path), s->getValue());
  }
}

bool zvr_layer::receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) {
  osc::ReceivedMessageArgumentIterator argument = message.ArgumentsBegin();
  int32_t first = 0;
  // With a message id the first argument is not part of the command, so it is skipped and counted:
  // for id, "load", file, first is 1 and load_command starts at argument 2.
  if (!message_id.empty() && argument != message.ArgumentsEnd()) {
    ++argument;
    first = 1;
  }
  if (argument == message.ArgumentsEnd()) {
    setValue(0.0f);
    return true;
  }
  if (argument->IsFloat() || argument->IsInt32()) return zvr_widget::receive_osc(message, message_id);
  if (!argument->IsString()) return false;
  const wxString command = wxString::FromUTF8(argument->AsStringUnchecked());
  // "preview" matches in any case, "load" only in lower case.
  if (command.Lower() == "preview") {
    send_preview(message, message_id);
    return true;
  }
  if (command == "load") return load_command(message, first + 1);
  return false;
}

bool zvr_layer::load_command(const osc::ReceivedMessage& message, int32_t first_argument) {
  osc::ReceivedMessageArgumentIterator argument = message.ArgumentsBegin();
  for (int32_t i = 0; i < first_argument && argument != message.ArgumentsEnd(); ++i) ++argument;
  const t_layer_links& links = layer_links();
  // A medium is opened before the layer lets go of its clip: a name that does
  // not open leaves the show as it was.
  zvr_wptr<zvr_clip> loaded;
  if (argument != message.ArgumentsEnd() && argument->IsString()) {
    const wxString file = wxString::FromUTF8(argument->AsStringUnchecked());
    zvr_cached_media* medium = g_globalmediacache ? g_globalmediacache->get_media(file) : nullptr;
    if (!medium) {
      // Returns true although nothing was loaded: the result says that the command was recognised,
      // not that it succeeded.
      log_info("L001: Layer load error, cannot open media %s", static_cast<const char*>(file.utf8_str()));
      return true;
    }
    if (links.new_clip) loaded = links.new_clip(medium);
    if (!loaded.get()) {
      log_info("L002: Layer load error, no editor to make a clip of %s", static_cast<const char*>(file.utf8_str()));
      return true;
    }
  }

  const zvr_wptr<zvr_layer> self(this);
  mark_track_stale();
  if (zvr_clip* c = clip.get()) {
    // May delete a clip that no other layer shows.
    c->attach_layer(self, false);
  }
  clip.release();
  {
    SingletonAccessor<zvr_config> cfg;
    // The tiling goes back to the configured mode on every load that gets this far, even one that
    // leaves the layer empty.
    apply_choice_index(tiling_mode, cfg->get_int("/windows/misc/", "repeatmode", 0));
  }
  if (loaded.get()) {
    clip = loaded;
  } else if (argument != message.ArgumentsEnd() && (argument->IsInt32() || argument->IsFloat())) {
    const double n = argument->IsInt32() ? argument->AsInt32Unchecked() : argument->AsFloatUnchecked();
    // Places are sent from 1 and looked up from 0: 3 gives place 2, and 0.5 gives -0.5, which
    // truncates to place 0.
    const int32_t place = static_cast<int32_t>(n - 1.0);  // toward zero
    const zvr_wptr<zvr_clip> preload = links.preload_clip ? links.preload_clip(place) : zvr_wptr<zvr_clip>();
    // The layer shows a duplicate, not the bank's own clip. The old clip is already gone here, so
    // a place that yields no clip leaves the layer empty, as does "load" without an argument.
    if (preload.get() && links.duplicate_clip) clip = links.duplicate_clip(preload);
    if (zvr_clip* c = clip.get()) c->take_launch_copy_of_media();
  }
  if (zvr_clip* c = clip.get()) c->attach_layer(self, true);
  return true;
}
