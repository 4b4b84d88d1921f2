/*
 * Sends OSC datagrams to the configured destinations and sets up the thread that receives them.
 * The send methods read port and host from the settings, ask the resolver for an address and end
 * in sendCore, which keeps a UDP socket per address and port. Replies may come from several
 * threads, so the sockets and the destination states each have a mutex, while the send filter, the
 * peers and the sent values belong to the main thread. The free functions at the end publish the
 * module pointer and keep the module alive during a reply, which is why the pointer must be
 * cleared before the module is destroyed.
 */
#include "net/osc_module.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include <tinyxml.h>
#include <wx/log.h>

#include <ip/IpEndpointName.h>
#include <ip/UdpSocket.h>
#include <osc/OscException.h>
#include <osc/OscOutboundPacketStream.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/show_framerate.h"
#include "core/singleton.h"
#include "net/listen_address.h"
#include "net/osc_send_filter.h"

namespace {

// The module pointer and the lock that keeps it alive during a send from
// another thread. Written by the main thread (start-up, shut-down).
std::mutex& module_mutex() {
  static std::mutex m;
  return m;
}
std::atomic<zvr_osc*>& module_pointer() {
  // Atomic because osc_module reads it without taking module_mutex.
  static std::atomic<zvr_osc*> p{nullptr};
  return p;
}

}  // namespace

zvr_osc::zvr_osc() {
  // Comes before the early returns below, because sending needs the filter even when receiving is
  // off.
  load_send_filter();
  osc_endpoint endpoint;
  wxString listen_address;
  {
    SingletonAccessor<zvr_config> cfg;
    if (!cfg->get_bool("/osc/", "receive", false)) return;
    endpoint.port = cfg->get_int("/osc/receiving/", "port", 7000);
    endpoint.address = cfg->get_int("/osc/receiving/", "address", -1);
    listen_address = cfg->get_string(zvr_listen_address_section, zvr_listen_address_key, "");
  }
  // Blanks at both ends are cut, so a setting of spaces alone counts as empty and leaves the
  // numeric "address" in force.
  listen_address.Trim(true).Trim(false);
  if (!listen_address.empty()) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, listen_address.ToStdString().c_str(), &parsed) != 1) {
      // Never every interface when the operator asked for fewer.
      log_error("IO046: OSC input stays closed: the listen address " + listen_address + " is no IPv4 address");
      return;
    }
    endpoint.address = parsed.s_addr == htonl(INADDR_ANY) ? -1 : static_cast<int32_t>(ntohl(parsed.s_addr));
  }
  // Logged before the thread binds, so that a bind error follows it.
  log_info_text(wxString::Format("Started listening osc on port %d", static_cast<int>(endpoint.port)) +
                (endpoint.address == -1 || listen_address.empty() ? wxString() : " of " + listen_address));
  thread = std::make_unique<zvr_oscthread>(
      endpoint, [this](const char* data, std::size_t size, const osc_endpoint& sender) { enqueue_packet(data, size, sender); },
      [this](std::size_t size, const osc_endpoint& sender) {
        note_dropped("longer than the receive buffer", size, sender);
      });
}

zvr_osc::~zvr_osc() {
  // The thread goes first, because its callbacks use this object's queue and drop counters and
  // must not run while those are taken down.
  thread.reset();
  {
    std::lock_guard<std::mutex> lock(mutex);
    packets.clear();
    queued_bytes = 0;
  }
  drain.clear();
  std::lock_guard<std::mutex> lock(transmit_mutex);
  transmit_sockets.clear();
}

void zvr_osc::sendCore(uint32_t address, int32_t port, const char* data, std::size_t size) {
  if (zvr_shutting_down.load() || !data || size == 0) return;
  // Held across the send as well as the map access, so that no other thread can reset this socket
  // while it is in use.
  std::lock_guard<std::mutex> lock(transmit_mutex);
  const std::pair<uint32_t, int32_t> destination(address, port);
  try {
    // Indexing creates an empty slot on first use. The slot gets its socket only after
    // broadcasting is enabled, so an exception in between leaves it empty rather than half set up.
    std::unique_ptr<UdpSocket>& socket = transmit_sockets[address][port];
    if (!socket) {
      // The broadcast destination is a subnet's broadcast address: the
      // system refuses to send to it without the permission.
      auto made = std::make_unique<UdpSocket>();
      made->SetEnableBroadcast(true);
      socket = std::move(made);
      failing_destinations.erase(destination);
    }
    // Not connected: a connected socket takes one refused datagram (no
    // listener yet) as the failure of the next send, which would be lost.
    // All bits set is "any" for the settings, as it was when connecting
    // (oscpack's sendto would take it as the limited broadcast).
    const unsigned long to = address == IpEndpointName::ANY_ADDRESS ? 0ul : static_cast<unsigned long>(address);
    socket->SendTo(IpEndpointName(to, static_cast<int>(port)), data, size);
  } catch (const std::runtime_error& e) {
    // The empty entry stays; the next send tries to connect again, and
    // reports only once the destination has worked in between.
    transmit_sockets[address][port].reset();
    if (failing_destinations.insert(destination).second)
      log_error(std::string("zvr_osc::sendCore failed: ") + e.what());
  } catch (...) {
    transmit_sockets[address][port].reset();
  }
}

