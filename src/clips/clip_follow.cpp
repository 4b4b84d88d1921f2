#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <tinyxml.h>

#include "clips/clip.h"
#include "core/float_compare.h"
#include "core/process_state.h"
#include "media/cached_media.h"
#include "net/osc_module.h"

// A slave's clip plays the master's movie by the shared time: the master
// mirrors its position every frame, and each one is the master's position at
// the frame time its last time signal named. Taking it with a seek showed the
// key frame the decoder lands on, every frame; a slave that never takes it
// stays as far behind as it opened the movie later. So the position is
// followed: near, a fraction of a frame per frame (the decoder shows the
// nearest picture), far, one seek.

namespace {

// The play mode as the update rounds it (0 pause, 1 loop, 2 once, 3 back and
// forth, 4 and 5 random).
int32_t play_mode(const zvr_clip& c) {
  const float m6 = c.mode_slider.getValue() * 6.0f;
  return static_cast<int32_t>(m6 >= 0.0f ? m6 + 0.5f : m6 - 0.5f);
}

// How far off (ms of the movie) the position is moved without a seek.
constexpr double k_follow_without_seek_ms = 2000.0;
// Of what is off, the share taken per frame, and at most (frames): half a
// frame plays at one and a half or half the speed.
constexpr double k_follow_share = 0.5;
constexpr double k_follow_most_frames = 0.5;

}  // namespace

void zvr_clip::follow_master_snapshot(const TiXmlElement& element) {
  const zvr_osc* osc = osc_module();
  const std::optional<int32_t> at = osc ? osc->mirrored_frame_ms() : std::nullopt;
  const char* frame = element.Attribute("currentFrame");
  if (!at || !media || media->frame_count < 1 || !frame) return;
  const double p = std::strtod(frame, nullptr) / static_cast<double>(media->frame_count);
  if (std::isfinite(p)) followed = t_followed_position{std::clamp(p, 0.0, 1.0), static_cast<double>(*at)};
}

bool zvr_clip::follow_mirrored_position(double p) {
  const zvr_osc* osc = osc_module();
  const std::optional<int32_t> at = osc ? osc->mirrored_frame_ms() : std::nullopt;
  if (!at || !media) return false;
  const int32_t m = play_mode(*this);
  if (std::fabs(static_cast<double>(speed())) < k_double_tolerance || m < 1 || m > 3) return false;
  followed = t_followed_position{p, static_cast<double>(*at)};
  return true;
}

double zvr_clip::followed_position(double p, bool& seek) {
  seek = false;
  if (!followed || !media || !media_has_frame()) return p;
  const int32_t m = play_mode(*this);
  const double n = media->frame_count;
  const double d = media->frame_time.load();
  const float s = speed();
  if (n < 1.0 || d <= 0.0 || m < 1 || m > 3 || std::fabs(static_cast<double>(s)) < k_double_tolerance) return p;
  const double q = std::floor(static_cast<double>(s) * 10000.0) * 0.0001;
  const double ki = keyin_slider.getValue();
  const double ko = keyout_slider.getValue();
  const double range = ko - ki;
  double expected = followed->position + (frame_time.load() - followed->at_ms) * q / (d * n);
  double off = 0.0;  // frames
  if (m == 1 && range > 0.0) {
    expected = ki + std::fmod(std::fmod(expected - ki, range) + range, range);
    off = std::remainder((expected - p) * n, range * n);  // the shorter way round the loop
  } else {
    expected = std::clamp(expected, std::min(ki, ko), std::max(ki, ko));
    off = (expected - p) * n;
  }
  if (std::fabs(off) * d > k_follow_without_seek_ms) {
    seek = true;
    return expected;
  }
  const double step = std::clamp(off * k_follow_share, -k_follow_most_frames, k_follow_most_frames);
  return p + step / n;
}
