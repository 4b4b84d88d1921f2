#include "net/citp_beacon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

// One beacon per process: the phase of the announcements survives restarts.
// Written by the beacon thread, read by anyone.
std::atomic<std::uint64_t> g_tick_millis{0};

constexpr auto tick = std::chrono::milliseconds(100);
constexpr std::uint64_t period_millis = 1000;

const char* kind_text(int kind) {
  switch (kind) {
    case 0:
      return "LightingServer";
    case 1:
      return "MediaServer";
    case 2:
      return "Visualizer";
    case 3:
      return "OperationHub";
    default:
      return "unknown";
  }
}

}  // namespace

void build_ploc_packet(int kind, std::uint16_t listening_port, const wxString& name, const wxString& state,
                       citp_packet_stream& packet) {
  packet.write_zeros(CITP_PINF_Header::size);
  packet.write_u16(listening_port);
  packet.write_text8(kind_text(kind));
  packet.write_text8(name);
  packet.write_text8(state);
  write_pinf_header(packet, citp_content_type("PLoc"));
}

std::uint64_t CITP_PeerInformationSocket::tick_millis() { return g_tick_millis.load(); }

CITP_PeerInformationSocket::~CITP_PeerInformationSocket() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(stop_mutex_);
      stop_ = true;
    }
    stop_changed_.notify_all();
    thread_.join();
  }
  if (fd_ >= 0) ::close(fd_);
}

bool CITP_PeerInformationSocket::init(const wxString& interface_address, std::uint16_t listening_port,
                                      const wxString& name, const wxString& state, wxString& error) {
  if (thread_.joinable()) {
    error = "CITP_PeerInformationSocket::init: already running";
    return false;
  }
  if (fd_ < 0) fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error = "CITP_PeerInformationSocket::init: could not create socket";
    return false;
  }
  notice_.clear();
  in_addr chosen{};
  chosen.s_addr = htonl(INADDR_ANY);
  const std::string text = interface_address.ToStdString();
  if (!text.empty() && ::inet_pton(AF_INET, text.c_str(), &chosen) != 1) {
    notice_ = "interface " + interface_address + " is no IPv4 address, announcing on the default interface";
    chosen.s_addr = htonl(INADDR_ANY);
  }
  ip_mreq membership{};
  ::inet_pton(AF_INET, citp_ploc_group, &membership.imr_multiaddr);
  membership.imr_interface = chosen;
  if (chosen.s_addr != htonl(INADDR_ANY)) {
    // Out through the interface the settings name, not the system's choice.
    if (::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &chosen, sizeof chosen) != 0 ||
        ::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
      notice_ = "interface " + interface_address + " is not on this machine, announcing on the default interface";
      in_addr any{};
      any.s_addr = htonl(INADDR_ANY);
      ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &any, sizeof any);
      chosen = any;
    }
  }
  if (chosen.s_addr == htonl(INADDR_ANY)) {
    membership.imr_interface = chosen;
    if (::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
      error = "CITP_PeerInformationSocket::init: could not join multicast group";
      return false;
    }
  }
  const unsigned char loop = 1;
  if (::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0) {
    error = "CITP_PeerInformationSocket::init: could not set multicast loop";
    return false;
  }
  name_ = name;
  state_ = state;
  packet_ = citp_packet_stream();
  build_ploc_packet(1, listening_port, name, state, packet_);
  thread_ = std::thread([this] { run(); });
  return true;
}

void CITP_PeerInformationSocket::run() {
  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  destination.sin_port = htons(citp_ploc_port);
  ::inet_pton(AF_INET, citp_ploc_group, &destination.sin_addr);

  std::unique_lock<std::mutex> lock(stop_mutex_);
  for (;;) {
    if (stop_changed_.wait_for(lock, tick, [this] { return stop_; })) return;
    const std::uint64_t now = g_tick_millis.fetch_add(100) + 100;
    if (now % period_millis != 0) continue;
    lock.unlock();
    const ssize_t sent = ::sendto(fd_, packet_.data(), packet_.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    if (sent < 0 || static_cast<std::size_t>(sent) != packet_.size())
      std::printf("CITP_PeerInformationSocket error sending CITP Multicast PLoc\n");
    lock.lock();
  }
}
