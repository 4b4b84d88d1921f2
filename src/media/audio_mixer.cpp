/*
 * Turns the samples that sources push from their own threads into the sound of each output
 * channel. A push finds or makes the source's queue under the channel's lock and writes its ring
 * outside that lock; the audio thread then drains the rings, ramps each source's gain and adds the
 * result to the output. Removing and flushing only leave marks in a queue, which the next mix of
 * that channel carries out. The first input channel goes to the analysis and then to the tempo
 * detector. Pushes are dropped until reset_channels has set a channel count.
 */
#include "media/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

#include "controls/lower_left_panel.h"
#include "controls/tempo_detector.h"
#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "media/audio_emitter.h"
#include "media/audio_manager.h"

namespace {
constexpr double k_level_scale = 1.0 / 32767.0;

// Cuts the fraction towards zero: 100.9 gives 100 and -100.9 gives -100. The range is tested
// before the cast because converting an out-of-range double to int16_t is undefined.
int16_t clamp_sample(double v) {
  const double t = std::trunc(v);
  if (t > 32767.0) return 32766;
  if (t < -32768.0) return -32767;
  return static_cast<int16_t>(t);
}

float read_manager_gain(const void* manager, int channel) {
  return static_cast<const zvr_audiomanager*>(manager)->gain(channel);
}
}  // namespace

zvr_audiomixer::gain_source zvr_audiomixer::manager_gains(const zvr_audiomanager& manager) {
  return gain_source{&read_manager_gain, &manager};
}

zvr_audiomixer::zvr_audiomixer() : zvr_audiomixer(gain_source{nullptr, nullptr}) {}

zvr_audiomixer::zvr_audiomixer(gain_source gains) : gains_(gains) {
  for (std::atomic<float>& l : levels_) l.store(0.0f);
}

void zvr_audiomixer::reset_channels(int channels, double sample_rate, double output_latency_s,
                                    double preload_factor) {
  channel_count_.store(0);  // new pushes stop before the queues go
  for (t_mixerchannel& channel : channels_) {
    std::lock_guard<std::mutex> lock(channel.mutex);
    channel.queues.clear();
  }
  for (std::atomic<float>& l : levels_) l.store(0.0f);
  // Half a second of samples: 44100 Hz asks for 22050, which the ring rounds up to 32768. The
  // floor of 1 covers a rate of 0.
  ring_samples_.store(std::max<std::size_t>(1, static_cast<std::size_t>(std::max(0.0, sample_rate)) / 2));
  const double preload = preload_factor * output_latency_s * sample_rate;
  // Factor 1 with 0.125 s at 44100 Hz is 5512.5, stored as 5512; a new queue then starts with
  // three silent blocks, 6144 samples. A negative product fails the comparison and preloads
  // nothing.
  preload_samples_.store(preload >= 1.0 ? static_cast<std::size_t>(preload) : 0);
  // Published last, so a push that sees the new count also sees the new ring and preload sizes.
  channel_count_.store(std::clamp(channels, 0, max_channels));
}

void zvr_audiomixer::push_samples(const zvr_audioemitter* source, const int16_t* samples, std::size_t frames,
                                  int channel) {
  // A null plane has to stop here, because the ring's write takes null as a request for silence.
  if (channel < 0 || channel >= channel_count_.load() || !samples) return;
  try {
    t_mixerchannel& ch = channels_[channel];
    std::shared_ptr<t_emitterqueue> queue;
    {
      std::lock_guard<std::mutex> lock(ch.mutex);
      const auto found = ch.queues.find(source);
      if (found != ch.queues.end()) queue = found->second;
    }
    if (!queue) {
      // Made and preloaded outside the lock, so the audio thread never waits on the allocation.
      auto fresh = std::make_shared<t_emitterqueue>(ring_samples_.load());
      // Blocks of 2048 while the count stays positive: 2205 gives 4096 samples.
      for (std::size_t n = preload_samples_.load(), done = 0; done < n; done += preload_block)
        fresh->ring.write_silence(preload_block);
      // The lock was released since the lookup, so another push may have inserted a queue for this
      // source; emplace then keeps that one and the fresh queue is dropped.
      std::lock_guard<std::mutex> lock(ch.mutex);
      queue = ch.queues.emplace(source, std::move(fresh)).first->second;
    }
    // Our reference keeps the ring alive even if the audio thread erases the queue now.
    queue->ring.write(samples, frames);
  } catch (const std::bad_alloc&) {
    // The push is abandoned; the source sounds again with its next block.
  }
}

void zvr_audiomixer::remove_emitter(const zvr_audioemitter* source) {
  for (int c = 0; c < max_channels; ++c) {
    std::lock_guard<std::mutex> lock(channels_[c].mutex);
    const auto found = channels_[c].queues.find(source);
    // The queue stays until the mix has ramped it down to 0. The mix reads a source's gain only
    // under this lock and only while the mark is unset, so once the loop has passed every channel
    // the mixer no longer dereferences the source.
    if (found != channels_[c].queues.end()) found->second->remove = true;
  }
}

