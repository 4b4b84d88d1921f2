/*
 * Finds FTDI interfaces and drives one of them as a raw, non-blocking tty. open_serial_link
 * prepares the terminal and hands its descriptor to a tty_link, which owns it from then on and
 * closes it when destroyed. Because the descriptor never blocks, waiting is done with poll, in
 * write and wait_readable. The search functions share one override path behind a mutex; while it
 * is set, it replaces the scan of the system's folders.
 */
#include "platform/serial_link.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace zvr_platform {

namespace {
std::mutex& override_mutex() {
  static std::mutex m;
  return m;
}
std::string& override_path() {  // override_mutex()
  static std::string path;
  return path;
}

// Returns a copy, so the caller can go on using the path after the mutex is released.
std::string device_override() {
  std::lock_guard<std::mutex> lock(override_mutex());
  return override_path();
}

bool exists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

// A folder that cannot be opened gives an empty list, just like an empty folder. readdir promises
// no order, so sorting keeps the result stable.
std::vector<std::string> list_folder(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The termios tty of one interface.
class tty_link final : public serial_link {
 public:
  tty_link(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~tty_link() override { close(fd_); }
  tty_link(const tty_link&) = delete;
  tty_link& operator=(const tty_link&) = delete;

  // The deadline is fixed once, so partial writes do not extend it. When the tty takes no more,
  // poll sleeps until there is room or time runs out, and the loop tries again whatever poll
  // returned. After a time-out `written` still counts the bytes already taken.
  bool write(const uint8_t* data, std::size_t count, std::size_t& written) override {
    written = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(write_timeout_ms_);
    while (written < count) {
      const ssize_t n = ::write(fd_, data + written, count - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      const int left = remaining_ms(deadline);
      if (left <= 0) return false;
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, left);
    }
    return true;
  }

  // Nothing waiting is a success with `got` at 0, whether the tty reports it as a read of zero
  // bytes or as EAGAIN.
  bool read(uint8_t* data, std::size_t count, std::size_t& got) override {
    got = 0;
    if (count == 0) return true;
    const ssize_t n = ::read(fd_, data, count);
    if (n > 0) got = static_cast<std::size_t>(n);
    return n >= 0 || errno == EAGAIN || errno == EINTR;
  }

  bool queue_status(std::size_t& waiting) override {
    int n = 0;
    if (ioctl(fd_, FIONREAD, &n) != 0) return false;
    waiting = static_cast<std::size_t>(std::max(0, n));
    return true;
  }

  bool wait_readable(int timeout_ms) override {
    pollfd p{fd_, POLLIN, 0};
    // A negative time-out becomes 0, since poll would take it as waiting for ever. A hang-up or
    // error also wakes poll, hence the test for POLLIN itself.
    return poll(&p, 1, std::max(0, timeout_ms)) > 0 && (p.revents & POLLIN);
  }

  bool purge(int which) override {
    const bool rx = which & serial_purge_receive;
    const bool tx = which & serial_purge_transmit;
    if (!rx && !tx) return false;
    return tcflush(fd_, rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH) == 0;
  }

  bool set_timeouts(int read_ms, int write_ms) override {
    if (read_ms < 0 || write_ms < 0) return false;
    read_timeout_ms_ = read_ms;
    write_timeout_ms_ = write_ms;
    return true;
  }

  bool driver_version(uint32_t& version) override {
    // The kernel driver has no version of its own: the kernel's release.
    std::ifstream in("/proc/sys/kernel/osrelease");
    int major = 0, minor = 0, build = 0;
    char dot = 0;
    if (!(in >> major >> dot >> minor >> dot >> build)) return false;
    // Each part keeps its low 8 bits: release 5.15.90 gives 0x050F5A.
    version = static_cast<uint32_t>((major & 0xFF) << 16 | (minor & 0xFF) << 8 | (build & 0xFF));
    return true;
  }

  bool latency_timer(uint8_t& ms) override {
    // ftdi_sio shows it per tty; a pty has none.
    char resolved[4096];
    // sysfs knows the tty by its kernel name, so a by-id link is resolved first: "../../ttyUSB0"
    // becomes "ttyUSB0". readlink adds no terminator, so its count sets the length; for a path
    // that is no link it fails and the path's own last part is used.
    const ssize_t n = readlink(path_.c_str(), resolved, sizeof resolved - 1);
    std::string name = path_;
    if (n > 0) name.assign(resolved, static_cast<std::size_t>(n));
    name = name.substr(name.find_last_of('/') + 1);
    std::ifstream in("/sys/bus/usb-serial/devices/" + name + "/latency_timer");
    int value = 0;
    if (!(in >> value)) return false;
    ms = static_cast<uint8_t>(std::clamp(value, 0, 255));
    return true;
  }

 private:
  // Rounds towards zero, so less than one millisecond left already counts as none; negative once
  // the deadline has passed.
  static int remaining_ms(std::chrono::steady_clock::time_point deadline) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count());
  }

  const int fd_;
  const std::string path_;
  int read_timeout_ms_ = 120;
  int write_timeout_ms_ = 120;
};
}  // namespace

void set_serial_device_override(const std::string& path) {
  std::lock_guard<std::mutex> lock(override_mutex());
  override_path() = path;
}

bool serial_driver_present() {
  return !device_override().empty() || exists("/sys/bus/usb-serial/drivers/ftdi_sio");
}

std::vector<std::string> list_serial_devices() {
  const std::string forced = device_override();
  if (!forced.empty()) return exists(forced) ? std::vector<std::string>{forced} : std::vector<std::string>{};
  std::vector<std::string> paths;
  // The stable names udev gives FTDI interfaces, else the driver's ttys.
  for (const std::string& name : list_folder("/dev/serial/by-id"))
    if (name.find("FTDI") != std::string::npos || name.find("ENTTEC") != std::string::npos)
      paths.push_back("/dev/serial/by-id/" + name);
  // The two sources are never mixed, or one interface could be listed under two names.
  if (!paths.empty()) return paths;
  // The driver's folder also holds entries that are not devices, so only the ttyUSB names are
  // taken.
  for (const std::string& name : list_folder("/sys/bus/usb-serial/drivers/ftdi_sio"))
    if (name.compare(0, 6, "ttyUSB") == 0) paths.push_back("/dev/" + name);
  return paths;
}

std::unique_ptr<serial_link> open_serial_link(const std::string& path) {
  // O_NONBLOCK stays on for the life of the link; read and write both rely on it. O_NOCTTY keeps
  // the tty from becoming the process's controlling terminal.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    close(fd);
    return nullptr;
  }
  cfmakeraw(&t);
  // CLOCAL ignores the modem lines and CREAD turns the receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CSTOPB | CRTSCTS);
  // The interface's USB side ignores the rate; the driver wants one.
  cfsetispeed(&t, B230400);
  cfsetospeed(&t, B230400);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<tty_link>(fd, path);
}

}  // namespace zvr_platform
