#pragma once
#include <cstdint>

#include "media/movie_reader.h"

// Converts a decoder's pictures for its ring texture by each picture's own
// format and size: a stream may change its pixel format mid-way (files
// joined end to end), and a conversion set up for the first format would
// read the later pictures' planes by the wrong geometry, past their end.
// One decoder thread uses it.
class t_picture_converter {
 public:
  // The picture as w x h BGRA rows `row_bytes` apart at `out` (negative:
  // the rows run upwards from `out`, the last one); false when
  // no conversion exists for its format.
  bool to_bgra(const AVFrame& picture, uint8_t* out, int32_t row_bytes);
  // The picture as YUV 4:2:0 planes: the picture itself when it is one,
  // else a converted copy that lives until the next call; null when no
  // conversion exists.
  const AVFrame* as_yuv420(const AVFrame& picture);

 private:
  // The conversion from the picture to `target`, kept while they stay.
  bool prepare(const AVFrame& picture, int32_t target);

  t_ffmpeg_ptr<SwsContext> context_;
  t_ffmpeg_ptr<AVFrame> planes_;  // the converted 4:2:0 copy
};
