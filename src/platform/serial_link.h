#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zvr_platform {

// A USB serial interface (an FTDI chip behind the kernel's ftdi_sio driver)
// as a raw tty: the few calls the DMX interface's protocol needs. Every call
// returns false on failure and never blocks longer than the time-outs set.
// One thread at a time (the DMX link's serial mutex), except wait_readable,
// which may wait while another thread writes.
class serial_link {
 public:
  virtual ~serial_link() = default;  // closes the device

  // Writes all count bytes within the write time-out; `written` says how many went.
  virtual bool write(const uint8_t* data, std::size_t count, std::size_t& written) = 0;
  // Reads what is waiting, up to count bytes, without waiting for more.
  virtual bool read(uint8_t* data, std::size_t count, std::size_t& got) = 0;
  // Bytes received and not yet read.
  virtual bool queue_status(std::size_t& waiting) = 0;
  // Waits up to timeout_ms for a received byte; false when none came.
  virtual bool wait_readable(int timeout_ms) = 0;
  // 1 empties the receive side, 2 the transmit side (both may be given).
  virtual bool purge(int which) = 0;
  virtual bool set_timeouts(int read_ms, int write_ms) = 0;
  // Driver version as major << 16 | minor << 8 | build.
  virtual bool driver_version(uint32_t& version) = 0;
  virtual bool latency_timer(uint8_t& ms) = 0;
};

constexpr int serial_purge_receive = 1;
constexpr int serial_purge_transmit = 2;

// Whether the system can reach FTDI interfaces at all (the ftdi_sio driver
// is present, or a device path has been named for tests).
bool serial_driver_present();
// The tty paths of the FTDI interfaces connected, in a stable order.
std::vector<std::string> list_serial_devices();
// Opens the tty raw (8N1, no flow control); null on failure.
std::unique_ptr<serial_link> open_serial_link(const std::string& path);

// Tests: the device list is this one path (a pty) instead of the system's;
// empty restores the system's. Before the search runs.
void set_serial_device_override(const std::string& path);

}  // namespace zvr_platform
