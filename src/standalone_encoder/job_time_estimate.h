#pragma once
#include <cstdint>

#include <wx/string.h>

// What the estimate knows of a source, from its first successful probe.
struct zvrse_videoinfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t length = 0;  // frames
  int32_t millisperframe = 0;
};

// Encoding speed by quality index, in pixels times frames per second
// (39398400 is 19 frames of 1920 x 1080 per second).
inline constexpr int64_t zvrse_encoding_rates[5] = {39398400, 29548800, 3450954, 2814171, 39398400};

// Whole seconds of encoding time, in milliseconds. 0 for a quality without a
// rate; an estimate that a 32-bit count of milliseconds cannot hold (about
// 24.8 days) stays at the largest one it can.
int32_t zvrse_estimate_ms(const zvrse_videoinfo& info, int32_t quality);

// A count of milliseconds as "%D:%H:%M:%S": whole days, then two digits each
// of hours, minutes and seconds (3725000 gives "0:01:02:05").
wxString zvrse_format_time_span(int64_t ms);
