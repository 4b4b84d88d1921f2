#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture_backend.h"

namespace zvr_platform {

// One device of the synthetic source.
struct t_synthetic_device {
  std::string name;
  // Non-zero: the device keeps this size whatever is asked, as a driver
  // with a single mode does.
  int32_t fixed_width = 0;
  int32_t fixed_height = 0;
  // Frames arrive this much larger than the size the device reported, and
  // with this many bytes of padding after every row.
  int32_t extra_width = 0;
  int32_t extra_height = 0;
  int32_t row_padding = 0;
  bool refuse_open = false;
};

// Capture devices without hardware: each running session sends a pattern
// that moves with every frame at the asked rate, on a thread of its own.
// Pixel (x, y) of frame n is synthetic_capture_pixel(n, x, y); padding bytes
// hold synthetic_capture_padding, so a copy that ignores the row length
// shows them.
class synthetic_capture_backend final : public capture_backend {
 public:
  explicit synthetic_capture_backend(std::vector<t_synthetic_device> devices, bool listing_fails = false);

  bool list_devices(std::vector<std::string>& names) override;
  std::unique_ptr<capture_session> open(const std::string& name, t_capture_request& request,
                                        capture_frame_sink sink, std::string& error) override;

 private:
  const std::vector<t_synthetic_device> devices_;
  const bool listing_fails_;
};

// A, R, G, B of the pattern: R carries the frame number's low byte; G and B
// are ramps across and down the picture that shift by 4 and 2 each frame.
std::array<uint8_t, 4> synthetic_capture_pixel(uint64_t frame, int32_t x, int32_t y);
constexpr uint8_t synthetic_capture_padding = 0xEE;

}  // namespace zvr_platform
