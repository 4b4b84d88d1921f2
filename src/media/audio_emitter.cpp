/*
 * Splits a source's interleaved block into one plane per channel and pushes each to the mixer
 * under the source's address.
 */
#include "media/audio_emitter.h"

#include <vector>

#include "core/singleton.h"
#include "media/audio_manager.h"
#include "media/audio_mixer.h"

void zvr_audioemitter::play_samples(int channels, float gain, int first_output, std::size_t bytes,
                                    const int16_t* interleaved) {
  // A manager obtained here is held until the release below, so its mixer stays usable during the
  // push.
  zvr_audiomanager* const manager = Singleton<zvr_audiomanager>::request_existing();
  if (!manager) return;
  if (manager->is_stream_open()) play_samples(manager->mixer(), channels, gain, first_output, bytes, interleaved);
  Singleton<zvr_audiomanager>::release();
}

void zvr_audioemitter::play_samples(zvr_audiomixer& mixer, int channels, float gain, int first_output,
                                    std::size_t bytes, const int16_t* interleaved) {
  if (mixer.channel_count() == 0 || channels <= 0 || !interleaved) return;
  set_gain(gain);
  // With 2 channels, 4096 bytes make 1024 frames; bytes short of a whole frame are dropped.
  const std::size_t frames = bytes / (2 * static_cast<std::size_t>(channels));
  // The source's own thread: one plane buffer per thread, grown as needed.
  thread_local std::vector<int16_t> plane;
  // The buffer never shrinks, so the push passes frames and not the buffer's size.
  if (plane.size() < frames) plane.resize(frames);
  for (int i = 0; i < channels; ++i) {
    if (first_output + i >= mixer.channel_count()) break;  // planes past the last channel are not played
    for (std::size_t f = 0; f < frames; ++f) plane[f] = interleaved[f * channels + i];
    mixer.push_samples(this, plane.data(), frames, first_output + i);
  }
}