void zvr_osc::sendCore(const osc::OutboundPacketStream& packet, int32_t port, uint32_t address) {
  sendCore(address, port, packet.Data(), packet.Size());
}

bool zvr_osc::destination_address(destination_kind kind, const wxString& host, uint32_t& address) {
  const std::string text(host.utf8_str());
  // The resolver takes and releases its own lock before destination_mutex is taken, so this method
  // never holds the two together.
  const osc_host_resolver::answer found = resolver.lookup(text);
  std::lock_guard<std::mutex> lock(destination_mutex);
  destination_state& d = destinations[kind];
  // A new text may be reported afresh: after one name has failed and been logged, changing the
  // setting to another bad name logs that one too, once.
  if (d.host != text) {
    d.host = text;
    d.reported = false;
  }
  switch (found.state) {
    case osc_host_resolver::status::resolved:
      d.reported = false;
      address = found.address;
      return true;
    case osc_host_resolver::status::pending:
      // The reported flag stays as it is: a pending lookup says nothing yet about whether the name
      // is good.
      return false;
    case osc_host_resolver::status::unresolved:
      if (!d.reported) {
        d.reported = true;
        log_error(wxString::Format("IO016: OSC destination %s does not resolve", host));
      }
      return false;
  }
  return false;
}

// Port and address have separate sections because the broadcast destination takes its port from
// "/osc/receiving/" and its address from "/osc/broadcast/". Both are read on each call, so a
// changed setting applies to the next packet. The packet is dropped when there is no address yet.
void zvr_osc::send_to_destination(destination_kind kind, const char* port_section, int32_t default_port,
                                  const char* address_section, const char* default_address, const char* data,
                                  std::size_t size) {
  SingletonAccessor<zvr_config> cfg;
  const int32_t port = cfg->get_int(port_section, "port", default_port);
  const wxString host = cfg->get_string(address_section, "address", default_address);
  uint32_t address = 0;
  if (destination_address(kind, host, address)) sendCore(address, port, data, size);
}

void zvr_osc::send_to_target(const char* data, std::size_t size) {
  send_to_destination(target, "/osc/sending/", 7001, "/osc/sending/", "10.0.0.2", data, size);
}

void zvr_osc::send_reply(const char* data, std::size_t size) {
  {
    // The inner scope ends this accessor before send_to_destination makes its own.
    SingletonAccessor<zvr_config> cfg;
    if (!cfg->get_bool("/osc/", "sendingreply", false)) return;
  }
  send_to_destination(reply, "/osc/sendingreply/", 7003, "/osc/sendingreply/", "10.0.0.2", data, size);
}

// On the receive port, so that other instances hear it.
void zvr_osc::send_to_broadcast(const char* data, std::size_t size) {
  send_to_destination(broadcast, "/osc/receiving/", 7000, "/osc/broadcast/", "192.168.0.255", data, size);
}

void zvr_osc::send_to_target(const osc::OutboundPacketStream& p) { send_to_target(p.Data(), p.Size()); }
void zvr_osc::send_reply(const osc::OutboundPacketStream& p) { send_reply(p.Data(), p.Size()); }
void zvr_osc::send_to_broadcast(const osc::OutboundPacketStream& p) { send_to_broadcast(p.Data(), p.Size()); }

void zvr_osc::send_livesign(const osc_livesign_values& values) {
  const std::vector<char> packet = osc_livesign_packet(values);
  // Going out as a reply, the live sign is silent while "sendingreply" is off.
  send_reply(packet.data(), packet.size());
}

