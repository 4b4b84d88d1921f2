// A console's TCP bytes as the CITP peer takes them, in chunks of a size the
// input chooses: the framer, the peer's checks and the MSEX handler's
// readers of every request, then a stream frame offered to every source as
// the per-frame dispatch does.
//   Nothing undefined happens whatever arrives; every message handed on
//   starts with "CITP", is as long as its MessageSize and fits the receive
//   buffer; the framer never holds more than its buffer; a recorded stream
//   request has a size within the stated maximum.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#include <wx/log.h>

#include "fuzz_check.h"
#include "guarded_bytes.h"
#include "net/citp_framing.h"
#include "net/citp_peer.h"
#include "net/msex_handler.h"

namespace {

// Reads what the program's media server reads of each request.
class reading_server : public CITP_Mediaserver {
 public:
  using CITP_Mediaserver::CITP_Mediaserver;
  void On_Get_Media_Information_Message(std::uint8_t, std::uint8_t count, std::uint32_t,
                                        const std::vector<std::uint8_t>& numbers) override {
    ZVR_FUZZ_CHECK(numbers.size() <= count);
  }
  void On_Get_Media_Library_Information_Message(std::uint8_t count, std::uint32_t,
                                                const std::vector<std::uint8_t>& numbers) override {
    ZVR_FUZZ_CHECK(numbers.size() <= count);
  }
  void On_Get_Element_Thumbnail_Message(const citp_message& m) override {
    std::size_t next = 0;
    (void)m.ucs2(26, &next);
    ZVR_FUZZ_CHECK(next <= m.size);
    (void)m.u16(next);
  }
  void On_Receive_PNam_Message(const citp_message& m) override {
    std::size_t next = 0;
    (void)m.text8(24, &next);
    ZVR_FUZZ_CHECK(next <= m.size);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    wxLog::EnableLogging(false);
    return true;
  }();
  (void)quiet;
  if (size < 1) return 0;
  const std::size_t chunk = 1 + data[0];
  ++data;
  --size;

  // No address: the peer opens no socket; replies find no connection.
  CITP_Peer peer("no address", 0, "fuzz", "Running");
  reading_server server(&peer);
  server.set_clock([] { return std::int64_t(1000000); });
  server.set_video_sources({{"Render", "/zvr/render", 320, 240, 0}, {"Track 1", "/zvr/track/1", 320, 240, 1}});
  const std::uint8_t jpeg[4] = {0xFF, 0xD8, 0xFF, 0xD9};

  citp_framer framer;
  const auto on_message = [&](const citp_message& m) {
    ZVR_FUZZ_CHECK(m.size >= CITP_Header::size && m.size <= citp_framer::capacity);
    ZVR_FUZZ_CHECK(std::memcmp(m.data, "CITP", 4) == 0);
    ZVR_FUZZ_CHECK(m.u32(8) == m.size);
    // At the end of a page, so that a read past the message faults.
    const zvr_fuzz::guarded_bytes copy(m.data, m.size);
    peer.parsePacket(citp_message{copy.data(), copy.size()});
    for (std::uint16_t source = 0; source < 2; ++source) {
      if (!server.has_stream_request(source)) continue;
      const auto requested = server.get_stream_request_size(source);
      ZVR_FUZZ_CHECK(requested.first >= 1 && requested.first <= CITP_Mediaserver::max_stream_width);
      ZVR_FUZZ_CHECK(requested.second >= 1 && requested.second <= CITP_Mediaserver::max_stream_height);
      server.send_stream_frame(source, jpeg, sizeof jpeg, requested.first, requested.second);
    }
  };
  for (std::size_t at = 0; at < size; at += chunk) {
    framer.feed(data + at, std::min(chunk, size - at), on_message, nullptr);
    ZVR_FUZZ_CHECK(framer.buffered() <= citp_framer::capacity);
  }
  return 0;
}
