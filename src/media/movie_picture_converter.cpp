/*
 * Changes a decoded picture's pixel format at unchanged width and height. Both public conversions
 * first have prepare fit the one shared scaling context to the picture, then scale all its rows in
 * a single call. Alternating between the two targets therefore rebuilds the context each time.
 */
#include "media/movie_picture_converter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

bool t_picture_converter::prepare(const AVFrame& picture, int32_t target) {
  if (picture.width < 1 || picture.height < 1 || picture.format < 0) return false;
  // Keeps the context while format and size stay, else frees it and makes a new one.
  context_.reset(sws_getCachedContext(context_.release(), picture.width, picture.height,
                                      static_cast<AVPixelFormat>(picture.format), picture.width, picture.height,
                                      static_cast<AVPixelFormat>(target), SWS_BICUBIC, nullptr, nullptr, nullptr));
  return context_ != nullptr;
}

bool t_picture_converter::to_bgra(const AVFrame& picture, uint8_t* out, int32_t row_bytes) {
  if (!prepare(picture, AV_PIX_FMT_BGRA)) return false;
  // BGRA is packed, so only the first plane and stride are used.
  uint8_t* const planes[4] = {out, nullptr, nullptr, nullptr};
  const int lines[4] = {row_bytes, 0, 0, 0};
  return sws_scale(context_.get(), picture.data, picture.linesize, 0, picture.height, planes, lines) == picture.height;
}

const AVFrame* t_picture_converter::as_yuv420(const AVFrame& picture) {
  if (picture.format == AV_PIX_FMT_YUV420P) return &picture;
  if (!prepare(picture, AV_PIX_FMT_YUV420P)) return nullptr;
  // A copy of the same size is reused, so the next conversion overwrites the pixels handed out
  // before.
  if (!planes_ || planes_->width != picture.width || planes_->height != picture.height) {
    planes_.reset(av_frame_alloc());
    if (!planes_) return nullptr;
    planes_->format = AV_PIX_FMT_YUV420P;
    planes_->width = picture.width;
    planes_->height = picture.height;
    if (av_frame_get_buffer(planes_.get(), 0) < 0) {
      // Without this, the frame without buffers would pass the size check on the next call.
      planes_.reset();
      return nullptr;
    }
  }
  if (sws_scale(context_.get(), picture.data, picture.linesize, 0, picture.height, planes_->data, planes_->linesize) !=
      picture.height)
    return nullptr;
  return planes_.get();
}
