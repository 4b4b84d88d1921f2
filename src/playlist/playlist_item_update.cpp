/*
 * Carries a playlist cell through the frames while it has something to advance. join_frame_pass
 * puts the cell in the registry's update set, run_routes does the work of one frame through
 * frame_pass, and the cell leaves the set once idle finds nothing pending. The passes share
 * timer_start, timer_base, timeline_running and the curve's marker; a pause shifts the start, and
 * the elapsed time gives the curve position whose value goes to the receiver. clip_time_ms reads
 * the same timer.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "clips/clip.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "controls/spline_control.h"
#include "core/process_state.h"
#include "io/io_timer.h"
#include "playlist/playlist.h"
#include "playlist/playlist_item.h"
#include "widgets/widget_registry.h"

namespace {

// Times far beyond a show's length (or no number) are held to the int range.
int32_t clamped_ms(double ms) {
  // std::clamp hands a NaN back unchanged, and converting that to an integer is undefined, so it
  // is caught first.
  if (std::isnan(ms)) return 0;
  return static_cast<int32_t>(std::clamp(ms, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

}  // namespace

void zvr_playlistitem::run_routes() {
  frame_pass();
  if (idle() && g_widgetregistry) g_widgetregistry->remove_from_update_set(this);
}

void zvr_playlistitem::join_frame_pass() {
  if (g_widgetregistry) g_widgetregistry->add_to_update_set(zvr_wptr<zvr_widget>(this));
}

// A marker still on the curve counts as work: after a timeline ends, a further pass has to take it
// off before the cell may leave.
bool zvr_playlistitem::idle() const {
  if (conditions && !conditions->empty()) return false;
  if (outgoing_routes && !outgoing_routes->empty()) return false;
  if (value_ramp) return false;
  if (timer_start > 0 || timer_start != timer_base) return false;
  if (timeline_running) return false;
  return !(timeline_spline_control && timeline_spline_control->marker_x != static_cast<float>(playlistitem_unset));
}

void zvr_playlistitem::frame_pass() {
  zvr_textbutton::run_routes();

  const int32_t now = frame_time_ms.load();
  const double factor = zvr_iotimer::warp_factor();
  const zvr_playlist* playlist = owning_playlist();
  const bool paused = playlist && playlist->paused;

  // While paused the start moves with the clock, so waits and timelines
  // resume where they stood.
  if (timer_start > 0 && paused) timer_start = now + timer_base - playlist->pause_time;
  // timer_base keeps the start from before the pause, so each paused frame shifts from the same
  // value. Started at 1000, paused at 4000, now 9000: the start becomes 6000 and 3000 ms stay
  // elapsed.
  if (timer_start != timer_base && !paused) timer_base = timer_start;

  if (Type != playlistitem_timeline || !timeline_spline_control) return;
  if (!timeline_running) {
    timeline_spline_control->marker_x = static_cast<float>(playlistitem_unset);
    return;
  }

  double p = 0.0;
  if (paused) {
    // A timeline paused before its first frame has no marker yet.
    p = std::max(0.0, static_cast<double>(timeline_spline_control->marker_x));
  } else if (TimelineDuration <= 0) {
    // No length to play over: the curve is at its end at once.
    p = 1.0;
    timeline_running = false;
  } else if (stop_start < 0) {
    // With a factor of 1, 2500 ms into a 10000 ms timeline gives 0.25; looping, 12500 ms gives
    // 0.25 again.
    p = (static_cast<double>(now) - timer_start) * factor / TimelineDuration;
    if (TimelineLoop)
      p = std::fmod(p, 1.0);
    else if (p >= 1.0)
      timeline_running = false;
  } else {
    // Going fast to the end: the rest of the curve at one curve per second.
    p = (static_cast<double>(now) - stop_start) * factor * 0.001 +
        (static_cast<double>(stop_start) - timer_start) * factor / TimelineDuration;
    if (p >= 1.0) timeline_running = false;
  }
  if (!paused) timeline_spline_control->marker_x = p >= 1.0 ? 1.0f : static_cast<float>(p);

  const zvr_wptr<zvr_widget> receiver = resolve_receiver();
  if (!receiver) return;
  // The frame that ends the timeline still gets here, so the receiver is given the curve's end
  // value.
  const double y = timeline_spline_control->get_value(std::min(p, 1.0)).y;
  receiver->setValue(static_cast<float>(y));
}

int32_t zvr_playlistitem::clip_time_ms() const {
  switch (Type) {
    case playlistitem_trigger: {
      if (const zvr_wptr<zvr_clip> clip = running_clip()) {
        const double left = clip->keyout_slider.getValue() - clip->position;
        return clamped_ms(left * playlistitem_clip_length_ms(*clip));
      }
      if (!zvr_preloadbank::instance) return 0;
      // PreloadIndex is the place plus one, hence the subtraction.
      const zvr_wptr<zvr_preloadclip> preload = zvr_preloadbank::instance->get_clip(PreloadIndex - 1);
      if (!preload) return 0;
      return clamped_ms(StartDelay + playlistitem_clip_length_ms(*preload));
    }
    case playlistitem_fade:
      return std::max(FadeInTime, FadeOutTime);
    case playlistitem_auto_step:
      // A start below 1 means no wait is running, so the whole wait is reported.
      if (timer_start >= 1)
        return clamped_ms(static_cast<double>(FadeTargetTime) - (static_cast<double>(frame_time_ms.load()) - timer_start));
      return FadeTargetTime;
    case playlistitem_timeline:
      return TimelineDuration;
    default:
      return 0;
  }
}
