/*
 * Raw pictures are looked up by fourcc in one format table, and a single planning step turns
 * width, height and row stride into plane offsets and a total size. That total answers
 * picture_bytes and also keeps convert from reading a buffer that is too short. Compressed
 * pictures skip the table: they go through FFmpeg's MJPEG decoder, and the decoded picture is then
 * scaled to the size asked for. The scaling context, decoder, frame and packet are kept between
 * calls and reused, so two threads must not use one converter at once.
 */
#include "platform/capture_backend_convert.h"

#include <linux/videodev2.h>

#include <cstdint>

#include "platform/lazy_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace zvr_platform {

namespace {

// Where the chroma lies: inside the single plane, in two planes after the luma, or in one plane of
// interleaved pairs after it.
enum class t_layout { packed, planar_420, semi_planar_420 };

struct t_format {
  uint32_t fourcc;
  AVPixelFormat av;
  t_layout layout;
  int32_t bytes_per_pixel;  // of the first plane
  bool swap_chroma;         // planar with V before U
};

// V4L2 names bytes in memory order; so does FFmpeg for these formats.
constexpr t_format k_formats[] = {
    {V4L2_PIX_FMT_ARGB32, AV_PIX_FMT_ARGB, t_layout::packed, 4, false},
    {V4L2_PIX_FMT_XRGB32, AV_PIX_FMT_0RGB, t_layout::packed, 4, false},
    {V4L2_PIX_FMT_RGB32, AV_PIX_FMT_0RGB, t_layout::packed, 4, false},
    {V4L2_PIX_FMT_ABGR32, AV_PIX_FMT_BGRA, t_layout::packed, 4, false},
    {V4L2_PIX_FMT_XBGR32, AV_PIX_FMT_BGR0, t_layout::packed, 4, false},
    {V4L2_PIX_FMT_BGR32, AV_PIX_FMT_BGR0, t_layout::packed, 4, false},
    {V4L2_PIX_FMT_RGBA32, AV_PIX_FMT_RGBA, t_layout::packed, 4, false},
    {V4L2_PIX_FMT_RGBX32, AV_PIX_FMT_RGB0, t_layout::packed, 4, false},
    {V4L2_PIX_FMT_BGRA32, AV_PIX_FMT_ABGR, t_layout::packed, 4, false},
    {V4L2_PIX_FMT_BGRX32, AV_PIX_FMT_0BGR, t_layout::packed, 4, false},
    {V4L2_PIX_FMT_RGB24, AV_PIX_FMT_RGB24, t_layout::packed, 3, false},
    {V4L2_PIX_FMT_BGR24, AV_PIX_FMT_BGR24, t_layout::packed, 3, false},
    {V4L2_PIX_FMT_RGB565, AV_PIX_FMT_RGB565LE, t_layout::packed, 2, false},
    {V4L2_PIX_FMT_YUYV, AV_PIX_FMT_YUYV422, t_layout::packed, 2, false},
    {V4L2_PIX_FMT_UYVY, AV_PIX_FMT_UYVY422, t_layout::packed, 2, false},
    {V4L2_PIX_FMT_YVYU, AV_PIX_FMT_YVYU422, t_layout::packed, 2, false},
    {V4L2_PIX_FMT_GREY, AV_PIX_FMT_GRAY8, t_layout::packed, 1, false},
    {V4L2_PIX_FMT_YUV420, AV_PIX_FMT_YUV420P, t_layout::planar_420, 1, false},
    {V4L2_PIX_FMT_YVU420, AV_PIX_FMT_YUV420P, t_layout::planar_420, 1, true},
    {V4L2_PIX_FMT_NV12, AV_PIX_FMT_NV12, t_layout::semi_planar_420, 1, false},
    {V4L2_PIX_FMT_NV21, AV_PIX_FMT_NV21, t_layout::semi_planar_420, 1, false},
};

// Null stands for a fourcc outside the table, which includes the compressed ones, so each caller
// tests the result before using it.
const t_format* find_format(uint32_t fourcc) {
  for (const t_format& f : k_formats)
    if (f.fourcc == fourcc) return &f;
  return nullptr;
}

// Plane offsets and strides of a picture; false when the layout is impossible.
struct t_planes {
  // Counted from the start of the picture and kept in the order Y, U, V, whichever chroma plane
  // comes first in memory.
  std::size_t offset[3] = {0, 0, 0};
  int stride[3] = {0, 0, 0};
  int count = 1;
  std::size_t total = 0;
};

// The fewest bytes a row of the first plane can take, without padding. For width 5, YUYV needs
// three pairs, 12 bytes, and RGB24 needs 15.
int64_t row_bytes(const t_format& f, int32_t width) {
  // Packed 4:2:2 rows hold whole pixel pairs.
  if (f.av == AV_PIX_FMT_YUYV422 || f.av == AV_PIX_FMT_UYVY422 || f.av == AV_PIX_FMT_YVYU422)
    return static_cast<int64_t>((width + 1) / 2) * 4;
  return static_cast<int64_t>(width) * f.bytes_per_pixel;
}

// Expects a fresh t_planes: the packed case sets only the first stride and the total and relies on
// the defaults for the rest.
bool plan(const t_format& f, int32_t width, int32_t height, int32_t bytes_per_line, t_planes& p) {
  if (width <= 0 || height <= 0 || bytes_per_line <= 0) return false;
  // With a shorter stride the rows would overlap, and the last one would be read beyond the
  // computed total.
  if (bytes_per_line < row_bytes(f, width)) return false;
  const std::size_t luma = static_cast<std::size_t>(bytes_per_line) * static_cast<std::size_t>(height);
  // Rounded up so that an odd last row keeps its chroma: height 5 has 3 chroma rows.
  const std::size_t chroma_rows = static_cast<std::size_t>((height + 1) / 2);
  p.stride[0] = bytes_per_line;
  switch (f.layout) {
    case t_layout::packed:
      p.total = luma;
      break;
    case t_layout::planar_420: {
      const int chroma_stride = bytes_per_line / 2;
      // Halving an odd stride can lose a sample: width 5 with stride 5 gives 2 chroma bytes where
      // 3 are needed, so the layout is refused.
      if (chroma_stride < (width + 1) / 2) return false;
      const std::size_t chroma = static_cast<std::size_t>(chroma_stride) * chroma_rows;
      p.count = 3;
      // YVU420 at 640 x 480 with stride 640 has 307200 luma bytes and 76800 per chroma plane, so V
      // starts at 307200, U at 384000, and the total is 460800.
      p.offset[1] = luma + (f.swap_chroma ? chroma : 0);
      p.offset[2] = luma + (f.swap_chroma ? 0 : chroma);
      p.stride[1] = p.stride[2] = chroma_stride;
      p.total = luma + 2 * chroma;
      break;
    }
    case t_layout::semi_planar_420:
      p.count = 2;
      p.offset[1] = luma;
      // Each chroma pair covers two pixels with two bytes, so its rows are as long as the luma
      // rows.
      p.stride[1] = bytes_per_line;
      p.total = luma + static_cast<std::size_t>(bytes_per_line) * chroma_rows;
      break;
  }
  return true;
}

}  // namespace

