#pragma once
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/audio_block.h"
#include "media/audio_manager.h"
#include "media/audio_mixer.h"

namespace zvr_mtest {

// Runs a mixer for every block, as the audio manager's own sink does, and
// keeps what it puts out on channel 0 (audio thread).
class capture_sink : public zvr_audioblock_sink {
 public:
  explicit capture_sink(zvr_audiomixer& mixer, std::size_t capacity = 48000 * 20)
      : mixer_(mixer), samples_(capacity) {}
  void process_block(const t_audioblock& block) override {
    mixer_.process_block(block);
    if (!block.output || block.output_channels < 1) return;
    last_frames_.store(block.frames, std::memory_order_relaxed);
    const std::size_t at = written_.load(std::memory_order_relaxed);
    const std::size_t n = std::min<std::size_t>(block.frames, samples_.size() - at);
    std::copy_n(block.output[0], n, samples_.begin() + static_cast<std::ptrdiff_t>(at));
    written_.store(at + n, std::memory_order_release);
  }
  // Samples kept so far; those below it are final.
  std::size_t written() const { return written_.load(std::memory_order_acquire); }
  bool full() const { return written() == samples_.size(); }
  int16_t at(std::size_t i) const { return samples_[i]; }
  std::vector<int16_t> range(std::size_t from, std::size_t to) const {
    return std::vector<int16_t>(samples_.begin() + static_cast<std::ptrdiff_t>(from),
                                samples_.begin() + static_cast<std::ptrdiff_t>(to));
  }
  std::size_t last_block_frames() const { return last_frames_.load(std::memory_order_relaxed); }

 private:
  zvr_audiomixer& mixer_;
  std::vector<int16_t> samples_;         // written by the audio thread below written_
  std::atomic<std::size_t> written_{0};  // audio thread writes, the test reads
  std::atomic<std::size_t> last_frames_{0};
};

// Amplitude of one frequency in the samples (Goertzel).
inline double tone_amplitude(const std::vector<int16_t>& s, double frequency, double rate) {
  const double w = 2.0 * M_PI * frequency / rate;
  const double c = 2.0 * std::cos(w);
  double s1 = 0.0, s2 = 0.0;
  for (int16_t x : s) {
    const double s0 = x + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  return 2.0 * std::sqrt(std::max(0.0, power)) / static_cast<double>(s.size());
}

// The list position of PortAudio's JACK output device, -1 when it lists none.
inline int jack_output_position(const zvr_audiomanager& audio) {
  const auto& outputs = audio.devices().outputs();
  for (std::size_t i = 0; i < outputs.size(); ++i)
    if (audio.host_api_name(outputs[i]) == L"JACK Audio Connection Kit") return static_cast<int>(i);
  return -1;
}

}  // namespace zvr_mtest
