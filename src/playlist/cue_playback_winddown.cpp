// The wind-down of a cell when a later cue of its column runs.
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include <wx/log.h>

#include "clips/clip.h"
#include "controls/spline_control.h"
#include "core/process_state.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "show/layer.h"
#include "widgets/value_ramp.h"

namespace {

// The curve's value at x, x limited to the curve's 0 ... 1 (a hidden marker is -33).
double spline_value_at(zvr_splinecontrol& spline, double x) {
  return spline.get_value(std::min(1.0, std::max(0.0, x))).y;
}

// A linear ramp of the layer's opacity from where it stands to 0.
void fade_out(zvr_layer& layer, int32_t now, int32_t duration_ms) {
  const double current = layer.opacity_slider.getValue();
  layer.opacity_slider.get_value_ramp().set(3, now, current, 0.0, duration_ms, 0.0);
}

// Whether a trigger cell's clip keeps playing although the column's current
// cue holds no trigger: a later trigger of the column will take over, unless
// a condition on the way can jump back to the cell first.
bool later_trigger_takes_over(const zvr_playlistitem& cell, const zvr_playlistcolumn& column) {
  for (std::size_t j = static_cast<std::size_t>(cell.cue) + 1; j < column.size(); ++j) {
    const zvr_playlistitem* later = column[j].get();
    if (!later) continue;
    if (later->Type == playlistitem_trigger) return true;
    if ((later->Type == playlistitem_time_condition || later->Type == playlistitem_date_condition) &&
        later->jump_target_cue() <= cell.cue)
      return false;
  }
  return false;
}

}  // namespace

void zvr_playlistitem::post_action() {
  const int32_t now = frame_time_ms.load();
  switch (Type) {
    case playlistitem_auto_step:
      // No layer: this only drops the pending wait.
      stop();
      free_conditions();
      timer_paused = false;
      timer_start = timer_base = 0;
      break;

    case playlistitem_timeline:
      switch (TimelineStopBehavior) {
        case 1:  // jump to end
        case 0:  // stop at last value
          if (TimelineStopBehavior == 1) timeline_spline_control->marker_x = 1.0f;
          timer_start = timer_base = 0;
          timeline_running = false;
          if (receiver_cache) {
            const double marker = timeline_spline_control->marker_x;
            receiver_cache->setValue(static_cast<float>(spline_value_at(*timeline_spline_control, marker)));
            clear_receiver_cache();
          }
          break;
        case 3:  // go fast to end: one whole curve per second from now
          stop_start = now;
          break;
        default:  // 2 continue to end
          break;
      }
      break;

    case playlistitem_fade:
      timer_start = timer_base = 0;
      break;

    case playlistitem_trigger: {
      if (!running_clip()) return;
      if (!container) throw std::runtime_error("Null pointer");
      const zvr_playlistcolumn& own = container->columns.at(static_cast<std::size_t>(column));
      const zvr_wptr<zvr_playlistitem> current = container->get_item(column, container->current_cue);
      if (!current || current->Type != playlistitem_trigger) {
        if (later_trigger_takes_over(*this, own)) {
          wxLogDebug("pl2: item %i,%i skip remove, wait for next trigger to be current", column, cue);
          return;
        }
        wxLogDebug("pl2: item %i,%i gap but no next trigger to be current", column, cue);
      }
      if (zvr_layer* layer = running_layer.get()) {
        if (FadeOutTime > 0) fade_out(*layer, now, FadeOutTime);
        if (ClearOnEnd) {
          // Cleared when the fade-out is over; without ClearOnEnd the faded layer stays.
          running_clip()->compile_condition(wxString::Format("millis > %i", now + FadeOutTime),
                                            zvr_wptr<zvr_widget>(this), cue_clip_end, true);
        }
      }
      break;
    }

    default:
      break;
  }
  resolve_preload_index();
}
