#pragma once
#include <string>

namespace zvrse_sources {

// A source file made by ffmpeg once per test process in the scratch folder,
// from lavfi input arguments and codec arguments; empty when ffmpeg failed.
std::string make_source(const std::string& file, const std::string& ffmpeg_args);

// 1920 x 1080, 1000 frames at 25 per second.
std::string full_hd_thousand_frames();
// 1918 x 1080: not a multiple of 4 wide.
std::string odd_width_movie();
// 64 x 48, ten frames.
std::string small_movie();
// A 16 x 16 PNG picture.
std::string small_picture();

}  // namespace zvrse_sources
