/*
 * Lists the machine's IPv4 addresses as dotted text, loopback included, in the order the system
 * reports them and at most 32; when the interface list cannot be had the result is empty.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include "io/io_settings_pages.h"

wxArrayString io_settings_network_addresses() {
  constexpr std::size_t most = 32;
  wxArrayString addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* i = list; i && addresses.size() < most; i = i->ifa_next) {
    // An interface without an address carries a null ifa_addr.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    const in_addr address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
    if (inet_ntop(AF_INET, &address, text, sizeof text)) addresses.Add(text);
  }
  freeifaddrs(list);
  return addresses;
}