capture_converter::~capture_converter() {
  // Only what was made: a converter that never ran must not load the libraries.
  if (context_) sws_freeContext(context_);
  if (decoder_) avcodec_free_context(&decoder_);
  if (decoded_) av_frame_free(&decoded_);
  if (packet_) av_packet_free(&packet_);
}

bool capture_converter::is_compressed(uint32_t fourcc) {
  return fourcc == V4L2_PIX_FMT_MJPEG || fourcc == V4L2_PIX_FMT_JPEG;
}

bool capture_converter::supports(uint32_t fourcc) { return is_compressed(fourcc) || find_format(fourcc) != nullptr; }

// Leaves the picture in decoded_, where convert reads it; the next call replaces it.
bool capture_converter::decode(const uint8_t* data, std::size_t size) {
  if (!decoder_) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!codec) return false;
    decoder_ = avcodec_alloc_context3(codec);
    decoded_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!decoder_ || !decoded_ || !packet_ || avcodec_open2(decoder_, codec, nullptr) < 0) {
      avcodec_free_context(&decoder_);
      return false;
    }
  }
  // The packet's size is an int, so the data and its padding together must stay within that range.
  if (size == 0 || size > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return false;
  // FFmpeg's readers may run past the end of the data, so the bytes are copied to where a zeroed
  // tail can follow. The packet's size leaves that tail out.
  padded_.assign(data, data + size);
  padded_.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  packet_->data = padded_.data();
  packet_->size = static_cast<int>(size);
  const int sent = avcodec_send_packet(decoder_, packet_);
  // Drops the previous picture, so a failed decode cannot pass it off as the new one.
  av_frame_unref(decoded_);
  // One picture per packet: a picture that does not come out at once is lost.
  return sent >= 0 && avcodec_receive_frame(decoder_, decoded_) == 0 && decoded_->width > 0 &&
         decoded_->height > 0;
}

