#pragma once
#include <cstdint>

// One block of the audio stream as the stream callback hands it on: one
// 16-bit buffer per channel (non-interleaved), output already silent.
struct t_audioblock {
  const int16_t* const* input;  // null without an input device
  int input_channels;
  int16_t* const* output;  // null without an output device
  int output_channels;
  unsigned long frames;
};

// What runs inside the audio stream for every block: the mixing of the sound
// sources and the analysis of the input. Called on the audio thread, so an
// implementation takes no lock that another thread holds for long and
// allocates nothing in the steady state.
class zvr_audioblock_sink {
 public:
  virtual ~zvr_audioblock_sink() = default;
  virtual void process_block(const t_audioblock& block) = 0;
};