void zvr_audiomixer::flush_emitter(const zvr_audioemitter* source) {
  for (int c = 0; c < max_channels; ++c) {
    std::lock_guard<std::mutex> lock(channels_[c].mutex);
    const auto found = channels_[c].queues.find(source);
    if (found == channels_[c].queues.end()) continue;
    // The reader drops what was written so far; only it may move the read position.
    t_emitterqueue& queue = *found->second;
    // Samples pushed after this point lie beyond flush_to and are kept. Setting the last gain to 0
    // makes the next block ramp up from silence instead of jumping into the new sound.
    queue.flush_pending = true;
    queue.flush_to = queue.ring.write_position();
    queue.last_gain = 0.0;
  }
}

int zvr_audiomixer::queue_count(const zvr_audioemitter* source) const {
  int count = 0;
  for (const t_mixerchannel& channel : channels_) {
    std::lock_guard<std::mutex> lock(channel.mutex);
    count += static_cast<int>(channel.queues.count(source));
  }
  return count;
}

float zvr_audiomixer::level(int channel) const {
  return channel >= 0 && channel < max_channels ? levels_[channel].load() : 0.0f;
}

// Adds to what `out` already holds, so the caller must have filled it with silence. `scratch_`
// must hold at least n samples.
void zvr_audiomixer::mix_channel(int c, int16_t* out, std::size_t n) {
  const float channel_gain = gains_.read ? gains_.read(gains_.context, c) : 1.0f;
  t_mixerchannel& ch = channels_[c];
  std::lock_guard<std::mutex> lock(ch.mutex);
  for (auto it = ch.queues.begin(); it != ch.queues.end();) {
    t_emitterqueue& queue = *it->second;
    if (queue.flush_pending) {
      queue.ring.discard_to(queue.flush_to);
      queue.flush_pending = false;
    }
    const std::size_t got = queue.ring.read(scratch_.data(), n);
    std::fill(scratch_.begin() + static_cast<std::ptrdiff_t>(got), scratch_.begin() + static_cast<std::ptrdiff_t>(n),
              int16_t{0});  // a starved queue never replays old samples
    // A queue marked for removal may belong to a source already gone: its gain is not read.
    const double g1 = queue.remove || got < n ? 0.0 : static_cast<double>(static_cast<float>(it->first->get_gain() * channel_gain));
    // The ramp starts where the previous block's ended. A queue that delivers fewer than n samples
    // ramps towards 0, and the next full block ramps up again from there.
    const double g0 = queue.last_gain;
    const double dn = static_cast<double>(n);
    // With n = 4 and a gain going from 0 to 1 the factors are 0, 0.25, 0.5 and 0.75; the next
    // block begins at exactly 1, so no step is heard between blocks.
    for (std::size_t i = 0; i < n; ++i)
      out[i] = clamp_sample((g0 + (g1 - g0) * static_cast<double>(i) / dn) * scratch_[i] + out[i]);
    queue.last_gain = g1;
    // Erasing drops the mixer's reference; a push still writing keeps the ring until it is done.
    it = queue.remove ? ch.queues.erase(it) : std::next(it);
  }
}

void zvr_audiomixer::process_block(const t_audioblock& block) {
  const std::size_t n = block.frames;
  const int channels = std::min(block.output_channels, channel_count_.load());
  if (block.output && n > 0) {
    // Reallocates only when a block is longer than every one before it.
    if (scratch_.size() < 2 * n) scratch_.resize(2 * n);
    for (int c = 0; c < channels; ++c) {
      int16_t* const out = block.output[c];
      mix_channel(c, out, n);
      const auto range = std::minmax_element(out, out + n);
      // The level is the distance from lowest to highest sample: a wave between -8000 and 8000
      // gives 16000 / 32767, about 0.49. A swing above 32767 is held at 1.
      const double swing = (static_cast<double>(*range.second) - *range.first) * k_level_scale;
      levels_[c].exchange(static_cast<float>(std::clamp(swing, 0.0, 1.0)));
    }
  }

  if (!block.input || block.input_channels < 1 || !block.input[0] || n == 0 || zvr_shutting_down.load()) return;
  const int16_t* const input = block.input[0];
  const bool window_ready = analysis_.collect(input, n);
  // Two pointers: small enough for std::function to hold without allocating.
  zvr_audiomixer* const self = this;
  const bool window = window_ready;
  const bool panel = zvr_with_linksunten([self, window](zvr_linksunten& p) {
    const std::size_t controls = std::min(p.audio_sliders.size(), zvr_audioanalysis::max_controls);
    if (!window || controls < 2) return;
    std::array<float, zvr_audioanalysis::max_controls> current{};
    std::array<float, zvr_audioanalysis::max_controls> next{};
    // Control 0 has no band, so control k uses band k - 1: three controls read and write bands 0
    // and 1.
    for (std::size_t k = 1; k < controls; ++k) current[k - 1] = p.get_band_value(k - 1);
    self->analysis_.analyse(self->analysis_.window(), controls, p.get_damp_value(), current.data(), next.data());
    p.set_band_values(next.data(), controls - 1);
    p.set_channel_levels(next.data(), controls - 1);
  });
  if (!panel) return;
  // The same samples to the tempo detector, which has its own lock.
  std::array<float, zvr_tempo_detector::block_size> samples;
  for (std::size_t done = 0; done < n; done += samples.size()) {
    const std::size_t count = std::min(samples.size(), n - done);
    // Scales to -1 up to just below 1: -32768 becomes exactly -1. The last piece may be shorter
    // than the array, and only its `count` samples are passed on.
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(input[done + i]) / 32768.0f;
    zvr_tempo_detector::instance().feed(samples.data(), count);
  }
}