void zvr_osc::send_time_signal(int32_t frame_millis) {
  const std::vector<char> packet = osc_time_signal_packet(frame_millis, configured_framerate());
  send_to_broadcast(packet.data(), packet.size());
}

void zvr_osc::distribute_io_event(const wxString& device, const wxString& key, float value, int mode) {
  {
    SingletonAccessor<zvr_config> cfg;
    if (!cfg->get_bool("/osc/broadcast/", "distribute_io_events", false)) return;
  }
  // Owns the converted text, so it must live until the packet is built. A null buffer is replaced
  // by an empty string below.
  const wxCharBuffer bytes = osc_io_event_text(device, key, value, mode).mb_str(*wxConvCurrent);
  try {
    const std::vector<char> packet = osc_io_event_packet(bytes.data() ? bytes.data() : "");
    send_to_broadcast(packet.data(), packet.size());
  } catch (const osc::Exception&) {
    // An event text too long for a packet is not forwarded.
  }
}

void zvr_osc::set_track_provider(const osc_track_provider& provider) {
  track_provider = provider;
  have_track_provider = true;
}

void zvr_osc::send_updates() {
  if (!have_track_provider) return;
  const std::string filter(send_filter.utf8_str());
  try {
    // The flag is tested first and cleared only when the filter passes. While the filter blocks
    // the address, the change stays noted and the snapshot goes out in the first update after the
    // filter lets it through.
    if (trackmanager_changed && parse_send_filter("/zvr/trackmanager")) {
      trackmanager_changed = false;
      TiXmlElement track("Track");
      track_provider.save_active_layers(track);
      const std::vector<char> packet = osc_track_snapshot_packet(track);
      send_to_target(packet.data(), packet.size());
      wxLogDebug("packet size after xml blob: %i", static_cast<int>(packet.size()));
    }
    const osc_update_portion portion = osc_update_packet(osc_collect_values(track_provider), sent_values, filter);
    // A portion without messages puts no datagram on the network.
    if (portion.messages > 0) send_to_target(portion.packet.data(), portion.packet.size());
  } catch (const osc::Exception& e) {
    wxLogDebug("osc exception: %s", e.what());
  } catch (const std::exception& e) {
    wxLogDebug("zvr exception when building osc packet: %s", e.what());
  } catch (const char* text) {
    wxLogDebug("zvr exception when building osc packet: %s", text);
  } catch (...) {
    wxLogDebug("general exception when building osc packet");
  }
}

int zvr_osc::check_peer(const osc_endpoint& sender) {
  const uint32_t key = static_cast<uint32_t>(sender.address);
  auto found = peer_endpoints.find(key);
  const bool is_new = found == peer_endpoints.end();
  if (is_new) {
    osc_endpoint local;
    if (!osc_local_endpoint_for(sender, local)) return 0;  // no entry: looked up again next time
    found = peer_endpoints.emplace(key, local).first;
  }
  const int sign = osc_peer_sign(static_cast<uint32_t>(found->second.address), key);
  if (is_new && sign == -1) log_info_text("OSC broadcast: found slave: " + osc_endpoint_text(sender));
  if (is_new && sign == 1) log_info_text("OSC broadcast: found master: " + osc_endpoint_text(sender));
  return sign;
}

wxString zvr_osc::load_send_filter() {
  SingletonAccessor<zvr_config> cfg;
  send_filter = cfg->get_string("/osc/sending/", "filter_out", "");
  return send_filter;
}

// Setting and member change together, because parse_send_filter and send_updates read only the
// member; writing the setting alone would not take effect until load_send_filter runs.
void zvr_osc::store_send_filter(const wxString& filter) {
  SingletonAccessor<zvr_config> cfg;
  cfg->set_string("/osc/sending/", "filter_out", filter);
  send_filter = filter;
}

bool zvr_osc::parse_send_filter(const std::string& address) const {
  return osc_send_filter_passes(std::string(send_filter.utf8_str()), address);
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

// Takes no lock, so the result is not kept alive for the caller. Code on other threads replies
// through osc_send_reply instead.
zvr_osc* osc_module() { return module_pointer().load(); }

bool osc_send_reply(const char* data, std::size_t size) {
  // Held until send_reply returns, so set_osc_module cannot clear the pointer midway. True means
  // that a module existed, not that a datagram left: replies may be switched off or the host still
  // pending.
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
  // Naming one socket type keeps getaddrinfo from listing the same address once per type.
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
  // The list belongs to the caller and is freed only after the address has been copied out of it.
  freeaddrinfo(found);
  return address;
}
