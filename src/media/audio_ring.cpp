/*
 * A ring of 16-bit samples for one writing and one reading thread, without a lock. Both positions
 * only grow; their difference is the fill, and masking them gives the place in the buffer. The
 * writer alone moves the write position and the reader alone the read position, through read or
 * discard_to.
 */
#include "media/audio_ring.h"

#include <algorithm>
#include <cstring>

namespace {
// Masking replaces the modulo only for a power of two: 22050 gives 32768, and 0 gives 1.
std::size_t power_of_two_not_below(std::size_t n) {
  std::size_t size = 1;
  while (size < n) size <<= 1;
  return size;
}
}  // namespace

zvr_audioring::zvr_audioring(std::size_t min_samples)
    : data_(new int16_t[power_of_two_not_below(min_samples)]()), mask_(power_of_two_not_below(min_samples) - 1) {}

std::size_t zvr_audioring::available() const {
  return static_cast<std::size_t>(write_pos_.load(std::memory_order_acquire) -
                                  read_pos_.load(std::memory_order_acquire));
}

std::size_t zvr_audioring::write(const int16_t* samples, std::size_t count) {
  const uint64_t w = write_pos_.load(std::memory_order_relaxed);
  const uint64_t r = read_pos_.load(std::memory_order_acquire);
  // With capacity 8, w = 14 and r = 10, four places are free. Writing starts at 14 & 7 = 6, so two
  // samples go to the end and two to the front. What does not fit is left out of the returned
  // count.
  const std::size_t n = std::min(count, capacity() - static_cast<std::size_t>(w - r));
  const std::size_t start = static_cast<std::size_t>(w) & mask_;
  const std::size_t first = std::min(n, capacity() - start);  // up to the end, then from the front
  if (samples) {
    std::memcpy(&data_[start], samples, first * sizeof(int16_t));
    std::memcpy(&data_[0], samples + first, (n - first) * sizeof(int16_t));
  } else {
    std::memset(&data_[start], 0, first * sizeof(int16_t));
    std::memset(&data_[0], 0, (n - first) * sizeof(int16_t));
  }
  // Stored after the copy with release order, so a reader that sees the new position also sees the
  // samples.
  write_pos_.store(w + n, std::memory_order_release);
  return n;
}

std::size_t zvr_audioring::write_silence(std::size_t count) { return write(nullptr, count); }

std::size_t zvr_audioring::read(int16_t* into, std::size_t count) {
  const uint64_t r = read_pos_.load(std::memory_order_relaxed);
  const uint64_t w = write_pos_.load(std::memory_order_acquire);
  const std::size_t n = std::min(count, static_cast<std::size_t>(w - r));
  const std::size_t start = static_cast<std::size_t>(r) & mask_;
  const std::size_t first = std::min(n, capacity() - start);
  std::memcpy(into, &data_[start], first * sizeof(int16_t));
  std::memcpy(into + first, &data_[0], (n - first) * sizeof(int16_t));
  // Releases the places only after they were copied out; the writer may overwrite them from here
  // on.
  read_pos_.store(r + n, std::memory_order_release);
  return n;
}

void zvr_audioring::discard_to(uint64_t position) {
  const uint64_t r = read_pos_.load(std::memory_order_relaxed);
  const uint64_t w = write_pos_.load(std::memory_order_acquire);
  // Never moves back or past the written samples: with r = 100 and w = 300, position 50 leaves 100
  // and position 400 gives 300.
  read_pos_.store(std::max(r, std::min(position, w)), std::memory_order_release);
}
