/*
 * Helpers for IPv4 endpoints: ranking two hosts, printing an endpoint and finding the local one.
 * Addresses stay in host byte order and are converted only at the socket calls.
 */
#include "net/osc_peers.h"

#include <cstdio>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int osc_peer_sign(uint32_t local_address, uint32_t sender_address) {
  const int32_t difference = static_cast<int32_t>(local_address - sender_address);
  return difference > 0 ? 1 : difference < 0 ? -1 : 0;
}

std::string osc_endpoint_text(const osc_endpoint& e) {
  // The longest address with its colon takes 16 characters and a 32-bit port at most 11, so 40 is
  // enough.
  char text[40];
  const uint32_t a = static_cast<uint32_t>(e.address);
  if (e.address == -1 && e.port == -1) {
    std::snprintf(text, sizeof text, "<any>:<any>");
  } else if (e.address == -1) {
    std::snprintf(text, sizeof text, "<any>:%d", static_cast<int>(e.port));
  } else if (e.port == -1) {
    std::snprintf(text, sizeof text, "%d.%d.%d.%d:<any>", static_cast<int>(a >> 24), static_cast<int>((a >> 16) & 0xFF),
                  static_cast<int>((a >> 8) & 0xFF), static_cast<int>(a & 0xFF));
  } else {
    std::snprintf(text, sizeof text, "%d.%d.%d.%d:%d", static_cast<int>(a >> 24), static_cast<int>((a >> 16) & 0xFF),
                  static_cast<int>((a >> 8) & 0xFF), static_cast<int>(a & 0xFF), static_cast<int>(e.port));
  }
  return text;
}

bool osc_local_endpoint_for(const osc_endpoint& sender, osc_endpoint& local) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  // The -1 test comes first because a cast would turn -1 into 255.255.255.255.
  remote.sin_addr.s_addr = htonl(sender.address == -1 ? INADDR_ANY : static_cast<uint32_t>(sender.address));
  remote.sin_port = htons(sender.port == -1 ? 0 : static_cast<uint16_t>(sender.port));
  sockaddr_in found{};
  socklen_t length = sizeof found;
  // Connecting a UDP socket sends nothing; it only picks the route and the local name.
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&found), &length) == 0;
  ::close(fd);
  // On failure local keeps its earlier contents; the socket is already closed on both paths.
  if (!ok) return false;
  const uint32_t address = ntohl(found.sin_addr.s_addr);
  const uint16_t port = ntohs(found.sin_port);
  local.address = address == 0 ? -1 : static_cast<int32_t>(address);
  local.port = port == 0 ? -1 : static_cast<int32_t>(port);
  return true;
}
