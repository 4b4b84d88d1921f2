// Jumps, the end of a cell's run and the callbacks of its armed conditions.
#include <stdexcept>

#include "clips/clip.h"
#include "core/action_origin.h"
#include "core/float_compare.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "playlist/cue_kinds_links.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "show/layer.h"
#include "show/track_manager.h"
#include "widgets/value_ramp.h"

namespace {

// The tokens are the entries' own names, whatever language shows them.
bool is_go_to(const wxString& token) { return token == "Go to"; }
int32_t jump_sign(const wxString& token) { return token == "Go forward" ? 1 : -1; }

}  // namespace

int32_t zvr_playlistitem::jump_target_cue() const {
  // The container moves on by one after the cue that jumps, hence the - 1.
  if (is_go_to(CondBackforthToken)) {
    const int32_t row = container ? container->find_cue_by_comment(CondJumpName) : -1;
    return row - 1;
  }
  return CondJumpAmount * jump_sign(CondBackforthToken) + cue - 1;
}

void zvr_playlistitem::execute_jump() {
  const int32_t target = jump_target_cue();
  // The amount just used stays this jump's; the next one is drawn now.
  if (!is_go_to(CondBackforthToken)) resolve_jump_amount();
  if (container) {
    if (target < container->current_cue) container->stop_all_items();
    container->set_current_cue(target, false);
  }
  if (cue_links().raise_jump_flag) cue_links().raise_jump_flag();
}

void zvr_playlistitem::stop() {
  if (!running_layer) return;
  const float unset = static_cast<float>(playlistitem_unset);
  if (!fp_eq(saved_key_in, unset) && !fp_eq(saved_key_out, unset)) {
    if (const zvr_wptr<zvr_clip> clip = running_clip()) {
      clip->keyin_slider.setValue(saved_key_in);
      clip->keyout_slider.setValue(saved_key_out);
    }
  }
  saved_key_in = saved_key_out = unset;
  if (!zvr_trackmanager::instance) return;
  try {
    zvr_trackmanager::instance->delete_layer(running_layer);
  } catch (const std::runtime_error& e) {
    // No active track: the layer stays where it is.
    log_error(wxString("Playlist warning: cannot remove layer: ") + e.what());
  }
}

void zvr_playlistitem::child_changed(float child_index, float value, float extra, float kind) {
  // The shared property controls (and the cell's own timeline curve) report with ids 0 to 35.
  if (child_index >= 0.0f && child_index <= 35.0f) {
    apply_property_edit(static_cast<int32_t>(child_index), value, static_cast<int32_t>(kind));
    return;
  }
  const int32_t now = frame_time_ms.load();
  // The conditions a cue armed come due in the frame: still the cue's doing.
  const bool cue_event = child_index >= static_cast<float>(cue_fade_out) && child_index <= static_cast<float>(cue_start_delay);
  const zvr_action_origin_scope origin(cue_event ? zvr_action_origin::cue : zvr_action_origin::operator_input);
  switch (static_cast<int32_t>(child_index)) {
    case cue_fade_out:
      if (running_layer) {
        zvr_slider_ext& opacity = running_layer->opacity_slider;
        const double current = opacity.getValue();
        opacity.get_value_ramp().set(3, static_cast<double>(now), current, 0.0, static_cast<double>(FadeOutTime), 0.0);
      }
      if (ClipTriggerMode == "auto" && container) container->play_item_cue(this);
      break;

    case cue_clip_end:
      stop();
      break;

    case cue_step_elapsed:
      start_ms = start_before_pause_ms = 0;
      if (!container) break;
      if (is_go_to(CondBackforthToken)) {
        container->set_current_cue(container->find_cue_by_comment(CondJumpName), false);
      } else {
        container->set_current_cue(cue + CondJumpAmount * jump_sign(CondBackforthToken), false);
        resolve_jump_amount();
      }
      container->play_item_cue(this);
      break;

    case cue_previous_end:
      if (container) container->play_func(false);
      break;

    case cue_start_delay:
      trigger();
      break;

    default:
      zvr_textbutton::child_changed(child_index, value, extra, kind);
      break;
  }
}
