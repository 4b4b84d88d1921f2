#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zvr_mtest {

// Movies made by ffmpeg at test time, once per test process, in a folder of
// their own below the scratch folder.
struct t_movie_fixture {
  const char* file;
  const char* rate;  // as lavfi takes it; null for a sound file
  int width, height;
  bool sound;
  double seconds;
};

// Brightness jumps with the frame number, so neighbouring frames differ plainly.
extern const char* const k_frame_ramp;

// The folder (ends with '/'), made on first use.
const std::string& movie_fixture_dir();
// Makes the file unless it exists; false when ffmpeg failed.
bool make_movie(const std::string& file, const std::string& ffmpeg_args);
bool make_movie(const t_movie_fixture& movie);
std::string movie_path(const std::string& file);
// Standard output of a command.
std::string command_output(const std::string& command);
// The luma plane of picture `frame` as ffmpeg decodes it; empty on failure.
std::vector<uint8_t> ffmpeg_luma(const std::string& file, int frame, int width, int height);
double luma_psnr(const uint8_t* a, const uint8_t* b, std::size_t bytes);

}  // namespace zvr_mtest
