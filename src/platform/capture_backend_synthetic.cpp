/*
 * Draws a moving test pattern on one thread per running session and passes each frame to the
 * caller's sink. The backend looks the device up by name, writes the reported size into the
 * request, and gives the session its own size and row padding, so the two sizes can differ on
 * purpose. Starting a session creates the thread and stopping it joins the thread. The frame's
 * bytes belong to that thread and are drawn over for the next frame, so a sink that needs them
 * longer has to copy them.
 */
#include "platform/capture_backend_synthetic.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zvr_platform {

std::array<uint8_t, 4> synthetic_capture_pixel(uint64_t frame, int32_t x, int32_t y) {
  // The casts keep the low byte, so the ramps wrap: frame 3 at x 250, y 10 gives R 3, G 262 - 256
  // = 6 and B 16.
  return {0xFF, static_cast<uint8_t>(frame), static_cast<uint8_t>(x + 4 * frame),
          static_cast<uint8_t>(y + 2 * frame)};
}

namespace {

class synthetic_session final : public capture_session {
 public:
  // A row is four bytes per pixel plus the padding: width 640 with padding 16 gives 2576. The
  // period is cut to whole microseconds, 33333 at 30 fps, and a rate below 1 counts as 1.
  synthetic_session(int32_t frame_width, int32_t frame_height, int32_t row_padding, int32_t fps,
                    capture_frame_sink sink)
      : width_(frame_width),
        height_(frame_height),
        bytes_per_row_(frame_width * 4 + row_padding),
        period_(std::chrono::microseconds(1000000 / std::max(1, fps))),
        sink_(std::move(sink)) {}
  ~synthetic_session() override { run(false); }

  bool run(bool on) override {
    // The joinable thread is the running state itself, so asking for the present state changes
    // nothing.
    if (on == thread_.joinable()) return true;
    if (on) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Without this reset a session started a second time would end at its first wait.
        stop_ = false;
      }
      thread_ = std::thread([this] { produce(); });
    } else {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
      }
      wake_.notify_all();
      // The join waits for a sink call in progress, so no frame arrives after run(false) has
      // returned.
      thread_.join();
    }
    return true;
  }
  bool running() const override { return thread_.joinable(); }

 private:
  void produce() {
    // The padding value is written once here; the pixel loops touch only the first width_ * 4
    // bytes of a row, so it lasts.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(bytes_per_row_) * static_cast<std::size_t>(height_),
                               synthetic_capture_padding);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // True means stop_ was set, even before the deadline; false means the frame is due. The
        // first deadline is the present moment, so the first frame comes at once.
        if (wake_.wait_until(lock, next, [this] { return stop_; })) return;
      }
      next += period_;
      for (int32_t y = 0; y < height_; ++y) {
        uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(bytes_per_row_);
        for (int32_t x = 0; x < width_; ++x) {
          const std::array<uint8_t, 4> p = synthetic_capture_pixel(sequence_, x, y);
          std::copy(p.begin(), p.end(), row + static_cast<std::size_t>(x) * 4);
        }
      }
      t_capture_frame frame;
      frame.data = bytes.data();
      frame.width = width_;
      frame.height = height_;
      frame.bytes_per_row = bytes_per_row_;
      frame.sequence = sequence_++;
      sink_(frame);
      // A sink that waited long does not make the next frames come in a burst.
      next = std::max(next, std::chrono::steady_clock::now());
    }
  }

  const int32_t width_;
  const int32_t height_;
  const int32_t bytes_per_row_;
  const std::chrono::microseconds period_;
  const capture_frame_sink sink_;
  // Capture thread only.
  uint64_t sequence_ = 0;
  // stop_ is written by the main thread and read by the capture thread, under mutex_.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;  // main thread only
};

}  // namespace

synthetic_capture_backend::synthetic_capture_backend(std::vector<t_synthetic_device> devices, bool listing_fails)
    : devices_(std::move(devices)), listing_fails_(listing_fails) {}

bool synthetic_capture_backend::list_devices(std::vector<std::string>& names) {
  if (listing_fails_) return false;
  for (const t_synthetic_device& d : devices_) names.push_back(d.name);
  return true;
}

std::unique_ptr<capture_session> synthetic_capture_backend::open(const std::string& name,
                                                                 t_capture_request& request,
                                                                 capture_frame_sink sink, std::string& error) {
  const t_synthetic_device* found = nullptr;
  // The search does not stop at a match, so of several devices with one name the last is used.
  for (const t_synthetic_device& d : devices_)
    if (d.name == name) found = &d;
  if (!found) {
    error = "no such device: " + name;
    return nullptr;
  }
  if (found->refuse_open || !sink) {
    error = "device refused to open: " + name;
    return nullptr;
  }
  // A fixed size counts only when both sides are positive.
  if (found->fixed_width > 0 && found->fixed_height > 0) {
    request.width = found->fixed_width;
    request.height = found->fixed_height;
  }
  if (request.width <= 0 || request.height <= 0) {
    error = "no such size";
    return nullptr;
  }
  // The extra size goes to the session and not into the request: 640 asked with 16 extra reports
  // 640 and delivers 656.
  return std::make_unique<synthetic_session>(request.width + found->extra_width,
                                             request.height + found->extra_height, found->row_padding,
                                             request.fps, std::move(sink));
}

}  // namespace zvr_platform
