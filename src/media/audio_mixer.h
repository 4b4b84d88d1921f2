#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "media/audio_analysis.h"
#include "media/audio_block.h"
#include "media/audio_queue.h"

class zvr_audioemitter;
class zvr_audiomanager;

// What runs inside the audio stream: mixes every source's queue of a channel
// into that channel's output with one-block gain ramps, measures the channel
// levels, and hands the first input channel to the analysis. Sources push on
// their own threads; remove and flush come from any thread.
class zvr_audiomixer : public zvr_audioblock_sink {
 public:
  static constexpr int max_channels = 64;
  static constexpr std::size_t preload_block = 2048;

  // The per-channel volume the mix multiplies in (the audio manager's gains);
  // 1 for every channel when `read` is null.
  struct gain_source {
    float (*read)(const void* context, int channel);
    const void* context;
  };

  // The audio manager's channel gains; the manager must outlive the mixer.
  static gain_source manager_gains(const zvr_audiomanager& manager);

  zvr_audiomixer();
  explicit zvr_audiomixer(gain_source gains);
  zvr_audiomixer(const zvr_audiomixer&) = delete;
  zvr_audiomixer& operator=(const zvr_audiomixer&) = delete;

  // Main thread, after every opening or closing of the stream: drops every
  // queue, then takes `channels` output channels (0: pushes are dropped), the
  // ring size from the sample rate and the silence preloaded into a new
  // queue (factor × latency × rate samples).
  void reset_channels(int channels, double sample_rate, double output_latency_s, double preload_factor);
  int channel_count() const { return channel_count_.load(); }

  // Source thread: queues one plane for one output channel; a channel outside
  // the open ones is ignored, what does not fit is lost.
  void push_samples(const zvr_audioemitter* source, const int16_t* samples, std::size_t frames, int channel);
  // Any thread: the next block fades the source out and erases its queues.
  void remove_emitter(const zvr_audioemitter* source);
  // Any thread: drops the source's queued samples; the next block fades in.
  void flush_emitter(const zvr_audioemitter* source);
  // Any thread: queues the source has (tests and diagnostics).
  int queue_count(const zvr_audioemitter* source) const;

  // Audio thread (or a test in its place).
  void process_block(const t_audioblock& block) override;

  // Level of the last block of an output channel, 0 .. 1 (any thread).
  float level(int channel) const;

  zvr_audioanalysis& analysis() { return analysis_; }

 private:
  struct t_mixerchannel {
    // Guards `queues` and every queue's locked fields; held by the audio
    // thread for the mixing of the channel, by the others only briefly.
    mutable std::mutex mutex;
    std::map<const zvr_audioemitter*, std::shared_ptr<t_emitterqueue>> queues;
  };
  void mix_channel(int c, int16_t* out, std::size_t n);

  const gain_source gains_;
  std::array<t_mixerchannel, max_channels> channels_;
  // Written by reset_channels (main thread), read by every thread.
  std::atomic<int> channel_count_{0};
  std::atomic<std::size_t> ring_samples_{32768};
  std::atomic<std::size_t> preload_samples_{0};
  // Written by the audio thread, read by any thread.
  std::array<std::atomic<float>, max_channels> levels_{};
  // Audio thread only: grows, never shrinks.
  std::vector<int16_t> scratch_;
  zvr_audioanalysis analysis_;  // audio thread only
};
