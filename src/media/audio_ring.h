#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// A sound queue's FIFO of 16-bit samples for exactly one writer thread (the
// source) and one reader thread (the audio thread): no lock for the data, the
// two positions are published with release/acquire. The capacity is a power
// of two; what does not fit is dropped by the writer.
class zvr_audioring {
 public:
  // Capacity in samples: the smallest power of two not below `min_samples` (at least 1).
  explicit zvr_audioring(std::size_t min_samples);
  zvr_audioring(const zvr_audioring&) = delete;
  zvr_audioring& operator=(const zvr_audioring&) = delete;

  std::size_t capacity() const { return mask_ + 1; }

  // Writer: copies as many of the samples as there is room for; returns how many.
  std::size_t write(const int16_t* samples, std::size_t count);
  // Writer: `count` zero samples, as far as they fit.
  std::size_t write_silence(std::size_t count);
  // Reader: takes up to `count` samples; returns how many.
  std::size_t read(int16_t* into, std::size_t count);
  // Reader: drops everything written before the writer reached `position`.
  void discard_to(uint64_t position);

  // Samples ready for the reader (any thread; a snapshot).
  std::size_t available() const;
  // Total samples written so far (any thread; a snapshot).
  uint64_t write_position() const { return write_pos_.load(std::memory_order_acquire); }

 private:
  std::unique_ptr<int16_t[]> data_;
  const std::size_t mask_;
  // Counters that only grow; the storage index is counter & mask_.
  std::atomic<uint64_t> write_pos_{0};  // written by the writer, read by the reader
  std::atomic<uint64_t> read_pos_{0};   // written by the reader, read by the writer
};
