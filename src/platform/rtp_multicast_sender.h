#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zvr_platform {

class stream_encoder;

// RTP of one encoded video stream to a multicast group: FFmpeg's RTP muxer
// packs the pictures (MPEG video per RFC 2250, payload type 32, any picture
// size fragmented, never cut) and writes its RTCP sender reports; both go
// out through POSIX UDP sockets, RTP to the port and RTCP to the port + 1,
// with the given TTL and loop-back on. One thread at a time.
class rtp_multicast_sender {
 public:
  rtp_multicast_sender();
  ~rtp_multicast_sender();
  rtp_multicast_sender(const rtp_multicast_sender&) = delete;
  rtp_multicast_sender& operator=(const rtp_multicast_sender&) = delete;

  // The sockets and the muxer for the encoder's stream; false with the reason.
  bool open(const stream_encoder& encoder, const std::string& group, int32_t port, int32_t ttl, std::string& error);
  // One encoded picture with its pts in pictures (1/25 s); false when
  // the muxer refused it.
  bool send(const std::vector<uint8_t>& picture, int64_t pts);
  // Bytes of RTP payload and datagrams sent so far, for checks.
  uint64_t rtp_datagrams() const;
  uint64_t rtcp_datagrams() const;

  struct state;  // the sockets and the muxer; the muxer's write callback reaches it

 private:
  std::unique_ptr<state> state_;
};

}  // namespace zvr_platform
