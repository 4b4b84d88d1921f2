/*
 * Reads a movie frame by frame through a zvr_moviereader and turns the frame read last into
 * tightly packed B, G, R, A bytes. open() makes the reader and takes the picture size from it,
 * next_frame() advances, and picture() converts the frame the reader holds at that moment. The
 * reader pointer doubles as the open flag: a failed open or close() leaves it null, and calls that
 * need it then answer 0, null or rs_not_open.
 */
#include "standalone_encoder/encoder_movie_source.h"

#include <algorithm>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

zvrse_movie_source::zvrse_movie_source(const std::string& file_name) : name_(file_name) {}

std::function<int32_t(int32_t, int32_t)>& zvrse_movie_source::read_fault() {
  static std::function<int32_t(int32_t, int32_t)> hook;
  return hook;
}

int32_t zvrse_movie_source::open() {
  // Counted before anything can fail, so a failed open counts too. rewind() also comes through
  // here: the first pass over a movie is open 1, the pass after one rewind is open 2.
  ++opens_;
  reads_ = 0;
  reader_ = std::make_unique<zvr_moviereader>(name_);
  // One movie at a time: the decoder may use every core, the player's rule
  // (one thread below high bit rates) would leave the frame workers waiting.
  reader_->video_decoding_threads = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  const int32_t code = reader_->open();
  if (code != rs_ok) {
    reader_.reset();
    return code;
  }
  if (reader_->video_stream < 0) {
    reader_.reset();
    return rs_no_stream;
  }
  // Kept for the whole pass: picture() scales to this size even if a later frame has another one.
  // close() leaves both values as they are.
  width_ = reader_->video_width();
  height_ = reader_->video_height();
  return rs_ok;
}

double zvrse_movie_source::frame_rate() const { return reader_ ? reader_->frame_rate() : 0.0; }

int64_t zvrse_movie_source::duration_ms() const { return reader_ ? reader_->duration_ms : 0; }

int64_t zvrse_movie_source::bit_rate_kbits() const {
  return reader_ && reader_->format ? reader_->format->bit_rate / 1000 : 0;
}

int32_t zvrse_movie_source::next_frame() {
  if (!reader_) return rs_not_open;
  ++reads_;
  // The hook answers before the reader is touched, so a faked error uses up a read count but no
  // frame.
  if (read_fault())
    if (const int32_t code = read_fault()(opens_, reads_)) return code;
  return reader_->next_video_frame();
}

double zvrse_movie_source::frame_time() const { return reader_ ? reader_->video_position_ms * 0.001 : 0.0; }

int32_t zvrse_movie_source::rewind() {
  // Opened anew rather than sought: the first read is then the stream's
  // first frame for every container, whatever its key frames and timestamps.
  close();
  return open();
}

const uint8_t* zvrse_movie_source::picture() {
  if (!reader_ || !reader_->current_picture || width_ <= 0 || height_ <= 0) return nullptr;
  const AVFrame& frame = *reader_->current_picture;
  // release() gives up the old context first, because sws_getCachedContext either returns that
  // same context or frees it; a reset() that still owned it would free it a second time.
  reader_->converter.reset(sws_getCachedContext(reader_->converter.release(), frame.width, frame.height,
                                                static_cast<AVPixelFormat>(frame.format), width_, height_,
                                                AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!reader_->converter) return nullptr;
  // The buffer is reused, so a returned pointer holds only until the next picture() call. 1920 x
  // 1080 takes 8294400 bytes.
  bgra_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  uint8_t* planes[4] = {bgra_.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {width_ * 4, 0, 0, 0};
  const int rows = sws_scale(reader_->converter.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
  // Fewer rows than asked for means a partly written picture, which is withheld.
  return rows == height_ ? bgra_.data() : nullptr;
}

void zvrse_movie_source::close() { reader_.reset(); }

wxString zvrse_movie_source::error_text(int32_t code) {
  switch (code) {
    case rs_ok: return "no error";
    case rs_format_unsupported: return "no stream information or a picture size of 0";
    case rs_no_stream: return "no video stream";
    case rs_codec_unsupported: return "no video decoder for the stream";
    case rs_end_of_input: return "end of stream";
    case rs_queue_empty: return "no packet to decode";
    case rs_not_open: return "movie not open";
    case rs_decode_error: return "decoding failed";
    case rs_file_open_error: return "file cannot be opened";
    case rs_bad_argument: return "bad argument";
    case rs_already_open: return "movie already open";
    default: return wxString::Format("error %d", code);
  }
}
