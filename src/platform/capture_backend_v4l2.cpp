/*
 * Captures pictures from V4L2 video nodes and passes them, converted, to the caller's sink. The
 * backend scans the folder afresh for each listing and each opening, picks a node by its card text
 * and gives the open descriptor to a session. Negotiation has to succeed before the session runs,
 * since it settles the picture layout and maps the buffers that the capture thread relies on.
 * While running, a buffer goes from the driver through the converter to the sink and then back
 * into the driver's queue. Stopping wakes and joins the thread first and switches the stream off
 * after that.
 */
#include "platform/capture_backend_v4l2.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/capture_backend_convert.h"

namespace zvr_platform {

namespace {

// This is only the number asked for; the driver may grant another, and the code goes by the
// granted count.
constexpr uint32_t k_buffer_count = 4;

// Sole owner of a descriptor, where a negative value means none. Copying is deleted because two
// owners would close the same number twice.
class unique_fd {
 public:
  explicit unique_fd(int fd = -1) : fd_(fd) {}
  ~unique_fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  unique_fd(const unique_fd&) = delete;
  unique_fd& operator=(const unique_fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// One memory-mapped driver buffer.
class mapped_buffer {
 public:
  mapped_buffer(void* address, std::size_t length) : address_(address), length_(length) {}
  ~mapped_buffer() {
    if (address_ != MAP_FAILED) ::munmap(address_, length_);
  }
  mapped_buffer(const mapped_buffer&) = delete;
  mapped_buffer& operator=(const mapped_buffer&) = delete;
  const uint8_t* data() const { return static_cast<const uint8_t*>(address_); }
  std::size_t length() const { return length_; }

 private:
  void* address_;
  std::size_t length_;
};

// Repeats a call that a signal interrupted; any other failure is returned with errno still set for
// the caller.
int xioctl(int fd, unsigned long request, void* argument) {
  int r;
  do {
    r = ::ioctl(fd, request, argument);
  } while (r < 0 && errno == EINTR);
  return r;
}

// Reads errno, so it has to run before another call replaces the value.
std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

struct t_device_node {
  std::string path;
  std::string name;
};

// The device's abilities; false when it is no V4L2 device.
bool query(int fd, std::string& card, uint32_t& caps) {
  v4l2_capability cap{};
  if (xioctl(fd, VIDIOC_QUERYCAP, &cap) < 0) return false;
  const char* text = reinterpret_cast<const char*>(cap.card);
  // The card text is a fixed array, so the length is bounded by its size and does not rely on a
  // terminating zero.
  card.assign(text, strnlen(text, sizeof cap.card));
  // The general capabilities cover the whole physical device, while device_caps describes just the
  // opened node. Using the former would let a metadata node pass for a capture node.
  caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  return true;
}

// The numbered video nodes in number order; false when the folder cannot be read.
bool scan(const std::string& folder, std::vector<t_device_node>& nodes) {
  std::error_code ec;
  std::vector<std::pair<long, std::string>> numbered;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    // At least one character must follow the prefix: "video" alone is dropped here, and "video1x"
    // by the digit check below.
    if (file.size() <= 5 || file.compare(0, 5, "video") != 0) continue;
    if (!std::all_of(file.begin() + 5, file.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    // At most seven digits remain, so std::stol cannot overflow.
    if (file.size() > 12) continue;  // no number that large is a device
    numbered.emplace_back(std::stol(file.substr(5)), it->path().string());
  }
  // An error partway through the folder discards the nodes found so far and leaves the caller's
  // list untouched.
  if (ec) return false;
  // Directory order is unspecified. Sorting by number puts video2 before video10, which sorting by
  // text would reverse.
  std::sort(numbered.begin(), numbered.end());
  for (const auto& entry : numbered) {
    const unique_fd fd(::open(entry.second.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    // A node that cannot be opened, for example for want of permission, is left out and does not
    // fail the scan.
    if (fd.get() < 0) continue;
    std::string card;
    uint32_t caps = 0;
    if (!query(fd.get(), card, caps)) continue;
    // Metadata and output nodes of the same card list no capture.
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) continue;
    nodes.push_back({entry.second, card});
  }
  return true;
}

class v4l2_session final : public capture_session {
 public:
  // The session owns fd from here on, so a failed negotiation closes it when the session is
  // destroyed.
  v4l2_session(int fd, capture_frame_sink sink) : fd_(fd), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
                                                   sink_(std::move(sink)) {}
  ~v4l2_session() override { run(false); }

  // Format, rate and buffers; false with the reason.
  bool negotiate(t_capture_request& request, std::string& error) {
    if (wake_.get() < 0) return fail(error, "eventfd");
    std::string why;
    if (!capture_converter::usable(&why)) {
      error = "LZ001: cannot load library " + why + ": the capture cannot convert its pictures";
      return false;
    }
    uint32_t fourcc = 0;
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The driver refuses the first index past its list, which ends the loop. The first format the
    // converter supports wins.
    for (desc.index = 0; xioctl(fd_.get(), VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index)
      if (capture_converter::supports(desc.pixelformat)) {
        fourcc = desc.pixelformat;
        break;
      }
    if (fourcc == 0) {
      error = "no pixel format the capture can convert";
      return false;
    }
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = static_cast<uint32_t>(request.width);
    format.fmt.pix.height = static_cast<uint32_t>(request.height);
    format.fmt.pix.pixelformat = fourcc;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    // VIDIOC_S_FMT writes the driver's choice back into the same structure, so the members below
    // are taken from it and not from the request.
    if (xioctl(fd_.get(), VIDIOC_S_FMT, &format) < 0) return fail(error, "VIDIOC_S_FMT");
    // The driver may choose another size, or even another format.
    fourcc_ = format.fmt.pix.pixelformat;
    // The limit keeps later row arithmetic well inside int32_t: 16384 pixels make 65536 bytes of
    // output per row.
    width_ = static_cast<int32_t>(std::min<uint32_t>(format.fmt.pix.width, 16384));
    height_ = static_cast<int32_t>(std::min<uint32_t>(format.fmt.pix.height, 16384));
    bytes_per_line_ = static_cast<int32_t>(std::min<uint32_t>(format.fmt.pix.bytesperline, INT32_MAX));
    if (bytes_per_line_ == 0) bytes_per_line_ = capture_converter::minimal_bytes_per_line(fourcc_, width_);
    // Compressed pictures have no fixed row length, so only format and size are checked. For the
    // others a picture size of 0 bytes marks a layout that cannot be used.
    const bool layout_known = capture_converter::is_compressed(fourcc_)
                                  ? capture_converter::supports(fourcc_) && width_ > 0 && height_ > 0
                                  : capture_converter::picture_bytes(fourcc_, width_, height_, bytes_per_line_) != 0;
    if (!layout_known) {
      error = "the device chose a picture layout the capture cannot convert";
      return false;
    }

    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_.get(), VIDIOC_G_PARM, &parm) == 0 && (parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
      // The interval is a fraction of a second: 30 fps becomes 1/30, and a rate below 1 is asked
      // for as 1/1.
      parm.parm.capture.timeperframe.numerator = 1;
      parm.parm.capture.timeperframe.denominator = static_cast<uint32_t>(std::max(1, request.fps));
      // A device that keeps its own rate still captures.
      xioctl(fd_.get(), VIDIOC_S_PARM, &parm);
    }

    v4l2_requestbuffers req{};
    req.count = k_buffer_count;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_.get(), VIDIOC_REQBUFS, &req) < 0) return fail(error, "VIDIOC_REQBUFS");
    // With a single buffer the driver would have nowhere to write while that buffer is being
    // converted.
    if (req.count < 2) {
      error = "too few capture buffers";
      return false;
    }
    for (uint32_t i = 0; i < req.count; ++i) {
      v4l2_buffer b{};
      b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      b.memory = V4L2_MEMORY_MMAP;
      b.index = i;
      if (xioctl(fd_.get(), VIDIOC_QUERYBUF, &b) < 0) return fail(error, "VIDIOC_QUERYBUF");
      void* address = ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), b.m.offset);
      if (address == MAP_FAILED) return fail(error, "mmap");
      // If a later buffer fails, those already in the list are unmapped together with the session.
      buffers_.push_back(std::make_unique<mapped_buffer>(address, b.length));
    }
    // The caller learns the real size here: asking for 1000x700 from a driver that settles on
    // 960x720 leaves 960x720 in the request.
    request.width = width_;
    request.height = height_;
    return true;
  }

