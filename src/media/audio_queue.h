#pragma once
#include <cstddef>
#include <cstdint>

#include "media/audio_ring.h"

// The sound queue of one source on one output channel. The mixer holds it
// through a shared pointer, and so does a push while it writes outside the
// channel's lock: the audio thread may erase the queue from its channel
// meanwhile, and the ring then lives until the push is done with it.
struct t_emitterqueue {
  explicit t_emitterqueue(std::size_t ring_samples) : ring(ring_samples) {}

  // The fields below are guarded by the channel's mutex.
  bool remove = false;         // set by remove_emitter; the next block fades out and erases
  double last_gain = 0.0;      // the gain reached at the end of the previous block
  bool flush_pending = false;  // set by flush_emitter; the audio thread drops up to flush_to
  uint64_t flush_to = 0;

  // Written by the source's thread, read by the audio thread (no lock).
  zvr_audioring ring;
};
