#include <algorithm>

#include "clips/clip.h"
#include "clips/clip_links.h"
#include "core/config.h"
#include "core/float_compare.h"
#include "core/singleton.h"
#include "media/cached_media.h"

// The decoder threads and the frame-cache loader never touch the clip's
// controls, layers or settings:
// the main thread publishes what they need into sync_values (whenever the
// update, a seek, the medium, the layers or the audio settings change), and
// the queries below read only those atomics and loop_jump_pending.

void zvr_clip::publish_sync_values() {
  t_clip_sync_values& v = sync_values;
  const uint32_t n = media ? media->frame_count.load() : 0;
  const double d = media ? static_cast<double>(media->frame_time.load()) : 0.0;
  v.frame_count.store(n);
  v.ms_per_frame.store(d);
  v.position.store(position);
  // Where playback goes on after a wrap: the key-in forwards, the key-out
  // backwards; a one-shot run that stopped keeps the speed it ran with.
  const double s = is_oneshot() && fp_eq(static_cast<double>(speed()), 0.0) ? last_speed
                                                                             : static_cast<double>(speed());
  const double k = s > 0.0 ? keyin_slider.getValue() : keyout_slider.getValue();
  v.jump_target_ms.store(static_cast<double>(n) * k * d);

  double g = 1.0;
  if (cascading_fade_toggle.getValue() > 0.5f) {
    const t_clip_links& links = clip_links();
    for (const zvr_wptr<zvr_layer>& layer : layers) g = std::min(g, links.layer_gain ? links.layer_gain(layer) : 0.0);
    g = std::min(g, links.renderer_opacity ? links.renderer_opacity() : 1.0);
  }
  if (layers.empty()) {
    SingletonAccessor<zvr_config> config;
    if (config->get_bool("/audiomanager/clips/", "silent_if_no_layer", true)) g = 0.0;
  }
  v.gain.store(g * audio_fade);
  v.channel.store(audio_channel);
  v.media_kind.store(media ? media->get_type() : -1);
  v.current_frame.store(currentFrame);
  v.keyin.store(static_cast<float>(keyin_slider.getValue()));
  v.keyout.store(static_cast<float>(keyout_slider.getValue()));
  v.speed.store(speed());
  v.has_media.store(media != nullptr);  // last: the values above belong to it
}

uint32_t zvr_clip::get_time(double& media_ms, double& seek_ms, double& frame_position) {
  const t_clip_sync_values& v = sync_values;
  if (!v.has_media.load()) {
    media_ms = 0.0;
    seek_ms = -1.0;
    return 0;
  }
  const double n = v.frame_count.load();
  const double d = v.ms_per_frame.load();
  const double p = v.position.load();
  // Each wrap of the key range makes the decoder jump once.
  seek_ms = loop_jump_pending.exchange(false) ? v.jump_target_ms.load() : -1.0;
  media_ms = d * p * n;
  frame_position = n * p;
  return static_cast<uint32_t>(n);
}

double zvr_clip::get_gain() { return sync_values.gain.load(); }

int zvr_clip::get_channel() { return sync_values.channel.load(); }