  bool run(bool on) override {
    if (on == thread_.joinable()) return true;
    if (on) {
      // Every buffer is queued before streaming starts, so the driver has room for the first
      // pictures.
      for (uint32_t i = 0; i < buffers_.size(); ++i)
        if (!queue(i)) return false;
      int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      // Streaming has to be on before the thread starts, because polling a capture device that is
      // not streaming reports POLLERR, which capture() takes as the end of the device.
      if (xioctl(fd_.get(), VIDIOC_STREAMON, &type) < 0) return false;
      thread_ = std::thread([this] { capture(); });
      return true;
    }
    // Set before the wake-up is written, so the woken thread finds it true.
    stop_.store(true);
    const uint64_t one = 1;
    // Should the wake-up not go through, the thread still sees stop_ within a poll time-out.
    [[maybe_unused]] const ssize_t woken = ::write(wake_.get(), &one, sizeof one);
    // Joined before the stream is switched off, so the thread is never in the middle of taking or
    // queuing a buffer at that point.
    thread_.join();
    stop_.store(false);
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    xioctl(fd_.get(), VIDIOC_STREAMOFF, &type);  // takes back every queued buffer
    uint64_t count = 0;
    // Empties the eventfd, which is non-blocking, so the loop ends when nothing is left. A
    // leftover count would end the next run's thread at its first poll.
    while (::read(wake_.get(), &count, sizeof count) > 0) {
    }
    return true;
  }
  // Tells whether there is a thread still to be joined. It stays true when capture() returned by
  // itself, until run(false) is called.
  bool running() const override { return thread_.joinable(); }

