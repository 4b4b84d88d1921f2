/*
 * Turns RGBA pictures into compressed video with FFmpeg, one call per picture. open builds the
 * codec, frame, packet and scaler in a fresh state, and encode passes each picture through scaler,
 * frame and codec and gathers the packets that come out. Opening again drops the earlier encoder
 * and restarts the picture count. The state object always exists, but its pointers stay null until
 * open fills them.
 */
#include "platform/stream_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/lazy_library.h"

namespace zvr_platform {

struct stream_encoder::state {
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  int64_t next_pts = 0;
  ~state() {
    // Only what was made: an encoder that never opened must not load the libraries.
    if (scaler) sws_freeContext(scaler);
    if (packet) av_packet_free(&packet);
    if (frame) av_frame_free(&frame);
    if (codec) avcodec_free_context(&codec);
  }
};

namespace {
std::string av_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}
}  // namespace

stream_encoder::stream_encoder() : state_(std::make_unique<state>()) {}
// Defined here because unique_ptr needs the complete `state` type to delete it, and the header
// only declares that type.
stream_encoder::~stream_encoder() = default;

bool stream_encoder::open(const std::string& codec_name, int32_t width, int32_t height, int64_t bit_rate,
                          std::string& error) {
  state_ = std::make_unique<state>();
  // MPEG-2 carries sides up to 4095.
  if (width <= 0 || height <= 0 || width > 4095 || height > 4095) {
    error = "the picture size " + std::to_string(width) + " x " + std::to_string(height) + " cannot be encoded (1 to 4095 a side)";
    return false;
  }
  std::string why;
  // Asked before the first FFmpeg call below, so a library that cannot be loaded ends in an error
  // text.
  if (!lazy_group_usable(t_lazy_group::picture_conversion, &why)) {
    error = "LZ001: cannot load library " + why;
    return false;
  }
  const AVCodec* codec = avcodec_find_encoder_by_name(codec_name.c_str());
  if (!codec) {
    error = "could not find video codec (" + codec_name + ")";
    return false;
  }
  state& s = *state_;
  s.codec = avcodec_alloc_context3(codec);
  s.frame = av_frame_alloc();
  s.packet = av_packet_alloc();
  if (!s.codec || !s.frame || !s.packet) {
    error = "could not alloc memory";
    return false;
  }
  s.codec->bit_rate = bit_rate;
  s.codec->width = width;
  s.codec->height = height;
  // One tick is one picture, so pts 50 lies two seconds into the stream.
  s.codec->time_base = AVRational{1, 25};
  s.codec->framerate = AVRational{25, 1};
  s.codec->gop_size = 0;  // every picture intra
  s.codec->max_b_frames = 0;
  s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  s.codec->thread_count = 1;
  // Without it the encoder holds one picture back: the stream would show the one before.
  s.codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
  const int opened = avcodec_open2(s.codec, codec, nullptr);
  if (opened < 0) {
    error = "could not open video codec: " + av_text(opened);
    return false;
  }
  // av_frame_get_buffer works out the planes from format, width and height, so these must be set
  // first.
  s.frame->format = s.codec->pix_fmt;
  s.frame->width = width;
  s.frame->height = height;
  if (av_frame_get_buffer(s.frame, 0) < 0) {
    error = "Could not alloc frame";
    return false;
  }
  // Source and target have the same size; only the pixel format changes, with the colour planes
  // reduced to half the width and height. The scaler is made last, so encode can take a non-null
  // one as the sign that open got all the way through.
  s.scaler = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, s.codec->pix_fmt, SWS_BICUBIC, nullptr,
                            nullptr, nullptr);
  if (!s.scaler) {
    error = "no conversion from RGBA";
    return false;
  }
  return true;
}

const AVCodecContext* stream_encoder::codec() const { return state_->codec; }
int32_t stream_encoder::width() const { return state_->codec ? state_->codec->width : 0; }
int32_t stream_encoder::height() const { return state_->codec ? state_->codec->height : 0; }

// `rgba` must hold width x height x 4 bytes with no padding between rows. `pts` is written only
// when a packet arrives.
bool stream_encoder::encode(const uint8_t* rgba, bool bottom_up, std::vector<uint8_t>& picture, int64_t& pts) {
  state& s = *state_;
  picture.clear();
  if (!s.codec || !s.scaler || !rgba) return false;
  // The encoder may still hold a reference to the previous picture's buffer; this gives the frame
  // a buffer of its own before it is overwritten.
  if (av_frame_make_writable(s.frame) < 0) {
    last_error_ = "the picture buffer is not writable";
    return false;
  }
  const int w = s.codec->width, h = s.codec->height;
  const int line = w * 4;
  // A bottom-up picture is flipped without a copy by starting at its last row and stepping
  // backwards. With w = 2 and h = 3 a line is 8 bytes, so the rows are read at offsets 16, 8 and
  // 0.
  const uint8_t* rows[1] = {bottom_up ? rgba + static_cast<std::size_t>(line) * static_cast<std::size_t>(h - 1) : rgba};
  const int strides[1] = {bottom_up ? -line : line};
  sws_scale(s.scaler, rows, strides, 0, h, s.frame->data, s.frame->linesize);
  s.frame->pts = s.next_pts;
  const int sent = avcodec_send_frame(s.codec, s.frame);
  if (sent < 0) {
    last_error_ = av_text(sent);
    return false;
  }
  // Advanced only after the codec took the frame, so a refused picture leaves no gap in the count.
  ++s.next_pts;
  bool got = false;
  for (;;) {
    const int r = avcodec_receive_packet(s.codec, s.packet);
    // Once a packet has come, a negative result is the normal end of the loop, as the codec wants
    // the next frame. It is kept as an error only when this picture gave nothing.
    if (r < 0) {
      if (!got) last_error_ = av_text(r);
      break;
    }
    picture.insert(picture.end(), s.packet->data, s.packet->data + s.packet->size);
    pts = s.packet->pts;
    got = true;
    av_packet_unref(s.packet);
  }
  return got;
}

}  // namespace zvr_platform
