#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class UdpTransmitSocket;

// The program's OSC endpoint. For now it holds what sending needs: one
// connected UDP socket per destination and the reply destination of
// "/osc/sendingreply/". Packets arrive finished (built by the caller with
// oscpack's outbound stream).
class zvr_osc {
 public:
  zvr_osc();
  // Closes every transmit socket.
  ~zvr_osc();
  zvr_osc(const zvr_osc&) = delete;
  zvr_osc& operator=(const zvr_osc&) = delete;

  // Sends size bytes to the IPv4 address (host order; -1 any) and port (-1
  // any) on the socket kept for that destination, made on first use. Nothing
  // is sent once the shut-down has begun. A socket that cannot be made is
  // reported ("zvr_osc::sendCore failed: ...") and tried again next time.
  // Any thread.
  void sendCore(uint32_t address, int32_t port, const char* data, std::size_t size);
  // Sends to "address" and "port" under "/osc/sendingreply/" when
  // "sendingreply" under "/osc/" is on. Any thread.
  void send_reply(const char* data, std::size_t size);

  // Destinations with a socket (diagnostics and tests).
  std::size_t transmit_socket_count() const;

 private:
  // Written and read by every sending thread (main and cache writer) under transmit_mutex.
  std::map<uint32_t, std::map<int32_t, std::unique_ptr<UdpTransmitSocket>>> transmit_sockets;
  mutable std::mutex transmit_mutex;
};

// The one module of the program, null while none exists. Set by the
// start-up once the module is made and cleared before it is destroyed;
// clearing waits for a send through osc_send_reply that is under way.
void set_osc_module(zvr_osc* module);
zvr_osc* osc_module();
// send_reply of the module when one exists; false when none does. Any
// thread: the module cannot go away during the call.
bool osc_send_reply(const char* data, std::size_t size);

// The IPv4 address (host order) a host name or dotted address resolves to;
// 0 when it does not resolve.
uint32_t resolve_osc_host(const char* host);
