// The network stream's encoder and RTP sender beside ffmpeg's own on the
// same pictures (scripts/bench-stream.sh): 1280 x 720 RGBA pictures (ten
// distinct moving patterns, cycled) encoded as intra-only MPEG-2 at
// 4.6 Mbit/s and packed as RTP to a loopback port nobody listens on, as
// fast as they go; ffmpeg reads the same ten pictures from a file, looped,
// with `-c:v mpeg2video -g 0 -f rtp`, one thread each. Reported: CPU time
// per picture of both (user + system) and their ratio (goal: the stream
// at most 1.1 x ffmpeg's), and the stream's wall time per picture against
// the 40 ms a 25 fps stream has.
//
// Usage: stream_encoder_bench [pictures]  (250)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtp_multicast_sender.h"
#include "platform/stream_encoder.h"

namespace {

constexpr int w = 1280, h = 720, distinct = 10;

double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::vector<uint8_t> picture(int k) {
  std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      const int xs = x + 13 * k;
      p[0] = static_cast<uint8_t>(xs * 255 / w);
      p[1] = static_cast<uint8_t>(y * 255 / h);
      p[2] = static_cast<uint8_t>(((xs / 40) + (y / 40)) % 2 ? 220 : 30);
      p[3] = 255;
    }
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  const int pictures = argc > 1 ? std::max(distinct, std::atoi(argv[1])) : 250;
  std::vector<std::vector<uint8_t>> frames;
  for (int k = 0; k < distinct; ++k) frames.push_back(picture(k));

  // ---- the stream ----
  zvr_platform::stream_encoder encoder;
  zvr_platform::rtp_multicast_sender sender;
  std::string why;
  if (!encoder.open("mpeg2video", w, h, 4608000, why) || !sender.open(encoder, "127.0.0.1", 47000, 7, why)) {
    std::fprintf(stderr, "set-up failed: %s\n", why.c_str());
    return 1;
  }
  std::vector<uint8_t> encoded;
  std::size_t bytes = 0;
  const double cpu_before = cpu_seconds(RUSAGE_SELF);
  const auto wall_before = std::chrono::steady_clock::now();
  for (int i = 0; i < pictures; ++i) {
    int64_t pts = 0;
    if (!encoder.encode(frames[static_cast<std::size_t>(i % distinct)].data(), true, encoded, pts) ||
        !sender.send(encoded, pts)) {
      std::fprintf(stderr, "picture %d failed: %s\n", i, encoder.last_error().c_str());
      return 1;
    }
    bytes += encoded.size();
  }
  const double ours_cpu = cpu_seconds(RUSAGE_SELF) - cpu_before;
  const double ours_wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();

  // ---- ffmpeg on the same pictures (bottom row first, as the grab gives them: flipped back) ----
  char folder[] = "/tmp/zvr-stream-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string raw = std::string(folder) + "/frames.rgba";
  {
    std::ofstream out(raw, std::ios::binary);
    for (const auto& f : frames)
      for (int y = h - 1; y >= 0; --y)
        out.write(reinterpret_cast<const char*>(&f[static_cast<std::size_t>(y) * w * 4]), w * 4);
  }
  const int loops = (pictures + distinct - 1) / distinct - 1;
  const std::string command = "ffmpeg -nostdin -v error -threads 1 -stream_loop " + std::to_string(loops) +
                              " -f rawvideo -pix_fmt rgba -s 1280x720 -r 25 -i " + raw +
                              " -frames:v " + std::to_string(pictures) +
                              " -threads 1 -c:v mpeg2video -g 0 -b:v 4608000 -sws_flags bicubic -f rtp rtp://127.0.0.1:47010 >/dev/null";
  const double child_before = cpu_seconds(RUSAGE_CHILDREN);
  const int status = std::system(command.c_str());
  const double theirs_cpu = cpu_seconds(RUSAGE_CHILDREN) - child_before;
  std::remove(raw.c_str());
  rmdir(folder);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "ffmpeg failed\n");
    return 1;
  }

  std::printf("stream encoder, %d pictures of %dx%d, intra-only MPEG-2 at 4.6 Mbit/s to RTP:\n", pictures, w, h);
  std::printf("  ours:   %.2f ms CPU a picture, %.2f ms wall (a 25 fps stream has 40 ms), %.0f KB a picture, %llu datagrams\n",
              1000.0 * ours_cpu / pictures, 1000.0 * ours_wall / pictures, bytes / 1024.0 / pictures,
              static_cast<unsigned long long>(sender.rtp_datagrams()));
  std::printf("  ffmpeg: %.2f ms CPU a picture (with its start and its raw input read)\n", 1000.0 * theirs_cpu / pictures);
  std::printf("  ratio:  %.2f x ffmpeg's CPU (goal <= 1.1)\n", ours_cpu / theirs_cpu);
  return 0;
}
