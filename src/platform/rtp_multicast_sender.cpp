/*
 * Sends encoded pictures through FFmpeg's RTP muxer to a UDP multicast group. open() builds the
 * socket, the muxer and a custom I/O context in a fresh state; send() then hands over one picture
 * at a time, and the muxer calls write_datagram back for the packets it makes. The callback gets
 * the state as its opaque pointer, so the state has to stay at one heap address while the muxer
 * lives. send() refuses everything until open() has written the header.
 */
#include "platform/rtp_multicast_sender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/stream_encoder.h"

namespace zvr_platform {

namespace {
constexpr int datagram_bytes = 1400;  // RTP header and payload, well under an Ethernet frame
constexpr int io_buffer_bytes = 4096;
}  // namespace

struct rtp_multicast_sender::state {
  int fd = -1;
  sockaddr_in rtp{};
  sockaddr_in rtcp{};
  AVFormatContext* muxer = nullptr;
  AVIOContext* io = nullptr;
  bool header_written = false;
  uint64_t rtp_sent = 0;
  uint64_t rtcp_sent = 0;
  // The order matters: the trailer may still write through the I/O context and the socket, so it
  // comes first and the socket closes last. The buffer is freed through io->buffer because FFmpeg
  // may have replaced the one open() allocated.
  ~state() {
    if (muxer && header_written) av_write_trailer(muxer);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (muxer) {
      muxer->pb = nullptr;
      avformat_free_context(muxer);
    }
    if (fd >= 0) ::close(fd);
  }
};

namespace {

// The muxer flushes once per packet: RTCP (payload types 200 to 204) goes
// to the port above the RTP port, as receivers expect.
int write_datagram(void* opaque, uint8_t* data, int size) {
  auto* s = static_cast<rtp_multicast_sender::state*>(opaque);
  if (size < 2) return size;
  // The second byte is the packet type in RTCP, but the marker bit and a 7-bit payload type in
  // RTP. Payload type 32 reads as 32, or as 160 with the marker set, so neither falls within 200
  // to 204.
  const bool control = data[1] >= 200 && data[1] <= 204;
  const sockaddr_in& to = control ? s->rtcp : s->rtp;
  if (::sendto(s->fd, data, static_cast<std::size_t>(size), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0) {
    ++(control ? s->rtcp_sent : s->rtp_sent);
  }
  return size;  // a lost datagram is the network's, not the stream's
}

}  // namespace

rtp_multicast_sender::rtp_multicast_sender() : state_(std::make_unique<state>()) {}
rtp_multicast_sender::~rtp_multicast_sender() = default;

uint64_t rtp_multicast_sender::rtp_datagrams() const { return state_->rtp_sent; }
uint64_t rtp_multicast_sender::rtcp_datagrams() const { return state_->rtcp_sent; }

bool rtp_multicast_sender::open(const stream_encoder& encoder, const std::string& group, int32_t port, int32_t ttl,
                                std::string& error) {
  // Replacing the state releases whatever an earlier open() held. A failure further down leaves a
  // partly filled state that its destructor can release, with header_written still false.
  state_ = std::make_unique<state>();
  state& s = *state_;
  // RTCP needs the port above, so 65534 is the highest accepted: it pairs with 65535.
  if (port <= 0 || port >= 65535) {
    error = "no RTP port pair at " + std::to_string(port);
    return false;
  }
  s.rtp.sin_family = AF_INET;
  if (inet_pton(AF_INET, group.c_str(), &s.rtp.sin_addr) != 1) {
    error = "\"" + group + "\" is no IPv4 address";
    return false;
  }
  s.rtcp = s.rtp;
  s.rtp.sin_port = htons(static_cast<uint16_t>(port));
  s.rtcp.sin_port = htons(static_cast<uint16_t>(port + 1));
  s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s.fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const unsigned char hops = static_cast<unsigned char>(ttl), loop = 1;
  if (setsockopt(s.fd, IPPROTO_IP, IP_MULTICAST_TTL, &hops, sizeof hops) != 0 ||
      setsockopt(s.fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0) {
    error = std::strerror(errno);
    return false;
  }
  // A picture goes out as a burst of datagrams: room for a large one.
  const int send_buffer = 4 << 20;
  // The result is not checked because the stream also runs with the smaller buffer the system may
  // grant.
  setsockopt(s.fd, SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);

  const AVCodecContext* codec = encoder.codec();
  if (!codec) {
    error = "no open encoder";
    return false;
  }
  if (avformat_alloc_output_context2(&s.muxer, nullptr, "rtp", nullptr) < 0 || !s.muxer) {
    error = "no RTP muxer";
    return false;
  }
  AVStream* stream = avformat_new_stream(s.muxer, nullptr);
  if (!stream || avcodec_parameters_from_context(stream->codecpar, codec) < 0) {
    error = "could not alloc video stream";
    return false;
  }
  // Only a proposal: the muxer may set its own time base while writing the header, so send()
  // rescales to the stream's value and not to this one.
  stream->time_base = codec->time_base;
  auto* buffer = static_cast<unsigned char*>(av_malloc(io_buffer_bytes));
  s.io = buffer ? avio_alloc_context(buffer, io_buffer_bytes, 1, &s, nullptr, write_datagram, nullptr) : nullptr;
  if (!s.io) {
    // The context takes over the buffer only when it was made; until then it is freed here, and
    // av_free accepts null.
    av_free(buffer);
    error = "could not alloc memory";
    return false;
  }
  // The muxer sizes its packets by this limit when it writes the header, so it has to be set
  // before that call.
  s.io->max_packet_size = datagram_bytes;
  s.muxer->pb = s.io;
  s.muxer->flags |= AVFMT_FLAG_FLUSH_PACKETS;
  const int written = avformat_write_header(s.muxer, nullptr);
  if (written < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(written, text, sizeof text);
    error = std::string("the RTP muxer refused the stream: ") + text;
    return false;
  }
  s.header_written = true;
  return true;
}

bool rtp_multicast_sender::send(const std::vector<uint8_t>& picture, int64_t pts) {
  state& s = *state_;
  if (!s.header_written || picture.empty()) return false;
  AVPacket* packet = av_packet_alloc();
  if (!packet) return false;
  // The packet only borrows the picture's bytes, without a buffer reference of its own; the
  // pointer is cleared again before the packet is freed.
  packet->data = const_cast<uint8_t*>(picture.data());
  packet->size = static_cast<int>(picture.size());
  packet->pts = packet->dts = pts;
  packet->flags |= AV_PKT_FLAG_KEY;
  packet->stream_index = 0;
  // With the 90 kHz clock of RTP video one picture lasts 3600 ticks, so pts 3 becomes 10800.
  av_packet_rescale_ts(packet, AVRational{1, 25}, s.muxer->streams[0]->time_base);
  const bool ok = av_write_frame(s.muxer, packet) >= 0;
  packet->data = nullptr;
  packet->size = 0;
  av_packet_free(&packet);
  return ok;
}

}  // namespace zvr_platform
