// A trigger cell puts its clip on screen; the auto step arms its wait.
#include <cmath>
#include <stdexcept>

#include <wx/intl.h>

#include "clips/clip.h"
#include "clips/clip_links.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "controls/integer_control.h"
#include "core/config.h"
#include "core/float_compare.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "io/io_timer.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "media/text_media.h"
#include "playlist/cell_property_editor.h"
#include "playlist/cue_kinds_links.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "show/layer.h"
#include "show/layer_links.h"
#include "show/track_manager.h"
#include "widgets/value_ramp.h"

namespace {

// A clip without a medium counts as this kind: it gets the frame margin.
constexpr int32_t no_media_kind = 11;

// The clip's length in ms at its present speed; 0 without a medium.
double clip_length_ms(const zvr_clip& clip) {
  if (!clip.media) return 0.0;
  double length = static_cast<double>(clip.media->frame_count) * static_cast<double>(clip.media->frame_time.load());
  const float speed = clip.speed_slider.getValue() * 10.0f - 5.0f;
  if (std::fabs(speed) >= k_float_tolerance) length /= speed;
  return length;
}

// A key-slider value for a time in ms of a clip that long; false when the
// clip has no length to divide by, and its keys are then left alone.
bool key_fraction(int32_t time_ms, double length_ms, float& fraction) {
  if (!(std::fabs(length_ms) > 0.0) || !std::isfinite(length_ms)) return false;
  fraction = static_cast<float>(static_cast<double>(time_ms) / length_ms);
  return true;
}

}  // namespace

void zvr_playlistitem::trigger() {
  // 1. The media source: a preload place or a text clip.
  double fade_target = 1.0;
  int32_t kind = no_media_kind;
  if (PreloadTriggerTextOrMedia == "media") {
    zvr_preloadbank* bank = zvr_preloadbank::instance;
    if (!bank) return;
    const zvr_wptr<zvr_preloadclip> preload = bank->get_clip(PreloadIndex - 1);
    if (!preload || !preload->media) return;
    running_layer = preload->launch(preload_untracked);
    if (preload->layer_settings) fade_target = preload->layer_settings->opacity_slider.getValue();
    kind = preload->media->get_type();
  } else {
    // The text kind of the media factory may not be part of the program.
    if (!media_kinds().text) {
      log_error("PL001: Playlist: text clips are not available, the text cue is skipped");
      return;
    }
    zvr_cached_media* medium = g_globalmediacache ? g_globalmediacache->get_media("(zvr_text)", true, false) : nullptr;
    if (!medium) return;
    if (cue_links().set_text)
      cue_links().set_text(*medium, PreloadTitleTextString);
    else if (auto* text = dynamic_cast<zvr_cachedtext*>(medium))
      text->set_text(PreloadTitleTextString);
    const zvr_wptr<zvr_clip> clip = layer_links().new_clip ? layer_links().new_clip(medium) : zvr_wptr<zvr_clip>();
    if (!clip) return;
    int32_t track = 0, layer = 7;
    {
      SingletonAccessor<zvr_config> cfg;
      layer = cfg->get_int("/media/text/", "text_layer_pos", 7);
      track = cfg->get_int("/media/text/", "text_track_pos", 0);
    }
    // A layer index beyond the track's layers throws there: no layer took the clip.
    running_layer.release();
    try {
      if (zvr_trackmanager::instance) running_layer = zvr_trackmanager::instance->place_clip(clip, track, layer);
    } catch (const std::out_of_range&) {
      running_layer.release();
    }
    // A text clip no layer took would stay behind in the editor's clip list.
    if (!running_layer && clip_links().remove_clip) clip_links().remove_clip(clip);
    kind = media_kind::text;
  }

  // 2. No layer took the clip.
  if (!running_layer) {
    log_error("Playlist warning: cannot create layer, layer place probably already taken");
    if (container) container->clear_column(column);
    return;
  }

  // 3. and 4.
  if (container) container->set_running_item(zvr_wptr<zvr_playlistitem>(this), running_layer);
  const zvr_wptr<zvr_clip> clip = running_clip();
  if (!clip) return;

  // 5. The rehearsal range replaces the keys until the cell stops.
  const zvr_playlist* playlist = owning_playlist();
  if (playlist && playlist->rehearsal_switch.getValue() > 0.5f) {
    saved_key_in = clip->keyin_slider.getValue();
    saved_key_out = clip->keyout_slider.getValue();
    float in = 0.0f, out = 0.0f;
    // Without a length (no medium) there is nothing to divide by, and an
    // unset time means the clip's own key: those keys stay.
    if (RehearsalInTime != playlistitem_unset && key_fraction(RehearsalInTime, clip_length_ms(*clip), in)) {
      clip->keyin_slider.setValue(in);
      clip->position_indicator.setValue(in);
      clip->position_slider.setValue(in);
      clip->position = clip->position_slider.getValue();
      clip->seek_to_position();
    }
    if (RehearsalOutTime != playlistitem_unset && key_fraction(RehearsalOutTime, clip_length_ms(*clip), out))
      clip->keyout_slider.setValue(out);
  } else {
    saved_key_in = saved_key_out = static_cast<float>(playlistitem_unset);
  }

  // 6.
  clip->set_play_mode(ClipPlayMode);

  // 7. Fade in from 0 to the preload's own opacity (text: full).
  zvr_slider_ext& opacity = running_layer->opacity_slider;
  opacity.setValue(0.0f);
  opacity.get_value_ramp().set(3, static_cast<double>(frame_time_ms.load()), 0.0, 0.0, static_cast<double>(FadeInTime),
                               fade_target);

  // 8. A manual cell waits for the next go, unless nothing follows it.
  const wxString end = "(progress_as_ms)>=(" + end_condition_base(kind) + ")";
  const zvr_wptr<zvr_widget> self(this);
  const bool repeating = ClipTriggerMode == "default" || ClipTriggerMode == "auto";
  if (container && container->get_item(column, cue + 1) && !repeating) {
    // A movie played once would hold its last frame on the output until
    // the next go: "Clear on end" clears it when it gets there. ("manual,
    // end clip" runs its next cue at the clip's end: that clip must stay.)
    const bool frameless =
        kind == media_kind::still_picture || kind == media_kind::text || kind == media_kind::rich_text;
    if (ClearOnEnd && ClipTriggerMode == "manual" && !frameless && clip->is_oneshot())
      clip->compile_condition(end, self, cue_clip_end, true);
    return;
  }

  // 9. and 10.
  clip->compile_condition(end + wxString::Format("-%d", FadeOutTime), self, cue_fade_out, true);
  if (ClearOnEnd) clip->compile_condition(end, self, cue_clip_end, true);
}

