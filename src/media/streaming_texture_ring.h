#pragma once
#include <cstdint>
#include <deque>
#include <map>

#include "media/streaming_texture.h"

// A streaming texture that keeps the pictures of recent frame numbers, so
// slow motion and reverse playback show frames already uploaded. Main thread
// only, apart from the producer side of the base.
class zvr_ringstreamtexture : public zvr_streamtexture {
 public:
  // The frame number of sources without frame numbers (live capture asks
  // with -33): every newly produced frame is shown under it.
  static constexpr uint32_t live_frame_number = static_cast<uint32_t>(-33);

  zvr_ringstreamtexture() = default;
  ~zvr_ringstreamtexture() override;

  unsigned int get_frame_texture(uint32_t frame_number, double speed);
  void on_buffer_flip() override;

  uint32_t get_keep() const { return keep; }
  std::size_t frame_count() const { return frames.size(); }
  bool holds_frame(uint32_t frame_number) const { return frames.count(frame_number) != 0; }

 private:
  bool is_frame_texture(unsigned int name) const;
  void forget_frame(uint32_t frame_number);

  std::map<uint32_t, unsigned int> frames;  // frame number -> pooled texture
  std::deque<uint32_t> order;               // insertion order, oldest first
  unsigned int current = 0;                 // returned last
  uint32_t keep = 1;                        // never shrinks while the ring lives
};
