// A movie's frames through blockpack's fast DXT5 encoder the way an encoding
// job treats them: decode (FFmpeg, its own threads), convert to RGBA, DXT5 on
// the library's pool, LZ4 slice packing; wall and CPU time of the whole run
// and the PSNR of the decoded blocks against the RGBA frames. Also measures
// the PSNR of another movie's frames (a peer encoder's output) against the
// same source frames. Driven by scripts/bench-encoder.sh.
//   clip_encode_bench encode <clip> <threads>
//   clip_encode_bench psnr <clip> <movie>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "blockpack.h"
#include "dxt5_block_decoder.h"

namespace {

struct format_closer {
  void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct codec_freer {
  void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct frame_freer {
  void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct packet_freer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct scaler_freer {
  void operator()(SwsContext* p) const { sws_freeContext(p); }
};

// Video frames of a movie as RGBA, in order.
class rgba_frames {
 public:
  // threads: the decoder's, 0 for as many as FFmpeg likes.
  rgba_frames(const std::string& path, int threads) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return;
    format_.reset(format);
    if (avformat_find_stream_info(format, nullptr) < 0) return;
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec) return;
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_ || avcodec_parameters_to_context(codec_.get(), format->streams[stream_]->codecpar) < 0) return;
    codec_->thread_count = threads;
    if (avcodec_open2(codec_.get(), codec, nullptr) < 0) return;
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    ok_ = frame_ && packet_;
  }

  bool ok() const { return ok_; }
  int width() const { return codec_ ? codec_->width : 0; }
  int height() const { return codec_ ? codec_->height : 0; }

  // The next frame into rgba (width x height x 4); false at the end.
  bool next(std::vector<unsigned char>& rgba) {
    if (!ok_) return false;
    while (true) {
      const int got = avcodec_receive_frame(codec_.get(), frame_.get());
      if (got == 0) return convert(rgba);
      if (got != AVERROR(EAGAIN)) return false;
      if (flushing_) return false;
      const int read = av_read_frame(format_.get(), packet_.get());
      if (read < 0) {
        flushing_ = true;
        avcodec_send_packet(codec_.get(), nullptr);
        continue;
      }
      if (packet_->stream_index == stream_) avcodec_send_packet(codec_.get(), packet_.get());
      av_packet_unref(packet_.get());
    }
  }

 private:
  bool convert(std::vector<unsigned char>& rgba) {
    const int w = frame_->width, h = frame_->height;
    scaler_.reset(sws_getCachedContext(scaler_.release(), w, h, static_cast<AVPixelFormat>(frame_->format), w, h,
                                       AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler_) return false;
    rgba.resize(static_cast<std::size_t>(w) * h * 4);
    uint8_t* planes[1] = {rgba.data()};
    const int lines[1] = {w * 4};
    sws_scale(scaler_.get(), frame_->data, frame_->linesize, 0, h, planes, lines);
    av_frame_unref(frame_.get());
    return true;
  }

  std::unique_ptr<AVFormatContext, format_closer> format_;
  std::unique_ptr<AVCodecContext, codec_freer> codec_;
  std::unique_ptr<AVFrame, frame_freer> frame_;
  std::unique_ptr<AVPacket, packet_freer> packet_;
  std::unique_ptr<SwsContext, scaler_freer> scaler_;
  int stream_ = -1;
  bool ok_ = false;
  bool flushing_ = false;
};

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Squared error over the colour channels of two RGBA frames.
struct colour_error {
  double sum = 0;
  double samples = 0;
  void add(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
      for (int c = 0; c < 3; ++c) {
        const double d = static_cast<double>(a[i + c]) - b[i + c];
        sum += d * d;
      }
    samples += static_cast<double>(std::min(a.size(), b.size()) / 4 * 3);
  }
  double psnr() const {
    if (samples == 0) return 0;
    if (sum == 0) return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 * samples / sum);
  }
};

int encode(const std::string& clip, int threads) {
  mt_set_threadpool_size(threads);
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = cpu_seconds();
  rgba_frames frames(clip, threads);  // as many decoding threads as ffmpeg -threads gives its peer
  if (!frames.ok()) {
    std::fprintf(stderr, "cannot decode %s\n", clip.c_str());
    return 1;
  }
  std::vector<unsigned char> rgba, blocks, stream;
  colour_error error;
  double dxt5_seconds = 0, pack_seconds = 0, check_seconds = 0;
  long frame_count = 0, packed_bytes = 0;
  while (frames.next(rgba)) {
    const int w = frames.width(), h = frames.height();
    blocks.resize(static_cast<std::size_t>(blockpack_dxt5_size(w, h)));
    stream.resize(static_cast<std::size_t>(blockpack_compress_bound(static_cast<long>(blocks.size()), 1)));
    const auto encode_start = std::chrono::steady_clock::now();
    mt_compress_dxt5_fastdxtc(rgba.data(), blocks.data(), w, h);
    const auto pack_start = std::chrono::steady_clock::now();
    packed_bytes += mt_compress(blocks.data(), static_cast<long>(blocks.size()), stream.data(),
                                static_cast<long>(stream.size()), 1);
    const auto encode_end = std::chrono::steady_clock::now();
    dxt5_seconds += std::chrono::duration<double>(pack_start - encode_start).count();
    pack_seconds += std::chrono::duration<double>(encode_end - pack_start).count();
    // Checking the quality is not part of encoding: its time is taken out.
    error.add(rgba, blockpack::decode_dxt5_image(blocks.data(), w, h));
    check_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - encode_end).count();
    ++frame_count;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - check_seconds;
  const double cpu = cpu_seconds() - cpu_start - check_seconds;  // the check runs on this thread alone
  std::printf("frames %ld wall %.3f cpu %.3f dxt5_wall %.3f lz4_wall %.3f psnr %.3f bytes %ld\n", frame_count, wall,
              cpu, dxt5_seconds, pack_seconds, error.psnr(), packed_bytes);
  mt_set_threadpool_size(0);
  return frame_count > 0 ? 0 : 1;
}

int compare(const std::string& clip, const std::string& movie) {
  rgba_frames source(clip, 0), encoded(movie, 0);
  if (!source.ok() || !encoded.ok()) {
    std::fprintf(stderr, "cannot decode %s or %s\n", clip.c_str(), movie.c_str());
    return 1;
  }
  std::vector<unsigned char> a, b;
  colour_error error;
  long frame_count = 0;
  while (source.next(a) && encoded.next(b)) {
    error.add(a, b);
    ++frame_count;
  }
  std::printf("frames %ld psnr %.3f\n", frame_count, error.psnr());
  return frame_count > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "encode") == 0) return encode(argv[2], std::atoi(argv[3]));
  if (argc == 4 && std::strcmp(argv[1], "psnr") == 0) return compare(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s encode <clip> <threads> | psnr <clip> <movie>\n", argv[0]);
  return 2;
}
