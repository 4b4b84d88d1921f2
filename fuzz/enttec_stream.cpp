// Bytes as the Enttec DMX USB Pro's tty delivers them, through the input
// reader (received universes) and the reply reader (the identification),
// over an in-memory link that never waits.
//   Nothing undefined happens whatever arrives; a frame has 0 to 512
//   channels, all from the stream; a refused message purges what is left;
//   every call consumes bytes or ends the stream's reading, so it always ends.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "guarded_bytes.h"
#include "io/enttec_link.h"
#include "platform/serial_link.h"

namespace {

// The received bytes of the interface; nothing more ever arrives.
class memory_link final : public zvr_platform::serial_link {
 public:
  memory_link(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool write(const uint8_t*, std::size_t count, std::size_t& written) override {
    written = count;
    return true;
  }
  bool read(uint8_t* into, std::size_t count, std::size_t& got) override {
    got = std::min(count, size_ - position_);
    std::memcpy(into, data_ + position_, got);
    position_ += got;
    return true;
  }
  bool queue_status(std::size_t& waiting) override {
    waiting = size_ - position_;
    return true;
  }
  bool wait_readable(int) override { return position_ < size_; }
  bool purge(int which) override {
    if (which & zvr_platform::serial_purge_receive) position_ = size_;
    return true;
  }
  bool set_timeouts(int, int) override { return true; }
  bool driver_version(uint32_t&) override { return false; }
  bool latency_timer(uint8_t&) override { return false; }

  std::size_t position() const { return position_; }
  std::size_t size() const { return size_; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const zvr_fuzz::guarded_bytes stream(data, size);
  {
    memory_link link(stream.data(), size);
    for (;;) {
      const std::size_t before = link.position();
      uint8_t channels[enttec_max_data];
      const t_enttec_read r = enttec_read_input(link, channels, 0);
      ZVR_FUZZ_CHECK(r.channel_count >= 0 && r.channel_count <= enttec_max_data);
      // Start byte, label, length, status, start code, the channels, end byte.
      if (r.status == t_enttec_read::frame)
        ZVR_FUZZ_CHECK(static_cast<int>(link.position() - before) >= r.channel_count + 7);
      if (r.status == t_enttec_read::malformed) {
        ZVR_FUZZ_CHECK(!r.note.empty());
        ZVR_FUZZ_CHECK(link.position() == link.size());
      }
      if (r.status == t_enttec_read::nothing || r.status == t_enttec_read::incomplete) break;
      ZVR_FUZZ_CHECK(link.position() > before);
    }
  }
  {
    memory_link link(stream.data(), size);
    uint8_t reply[enttec_max_data];
    while (link.position() < link.size()) {
      const std::size_t before = link.position();
      enttec_receive_packet(enttec_label_widget_params, &link, reply, 5);
      if (link.position() == before) break;
    }
  }
  return 0;
}