 private:
  static bool fail(std::string& error, const char* what) {
    error = errno_text(what);
    return false;
  }

  bool queue(uint32_t index) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = index;
    return xioctl(fd_.get(), VIDIOC_QBUF, &b) == 0;
  }

  // The capture thread: until woken, each filled buffer is converted,
  // handed on and queued again.
  void capture() {
    pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    for (;;) {
      // The wait ends after a second at most; a time-out leaves revents at 0 and the loop starts
      // over.
      const int r = ::poll(fds, 2, 1000);
      if (stop_.load()) return;
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || (fds[1].revents & POLLIN)) return;
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;  // the device went away
      if (!(fds[0].revents & POLLIN)) continue;
      v4l2_buffer b{};
      b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      b.memory = V4L2_MEMORY_MMAP;
      if (xioctl(fd_.get(), VIDIOC_DQBUF, &b) < 0) {
        // The descriptor is non-blocking, so this only means that no filled buffer is ready yet.
        if (errno == EAGAIN) continue;
        return;
      }
      if (b.index < buffers_.size() && !(b.flags & V4L2_BUF_FLAG_ERROR)) {
        const mapped_buffer& m = *buffers_[b.index];
        // A count of 0 is taken as the whole buffer and a larger one is cut to the mapping: with
        // 614400 bytes mapped, both 0 and 700000 give 614400.
        const std::size_t used = b.bytesused ? std::min<std::size_t>(b.bytesused, m.length()) : m.length();
        // The frame points into argb_, which the next conversion reuses, so its data holds only
        // during the sink call. A picture that fails to convert uses up no sequence number.
        if (converter_.convert(fourcc_, width_, height_, bytes_per_line_, m.data(), used, argb_)) {
          t_capture_frame frame;
          frame.data = argb_.data();
          frame.width = width_;
          frame.height = height_;
          frame.bytes_per_row = width_ * 4;
          frame.sequence = sequence_++;
          sink_(frame);
        }
      }
      // Queued only after the conversion, since the driver may then write into the buffer again.
      // Skipped pictures pass here too, or the driver would run out of buffers.
      if (!queue(b.index)) return;
    }
  }

  // Set by negotiate on the main thread before the capture thread starts.
  unique_fd fd_;
  unique_fd wake_;  // written by the main thread to end the capture thread
  std::atomic<bool> stop_{false};  // set by the main thread, read by the capture thread
  // Declared after fd_, so the buffers are unmapped before the descriptor is closed.
  std::vector<std::unique_ptr<mapped_buffer>> buffers_;
  uint32_t fourcc_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bytes_per_line_ = 0;
  const capture_frame_sink sink_;
  // Capture thread only.
  capture_converter converter_;
  std::vector<uint8_t> argb_;
  uint64_t sequence_ = 0;
  std::thread thread_;  // main thread only
};

class v4l2_backend final : public capture_backend {
 public:
  explicit v4l2_backend(std::string folder) : folder_(std::move(folder)) {}

  bool list_devices(std::vector<std::string>& names) override {
    std::vector<t_device_node> nodes;
    const bool ok = scan(folder_, nodes);
    for (const t_device_node& n : nodes) names.push_back(n.name);
    return ok;
  }

  std::unique_ptr<capture_session> open(const std::string& name, t_capture_request& request,
                                        capture_frame_sink sink, std::string& error) override {
    std::vector<t_device_node> nodes;
    // The result can be ignored: a failed scan leaves no nodes, which ends in the error below.
    scan(folder_, nodes);
    const t_device_node* found = nullptr;
    // Of several nodes with the same card text the last is opened: with equal cards on video0 and
    // video2, that is video2.
    for (const t_device_node& n : nodes)
      if (n.name == name) found = &n;
    if (!found) {
      error = "Could not open device " + name;
      return nullptr;
    }
    const int fd = ::open(found->path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      error = errno_text(("Could not open device " + found->path).c_str());
      return nullptr;
    }
    auto session = std::make_unique<v4l2_session>(fd, std::move(sink));
    if (!session->negotiate(request, error)) return nullptr;
    return session;
  }

 private:
  const std::string folder_;
};

}  // namespace

std::unique_ptr<capture_backend> make_v4l2_capture_backend(const std::string& device_folder) {
  return std::make_unique<v4l2_backend>(device_folder);
}

}  // namespace zvr_platform
