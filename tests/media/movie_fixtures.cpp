/*
 * Runs ffmpeg and other commands through the shell to give tests their movies and reference
 * pictures. A fixture row is turned into ffmpeg arguments and handed to the text form of
 * make_movie, which runs nothing when the file is already there. Movies and raw planes share one
 * folder through movie_path, and a plane from ffmpeg_luma can be compared by luma_psnr.
 */
#include "movie_fixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "test_environment.h"

namespace zvr_mtest {

// The luma is (40 * N + 2 * X) mod 256: at X = 10, frame 7 gives 300 - 256 = 44 and frame 8 gives
// 84. The backslash keeps the comma from ending the filter.
const char* const k_frame_ramp = "format=yuv420p,geq=lum='mod(N*40+X*2\\,256)':cb=128:cr=128";

const std::string& movie_fixture_dir() {
  static const std::string dir = [] {
    const std::string d = zvr_test::scratch_directory() + "movies/";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

std::string movie_path(const std::string& file) { return movie_fixture_dir() + file; }

bool make_movie(const std::string& file, const std::string& ffmpeg_args) {
  if (std::filesystem::exists(movie_path(file))) return true;
  const std::string cmd = "ffmpeg -nostdin -v error -y " + ffmpeg_args + " '" + movie_path(file) + "'";
  return std::system(cmd.c_str()) == 0;
}

bool make_movie(const t_movie_fixture& m) {
  const std::string sound = m.sound ? " -f lavfi -i sine=frequency=1000:sample_rate=44100" : "";
  const std::string length = " -t " + std::to_string(m.seconds);
  if (!m.rate) return make_movie(m.file, sound.substr(1) + length);
  const std::string video = "-f lavfi -i \"nullsrc=s=" + std::to_string(m.width) + "x" + std::to_string(m.height) +
                            ":r=" + m.rate + "," + k_frame_ramp + "\"";
  return make_movie(m.file, video + sound + length + " -g 10 -sc_threshold 0 -c:v libx264 -preset ultrafast" +
                                (m.sound ? " -c:a aac" : ""));
}

std::string command_output(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

std::vector<uint8_t> ffmpeg_luma(const std::string& file, int frame, int width, int height) {
  const std::string raw = movie_path(file) + "." + std::to_string(frame) + ".y";
  const std::string cmd = "ffmpeg -nostdin -v error -y -i '" + movie_path(file) + "' -vf 'select=eq(n\\," +
                          std::to_string(frame) + ")' -vframes 1 -f rawvideo -pix_fmt yuv420p '" + raw + "'";
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream in(raw, std::ios::binary);
  std::vector<uint8_t> yuv(std::istreambuf_iterator<char>(in), {});
  // For 64 x 48 these are 3072 bytes, with 1536 bytes of chroma behind them in yuv420p.
  const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (yuv.size() < luma) return {};
  yuv.resize(luma);  // the Y plane comes first
  return yuv;
}

// In decibels: a mean squared error of 1 gives about 48.1. Equal planes give 99, as their error of
// 0 cannot be a divisor; bytes must be above 0 for the same reason.
double luma_psnr(const uint8_t* a, const uint8_t* b, std::size_t bytes) {
  double squared = 0.0;
  for (std::size_t i = 0; i < bytes; ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    squared += d * d;
  }
  const double mse = squared / static_cast<double>(bytes);
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace zvr_mtest
