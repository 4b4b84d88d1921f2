#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zvr_platform {

// One picture as a capture session hands it on: bytes in the order A, R, G,
// B per pixel, rows `bytes_per_row` apart (at least width x 4; rows may carry
// padding). Valid only during the call that receives it.
struct t_capture_frame {
  const uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytes_per_row = 0;
  uint64_t sequence = 0;  // counted by the session, from 0
};

// Called on the session's own capture thread for every frame.
using capture_frame_sink = std::function<void(const t_capture_frame& frame)>;

// What a device is asked for; `open` writes back what the device gives.
struct t_capture_request {
  int32_t width = 640;
  int32_t height = 480;
  int32_t fps = 25;
};

// One opened device. Frames flow to the sink only while it runs; the
// destructor stops it (joining its thread) and closes the device. Main
// thread; the sink runs on the capture thread.
class capture_session {
 public:
  capture_session() = default;
  virtual ~capture_session() = default;
  capture_session(const capture_session&) = delete;
  capture_session& operator=(const capture_session&) = delete;

  // Starts or stops the stream; asking for the current state does nothing.
  // False when the device refused to start.
  virtual bool run(bool on) = 0;
  virtual bool running() const = 0;
};

// A source of capture devices: the system's V4L2 devices, or the synthetic
// patterns of tests. Main thread.
class capture_backend {
 public:
  capture_backend() = default;
  virtual ~capture_backend() = default;
  capture_backend(const capture_backend&) = delete;
  capture_backend& operator=(const capture_backend&) = delete;

  // The names of the devices found (their description texts). False, with
  // the devices found so far, when the search itself failed.
  virtual bool list_devices(std::vector<std::string>& names) = 0;
  // Opens the device of that name (the last one when several share it),
  // stopped. The request is adjusted to what the device chose. Null with a
  // reason in `error` when it cannot be opened.
  virtual std::unique_ptr<capture_session> open(const std::string& name, t_capture_request& request,
                                                capture_frame_sink sink, std::string& error) = 0;
};

}  // namespace zvr_platform
