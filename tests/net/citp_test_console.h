#pragma once
// A lighting console's side of a CITP connection for tests: a blocking-free
// TCP client on 127.0.0.1 and the helpers that keep the peer polled while
// the test waits for bytes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/citp_packets.h"
#include "net/citp_peer.h"

namespace zvr_test {

using bytes = std::vector<std::uint8_t>;

// Polls the peer (as the frame cycle does) until done() or the timeout.
inline bool pump_until(CITP_Peer& peer, const std::function<bool()>& done, int timeout_ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    peer.poll();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

class citp_console {
 public:
  // from: the loopback address the console connects from (any of 127/8).
  explicit citp_console(std::uint16_t port, int receive_buffer = 0, const char* from = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return;
    sockaddr_in source{};
    source.sin_family = AF_INET;
    if (::inet_pton(AF_INET, from, &source.sin_addr) != 1 || (ntohl(source.sin_addr.s_addr) >> 24) != 127 ||
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0)
      return;
    // A small window lets a test fill the peer's socket without reading.
    if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    pollfd p{fd_, POLLOUT, 0};
    connected_ = ::poll(&p, 1, 2000) == 1 && !(p.revents & (POLLERR | POLLHUP));
  }
  ~citp_console() {
    if (fd_ >= 0) ::close(fd_);
  }
  citp_console(const citp_console&) = delete;
  citp_console& operator=(const citp_console&) = delete;

  bool ok() const { return connected_; }

  bool write(const bytes& data) { return write(data.data(), data.size()); }
  bool write(const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::send(fd_, data + done, size - done, MSG_NOSIGNAL);
      if (n < 0) {
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 2000) != 1) return false;
        continue;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Whatever has arrived, without waiting; closed() turns true at the end of the stream.
  bytes read_available() {
    bytes out;
    std::uint8_t chunk[65536];
    for (;;) {
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n > 0) {
        out.insert(out.end(), chunk, chunk + n);
        continue;
      }
      if (n == 0) closed_ = true;
      return out;
    }
  }
  bool closed() const { return closed_; }

  // Reads while the peer is polled until at least count bytes are in.
  bytes receive(CITP_Peer& peer, std::size_t count, int timeout_ms = 3000) {
    bytes got;
    pump_until(
        peer,
        [&] {
          const bytes more = read_available();
          got.insert(got.end(), more.begin(), more.end());
          return got.size() >= count || closed_;
        },
        timeout_ms);
    return got;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

// A console's message: the header placeholder, the body, the header written
// as the peer expects it.
inline bytes msex_message(const char (&type)[5], const bytes& body = {}) {
  citp_packet_stream s;
  s.write_zeros(CITP_MSEX_Header::size);
  s.write_bytes(body.data(), body.size());
  write_msex_header(s, citp_content_type(type));
  return s.bytes();
}

inline bytes pinf_message(const char (&type)[5], const bytes& body = {}) {
  citp_packet_stream s;
  s.write_zeros(CITP_PINF_Header::size);
  s.write_bytes(body.data(), body.size());
  write_pinf_header(s, citp_content_type(type));
  return s.bytes();
}

inline std::uint32_t le32(const bytes& b, std::size_t at) {
  return citp_message{b.data(), b.size()}.u32(at);
}
inline std::uint16_t le16(const bytes& b, std::size_t at) {
  return citp_message{b.data(), b.size()}.u16(at);
}

// Waits for the peer to take the console's connection.
inline bool accepted(CITP_Peer& peer) {
  return pump_until(peer, [&] { return peer.has_connection(); });
}

}  // namespace zvr_test

// Messages one after another on the wire.
inline zvr_test::bytes operator+(zvr_test::bytes a, const zvr_test::bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
