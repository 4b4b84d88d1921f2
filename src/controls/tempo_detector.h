#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace soundtouch {
class BPMDetect;
}

// The tempo detector of the audio analysis: a SoundTouch BPMDetect for one
// channel, made by the lower-left panel once an audio stream is open and
// deleted with the panel. One per process, so that the audio thread never
// reaches it through a panel that may be going away.
class zvr_tempo_detector {
 public:
  static zvr_tempo_detector& instance();

  zvr_tempo_detector();
  ~zvr_tempo_detector();
  zvr_tempo_detector(const zvr_tempo_detector&) = delete;
  zvr_tempo_detector& operator=(const zvr_tempo_detector&) = delete;

  // Samples handed to the detector at a time.
  static constexpr std::size_t block_size = 1024;

  // Audio manager: the sample rate of the open stream, 0 once it is closed.
  void set_stream_rate(int32_t rate) { stream_rate.store(rate); }
  int32_t get_stream_rate() const { return stream_rate.load(); }
  bool stream_open() const { return stream_rate.load() > 0; }

  // Main thread: makes the detector for the stream's rate unless it exists.
  void create(int32_t sample_rate);
  void destroy();
  bool exists() const;
  // Audio thread: mono samples, passed on in blocks of block_size; nothing without a detector.
  void feed(const float* samples, std::size_t count);
  // The detected tempo in beats per minute; 0 without a detector.
  float tempo();

  // The detector mutex; recursive, since the panel's tempo report holds it
  // around a tempo query that takes it again.
  std::recursive_mutex& mutex() { return detector_mutex; }

 private:
  mutable std::recursive_mutex detector_mutex;
  // Created, read and deleted by the main thread, fed by the audio thread; under detector_mutex.
  std::unique_ptr<soundtouch::BPMDetect> detector;
  // Written by the audio manager, read by the main thread.
  std::atomic<int32_t> stream_rate{0};
};