wxString zvr_playlistitem::end_condition_base(int32_t kind) const {
  wxString text = "end_as_ms";
  if (ClipTriggerMode == "auto" || ClipTriggerMode == "default")
    text << "*" << wxString::Format("%d", RepeatPlayback + 1);
  // Stills and texts have no last frame to stop short of.
  const bool frameless =
      kind == media_kind::still_picture || kind == media_kind::text || kind == media_kind::rich_text;
  if (!frameless) text << "- one_frame_in_ms*2";
  return text;
}

void zvr_playlistitem::arm_timer_condition(int32_t now) {
  // A factor that is no speed up (0, negative, not a number) leaves the wait as it is.
  double warp = zvr_iotimer::warp_factor();
  if (!(warp > 0.0) || !std::isfinite(warp)) warp = 1.0;
  const double due = static_cast<double>(FadeTargetTime) / warp + static_cast<double>(now);
  compile_condition(wxString::Format("millis > %f", due), zvr_wptr<zvr_widget>(this), cue_step_elapsed, true);
  start_ms = start_before_pause_ms = now;
}

void zvr_playlistitem::resolve_preload_index() {
  if (PreloadIndexString.empty()) return;
  PreloadIndex = zvr_intcontrol::random_from_pool(PreloadIndexString);

  // The property panel shows the new index when it shows this cell; the
  // control is detached meanwhile so that its change does not come back here.
  if (!container || container->edited_cell.get() != this) return;
  zvr_intcontrol* control = zvr_cellpropertyeditor::preload_index_control.get();
  if (!control) return;
  const zvr_wptr<zvr_widget> parent_before = control->parent;
  const int32_t index_before = control->child_index;
  control->set_parent(zvr_wptr<zvr_widget>(), playlistitem_unset);
  control->value = PreloadIndex;
  control->update_text(19);
  control->set_parent(parent_before, index_before);
}
