#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVCodecContext;

namespace zvr_platform {

// MPEG-2 video of RGBA pictures for a network stream: every picture an
// intra picture, 25 pictures per second, YUV 4:2:0 after a bicubic
// conversion. One thread at a time.
class stream_encoder {
 public:
  stream_encoder();
  ~stream_encoder();
  stream_encoder(const stream_encoder&) = delete;
  stream_encoder& operator=(const stream_encoder&) = delete;

  // False with FFmpeg's reason (the codec name when it has no encoder).
  bool open(const std::string& codec_name, int32_t width, int32_t height, int64_t bit_rate, std::string& error);
  // One picture of width x height RGBA pixels (bottom row first when
  // `bottom_up`) into `picture`, whole, whatever its size; pts counts
  // pictures. False when FFmpeg gave no picture (the next call starts afresh).
  bool encode(const uint8_t* rgba, bool bottom_up, std::vector<uint8_t>& picture, int64_t& pts);
  // Why the last encode gave no picture.
  const std::string& last_error() const { return last_error_; }
  const AVCodecContext* codec() const;
  int32_t width() const;
  int32_t height() const;

 private:
  struct state;
  std::unique_ptr<state> state_;
  std::string last_error_;
};

}  // namespace zvr_platform
