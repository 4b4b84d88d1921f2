#include "net/osc_module.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include <ip/IpEndpointName.h>
#include <ip/UdpSocket.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/singleton.h"

namespace {

// The module pointer and the lock that keeps it alive during a send from
// another thread. Written by the main thread (start-up, shut-down).
std::mutex& module_mutex() {
  static std::mutex m;
  return m;
}
std::atomic<zvr_osc*>& module_pointer() {
  static std::atomic<zvr_osc*> p{nullptr};
  return p;
}

}  // namespace

zvr_osc::zvr_osc() = default;

zvr_osc::~zvr_osc() {
  std::lock_guard<std::mutex> lock(transmit_mutex);
  transmit_sockets.clear();
}

void zvr_osc::sendCore(uint32_t address, int32_t port, const char* data, std::size_t size) {
  if (zvr_shutting_down.load() || !data || size == 0) return;
  std::lock_guard<std::mutex> lock(transmit_mutex);
  try {
    std::unique_ptr<UdpTransmitSocket>& socket = transmit_sockets[address][port];
    if (!socket) {
      // oscpack takes all bits set for "any", as the settings do.
      socket = std::make_unique<UdpTransmitSocket>(
          IpEndpointName(static_cast<unsigned long>(address), static_cast<int>(port)));
    }
    socket->Send(data, size);
  } catch (const std::runtime_error& e) {
    // The empty entry stays; the next send tries to connect again.
    transmit_sockets[address][port].reset();
    log_error(std::string("zvr_osc::sendCore failed: ") + e.what());
  } catch (...) {
    transmit_sockets[address][port].reset();
  }
}

void zvr_osc::send_reply(const char* data, std::size_t size) {
  SingletonAccessor<zvr_config> cfg;
  if (!cfg->get_bool("/osc/", "sendingreply", false)) return;
  const int32_t port = cfg->get_int("/osc/sendingreply/", "port", 7003);
  const wxString host = cfg->get_string("/osc/sendingreply/", "address", "10.0.0.2");
  sendCore(resolve_osc_host(host.utf8_str()), port, data, size);
}

std::size_t zvr_osc::transmit_socket_count() const {
  std::lock_guard<std::mutex> lock(transmit_mutex);
  std::size_t n = 0;
  for (const auto& by_address : transmit_sockets)
    for (const auto& by_port : by_address.second)
      if (by_port.second) ++n;
  return n;
}

void set_osc_module(zvr_osc* module) {
  std::lock_guard<std::mutex> lock(module_mutex());
  module_pointer().store(module);
}

zvr_osc* osc_module() { return module_pointer().load(); }

bool osc_send_reply(const char* data, std::size_t size) {
  std::lock_guard<std::mutex> lock(module_mutex());
  zvr_osc* module = module_pointer().load();
  if (!module) return false;
  module->send_reply(data, size);
  return true;
}

uint32_t resolve_osc_host(const char* host) {
  if (!host || !*host) return 0;
  // getaddrinfo, not gethostbyname: replies are sent from more than one thread.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return 0;
  uint32_t address = 0;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family == AF_INET && a->ai_addr) {
      address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
      break;
    }
  }
  freeaddrinfo(found);
  return address;
}
