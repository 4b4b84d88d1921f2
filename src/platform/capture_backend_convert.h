#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace zvr_platform {

// Turns the pictures of a capture device (a V4L2 pixel format, rows
// `bytes_per_line` apart, padding included) into tightly packed A, R, G, B
// rows through swscale; Motion-JPEG pictures are decoded first (and scaled
// when their size is not the one negotiated). One thread at a time (the
// session's capture thread).
class capture_converter {
 public:
  capture_converter() = default;
  ~capture_converter();
  capture_converter(const capture_converter&) = delete;
  capture_converter& operator=(const capture_converter&) = delete;

  // Whether pictures of that V4L2 pixel format can be converted.
  static bool supports(uint32_t fourcc);
  // Pictures of the format vary in size (Motion-JPEG): no layout applies.
  static bool is_compressed(uint32_t fourcc);
  // The bytes a picture of that layout occupies; 0 for an unknown or
  // compressed format or rows too short for the width.
  static std::size_t picture_bytes(uint32_t fourcc, int32_t width, int32_t height, int32_t bytes_per_line);
  // The shortest row (of the first plane) of that width; 0 for an unknown format.
  static int32_t minimal_bytes_per_line(uint32_t fourcc, int32_t width);

  // Whether the libraries of the conversion can be loaded; false gives
  // "<SONAME>: <the loader's reason>" in `why`. Any thread.
  static bool usable(std::string* why = nullptr);

  // Converts one picture into width x height x 4 bytes of `out` (the session
  // has found the converter usable first). False, with
  // `out` untouched, when the format is unknown, `size` is shorter than the
  // layout needs (a truncated buffer is never read past its end) or a
  // compressed picture does not decode.
  bool convert(uint32_t fourcc, int32_t width, int32_t height, int32_t bytes_per_line, const uint8_t* data,
               std::size_t size, std::vector<uint8_t>& out);

 private:
  bool decode(const uint8_t* data, std::size_t size);

  SwsContext* context_ = nullptr;
  // The Motion-JPEG decoder, made on first use.
  AVCodecContext* decoder_ = nullptr;
  AVFrame* decoded_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::vector<uint8_t> padded_;  // the compressed bytes with the decoder's padding
};

}  // namespace zvr_platform
