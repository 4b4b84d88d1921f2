// Times as number controls, playlists, cue timers and timers take them typed
// or stored. Input: a frame-rate choice, a frame-duration choice, 4 bytes of
// milliseconds (little-endian), then the text.
//   The text goes through every parser at every frame duration.
//   The milliseconds, formatted, read back: exactly in plain and unit
//   notation, within a frame (a second without a frame rate) as a timecode.
//   A frame count, formatted as a frame timecode, reads back exactly.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/config.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "core/time_format.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "input_choice.h"

namespace {

constexpr int k_framerates[] = {25, 30, 24, 60, 50, 1, 1000, 0, -25, 7};
// Frame durations whose frames per second are whole and exact in float.
constexpr float k_exact_durations[] = {40.0f, 20.0f, 50.0f, 1000.0f, 10.0f};
constexpr float k_other_durations[] = {1000.0f / 30.0f, 0.0f, -40.0f, 1e-30f, 3e38f, INFINITY, NAN};

void check_format_round_trip(int ms, int framerate) {
  const std::string at = " for " + std::to_string(ms) + " ms at " + std::to_string(framerate) + " fps";
  for (int notation = 0; notation <= 1; ++notation) {
    const wxString text = format_time(ms, notation);
    const int back = parse_time(text);
    if (back != ms)
      zvr_fuzz::fail("notation " + std::to_string(notation) + " \"" + to_bytes(text) + "\" reads back as " +
                     std::to_string(back) + at);
  }
  const wxString timecode = format_time(ms, 2);
  const double frame_ms = framerate > 0 ? 1000.0 / framerate : 1000.0;
  const int back = parse_time(timecode);
  if (std::fabs(static_cast<double>(back) - static_cast<double>(ms)) >= frame_ms + 1.0)
    zvr_fuzz::fail("timecode \"" + to_bytes(timecode) + "\" reads back as " + std::to_string(back) + at);
  ZVR_FUZZ_CHECK(format_time(ms, 3).empty());
}

void check_frame_round_trip(int frames) {
  if (frames < 0) return;
  for (const float duration : k_exact_durations) {
    const wxString text = format_frame_timecode(frames, duration);
    const int back = parse_timecode(text, duration);
    if (back != frames)
      zvr_fuzz::fail("frame timecode \"" + to_bytes(text) + "\" of " + std::to_string(frames) +
                     " frames at " + std::to_string(duration) + " ms reads back as " + std::to_string(back));
  }
}

void parse_everywhere(const wxString& text) {
  parse_time(text);
  parse_clock_time(text);
  for (const float duration : k_exact_durations) {
    const int frames = parse_timecode(text, duration);
    ZVR_FUZZ_CHECK(frames >= -1);
  }
  for (const float duration : k_other_durations) {
    const int frames = parse_timecode(text, duration);
    ZVR_FUZZ_CHECK(frames >= -1);
    format_frame_timecode(frames, duration);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("time_format", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const int framerate = zvr_fuzz::pick(k_framerates, data[0]);
  const float duration = zvr_fuzz::pick(k_other_durations, data[1]);
  const int ms =
      static_cast<int>(static_cast<uint32_t>(data[2]) | static_cast<uint32_t>(data[3]) << 8 |
                       static_cast<uint32_t>(data[4]) << 16 | static_cast<uint32_t>(data[5]) << 24);
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int("/performance/", "framerate", framerate);
  }
  const wxString text = from_bytes(std::string(reinterpret_cast<const char*>(data + 6), size - 6));
  parse_everywhere(text);
  check_format_round_trip(ms, framerate);
  check_frame_round_trip(ms);
  format_frame_timecode(ms, duration);
  return 0;
}
