/*
 * Makes source media with ffmpeg for the encoder tests, each kept under a fixed name in one
 * scratch folder and made only when that name is missing.
 */
#include "encoder_media_fixtures.h"

#include <cstdlib>
#include <filesystem>

#include "test_environment.h"

namespace zvrse_sources {

std::string make_source(const std::string& file, const std::string& ffmpeg_args) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(zvr_test::scratch_directory()) / "encoder_sources";
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string path = (folder / file).string();
  // The name alone decides reuse, so two fixtures with different arguments need different names.
  if (fs::exists(path)) return path;
  const std::string command = "ffmpeg -nostdin -v error -y " + ffmpeg_args + " '" + path + "'";
  // A zero exit is not taken as enough: the file must also exist, or the caller gets an empty
  // path.
  if (std::system(command.c_str()) != 0 || !fs::exists(path)) return std::string();
  return path;
}

std::string full_hd_thousand_frames() {
  // A still picture keeps the encoding of 1000 frames to a few seconds.
  return make_source("fullhd.avi", "-f lavfi -i color=c=gray:s=1920x1080:r=25 -t 40 -c:v mpeg4 -q:v 31");
}

std::string odd_width_movie() {
  return make_source("odd1918.avi", "-f lavfi -i testsrc2=s=1918x1080:r=25 -frames:v 2 -c:v mpeg4");
}

std::string small_movie() {
  return make_source("small.avi", "-f lavfi -i testsrc2=s=64x48:r=25 -frames:v 10 -c:v mpeg4");
}

std::string small_picture() {
  return make_source("still.png", "-f lavfi -i testsrc2=s=16x16:r=1 -frames:v 1");
}

}  // namespace zvrse_sources