// Uses the same plan as convert, so a buffer of this size passes the size check there.
std::size_t capture_converter::picture_bytes(uint32_t fourcc, int32_t width, int32_t height,
                                             int32_t bytes_per_line) {
  const t_format* f = find_format(fourcc);
  t_planes p;
  if (!f || !plan(*f, width, height, bytes_per_line, p)) return 0;
  return p.total;
}

// YUV420 at width 5 gives 6, whose half holds the three chroma samples that plan asks for.
int32_t capture_converter::minimal_bytes_per_line(uint32_t fourcc, int32_t width) {
  const t_format* f = find_format(fourcc);
  if (!f || width <= 0) return 0;
  // Planar rows of odd width round up so that the chroma rows fit.
  const int64_t bytes = f->layout == t_layout::planar_420 ? (width + 1) / 2 * 2 : row_bytes(*f, width);
  return bytes > INT32_MAX ? 0 : static_cast<int32_t>(bytes);
}

bool capture_converter::usable(std::string* why) { return lazy_group_usable(t_lazy_group::picture_conversion, why); }

bool capture_converter::convert(uint32_t fourcc, int32_t width, int32_t height, int32_t bytes_per_line,
                                const uint8_t* data, std::size_t size, std::vector<uint8_t>& out) {
  if (is_compressed(fourcc)) {
    if (!data || width <= 0 || height <= 0 || !decode(data, size)) return false;
    // Gives back the old context while the parameters stay the same, otherwise frees it and makes
    // another, so the result must replace context_ even when it is null.
    context_ = sws_getCachedContext(context_, decoded_->width, decoded_->height,
                                    static_cast<AVPixelFormat>(decoded_->format), width, height, AV_PIX_FMT_ARGB,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context_) return false;
    // Resized only once the decode and the context have succeeded, so failing at either leaves the
    // caller's buffer as it was.
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    uint8_t* target[4] = {out.data(), nullptr, nullptr, nullptr};
    const int target_stride[4] = {width * 4, 0, 0, 0};
    return sws_scale(context_, decoded_->data, decoded_->linesize, 0, decoded_->height, target, target_stride) ==
           height;
  }
  const t_format* f = find_format(fourcc);
  t_planes p;
  // The order matters: plan needs a known format, and p.total means something only after plan has
  // succeeded.
  if (!f || !data || !plan(*f, width, height, bytes_per_line, p) || size < p.total) return false;
  context_ = sws_getCachedContext(context_, width, height, f->av, width, height, AV_PIX_FMT_ARGB, SWS_POINT,
                                  nullptr, nullptr, nullptr);
  if (!context_) return false;
  out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const uint8_t* source[4] = {nullptr, nullptr, nullptr, nullptr};
  int source_stride[4] = {0, 0, 0, 0};
  // Planes beyond p.count stay null with stride 0.
  for (int i = 0; i < p.count; ++i) {
    source[i] = data + p.offset[i];
    source_stride[i] = p.stride[i];
  }
  uint8_t* target[4] = {out.data(), nullptr, nullptr, nullptr};
  const int target_stride[4] = {width * 4, 0, 0, 0};
  // swscale returns the number of rows written; fewer than height means an incomplete picture.
  return sws_scale(context_, source, source_stride, 0, height, target, target_stride) == height;
}

}  // namespace zvr_platform
