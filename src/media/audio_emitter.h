#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

class zvr_audiomixer;

// Base of every sound source (the movie decoder threads). The mixer knows a
// source by its address and reads only its gain.
class zvr_audioemitter {
 public:
  virtual ~zvr_audioemitter() = default;

  // Source thread, for every decoded block: `bytes` of interleaved 16-bit
  // samples with `channels` channels, source channel i going to output
  // channel first_output + i. Dropped while no stream is open, and while
  // no audio manager exists (a source never creates one).
  void play_samples(int channels, float gain, int first_output, std::size_t bytes, const int16_t* interleaved);
  // The same into one mixer (the manager's, or a test's).
  void play_samples(zvr_audiomixer& mixer, int channels, float gain, int first_output, std::size_t bytes,
                    const int16_t* interleaved);

  double get_gain() const { return gain_.load(std::memory_order_relaxed); }
  void set_gain(double gain) { gain_.store(gain, std::memory_order_relaxed); }

 private:
  // Written by the source's thread with each push, read by the audio thread.
  std::atomic<double> gain_{1.0};
};
