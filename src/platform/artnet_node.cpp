/*
 * Implements an Art-Net node over UDP: it answers polls, receives DMX for its output ports and can
 * send DMX itself. The artnet functions only translate between bytes and fields, while artnet_node
 * owns the sockets and the port settings. The constructor looks up the interface, start() opens
 * the sockets, and read() must then be called repeatedly, since it is what receives datagrams and
 * passes them to handle_datagram(). The mutex guards settings and descriptors; waiting, sending
 * and the DMX handler run outside it.
 */
#include "platform/artnet_node.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zvr_platform {

namespace artnet {
namespace {
// The terminating NUL is part of the identifier, so all eight bytes are written and compared.
constexpr char packet_id[8] = {'A', 'r', 't', '-', 'N', 'e', 't', '\0'};
constexpr uint8_t protocol_version = 14;

void put_id_and_opcode(std::vector<uint8_t>& bytes, uint16_t opcode) {
  bytes.insert(bytes.end(), packet_id, packet_id + sizeof packet_id);
  bytes.push_back(static_cast<uint8_t>(opcode & 0xFF));  // op codes are little-endian
  bytes.push_back(static_cast<uint8_t>(opcode >> 8));
}

// Copies at most field_size - 1 bytes and writes no terminator itself: the caller must pass a
// zeroed field. An 18-byte field thus holds at most 17 characters.
void put_text(uint8_t* field, std::size_t field_size, const std::string& text, std::size_t kept) {
  const std::size_t n = std::min({text.size(), kept, field_size - 1});
  std::memcpy(field, text.data(), n);
}

// A field without a NUL is taken whole, so reading never runs past field_size.
std::string get_text(const uint8_t* field, std::size_t field_size) {
  std::size_t n = 0;
  while (n < field_size && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}
}  // namespace

// Returns 0 for anything that is not Art-Net, which callers use as "ignore". The size is tested
// before the comparison and before bytes 8 and 9 are read; 0x34 followed by 0x12 gives 0x1234.
uint16_t packet_opcode(const uint8_t* data, std::size_t size) {
  if (!data || size < 10 || std::memcmp(data, packet_id, sizeof packet_id) != 0) return 0;
  return static_cast<uint16_t>(data[8] | (data[9] << 8));
}

// On success out.data points into the caller's buffer, so the packet is usable only as long as
// that buffer is. A refused datagram leaves `out` untouched.
bool parse_dmx(const uint8_t* data, std::size_t size, dmx_packet& out) {
  if (packet_opcode(data, size) != op_dmx || size < dmx_header_size) return false;
  // The length has its high byte first, unlike the op code: 0x02 0x00 means 512 channels.
  const std::size_t length = static_cast<std::size_t>(data[16]) << 8 | data[17];
  // The size was checked against the header above, so the subtraction cannot wrap. Bytes beyond
  // the stated length are tolerated, missing ones are not.
  if (length < 1 || length > 512 || length > size - dmx_header_size) return false;
  out.sequence = data[12];
  // The low byte comes first and the high byte has seven bits: 0x25 then 0x01 gives 0x0125, or
  // 293.
  out.port_address = static_cast<uint16_t>((data[15] & 0x7F) << 8 | data[14]);
  out.data = data + dmx_header_size;
  out.length = length;
  return true;
}

std::vector<uint8_t> make_dmx(uint16_t port_address, uint8_t sequence, const uint8_t* channels,
                              std::size_t length) {
  length = std::min<std::size_t>(length, 512);
  // Art-Net wants an even data length, so 3 channels are sent as 4. The cap of 512 is even and
  // therefore still holds after rounding.
  const std::size_t sent = length + (length & 1);
  std::vector<uint8_t> bytes;
  bytes.reserve(dmx_header_size + sent);
  put_id_and_opcode(bytes, op_dmx);
  bytes.push_back(0);
  bytes.push_back(protocol_version);
  bytes.push_back(sequence);
  bytes.push_back(0);  // physical input port
  bytes.push_back(static_cast<uint8_t>(port_address & 0xFF));
  bytes.push_back(static_cast<uint8_t>((port_address >> 8) & 0x7F));
  bytes.push_back(static_cast<uint8_t>(sent >> 8));
  bytes.push_back(static_cast<uint8_t>(sent & 0xFF));
  if (channels) bytes.insert(bytes.end(), channels, channels + length);
  // Fills the padding byte with zero, and all the channels when `channels` is null.
  bytes.resize(dmx_header_size + sent, 0);
  return bytes;
}

std::vector<uint8_t> make_poll() {
  std::vector<uint8_t> bytes;
  put_id_and_opcode(bytes, op_poll);
  bytes.push_back(0);
  bytes.push_back(protocol_version);
  bytes.push_back(0);  // flags: reply only when polled
  bytes.push_back(0);  // diagnostics priority
  return bytes;
}

std::vector<uint8_t> make_poll_reply(const poll_reply_fields& f) {
  std::vector<uint8_t> bytes;
  put_id_and_opcode(bytes, op_poll_reply);
  // Gives the packet its full size in zeros first; the fields below are then written at fixed
  // offsets and whatever is not set stays zero.
  bytes.resize(poll_reply_size, 0);
  std::memcpy(&bytes[10], f.ip.data(), 4);
  bytes[14] = static_cast<uint8_t>(udp_port & 0xFF);  // the port is little-endian here
  bytes[15] = static_cast<uint8_t>(udp_port >> 8);
  bytes[18] = f.net;
  bytes[19] = f.subnet;
  bytes[23] = 0xD0;  // status: front-panel addressing, indicators normal
  put_text(&bytes[26], 18, f.short_name, short_name_kept);
  put_text(&bytes[44], 64, f.long_name, long_name_kept);
  put_text(&bytes[108], 64, "#0001 [0000] Power On Tests successful", 63);
  // Limits only the announced number; the loop below fills all four slots whatever the count is.
  const int ports = std::max(0, std::min(f.port_count, 4));
  bytes[173] = static_cast<uint8_t>(ports);
  for (int p = 0; p < 4; ++p) {
    bytes[174 + p] = f.port_types[p];
    bytes[182 + p] = f.port_types[p] ? 0x80 : 0;  // good output: data can be sent
    bytes[190 + p] = f.sw_out[p];
  }
  std::memcpy(&bytes[207], f.ip.data(), 4);  // bind address: the root device
  bytes[211] = 1;
  return bytes;
}

bool parse_poll_reply(const uint8_t* data, std::size_t size, poll_reply_fields& out) {
  // Older nodes send a few bytes less than the full reply; the ports end at 194.
  if (packet_opcode(data, size) != op_poll_reply || size < 194) return false;
  // `out` is written only from here on, after the identifier, op code and size have been checked.
  std::memcpy(out.ip.data(), data + 10, 4);
  out.net = data[18];
  out.subnet = data[19];
  out.short_name = get_text(data + 26, 18);
  out.long_name = get_text(data + 44, 64);
  // A node may claim more ports than one reply has slots for, so the count is cut to four.
  out.port_count = std::min<int>(data[173], 4);
  for (int p = 0; p < 4; ++p) {
    out.port_types[p] = data[174 + p];
    out.sw_out[p] = data[190 + p];
  }
  return true;
}

}  // namespace artnet

namespace {
// The address is in network byte order, as the socket calls take it, and is left unchanged when
// the text does not parse.
bool parse_ipv4(const std::string& text, uint32_t& address) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  address = a.s_addr;
  return true;
}

bool is_loopback(uint32_t address) { return (ntohl(address) >> 24) == 127; }

// Reads errno, so it has to be called before any other call, such as close(), can change it.
std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The sockets of this network namespace bound to exactly address:port (the
// kernel's table; -1 when it cannot be read). SO_REUSEADDR lets Art-Net
// programs share the port, each on its own address or the wildcard, and all
// of them hear the broadcasts; but of two bound to the same address only the
// last one gets what is sent to it, so such a second one must not stay.
int udp_sockets_bound_to(uint32_t address, uint16_t port) {
  std::FILE* table = std::fopen("/proc/net/udp", "re");
  if (!table) return -1;
  int count = 0;
  char line[512];
  if (std::fgets(line, sizeof line, table)) {  // the heading
    while (std::fgets(line, sizeof line, table)) {
      unsigned slot = 0, local_port = 0;
      unsigned long local_address = 0;  // as the kernel holds it: network order
      // Address and port are both printed in hexadecimal. The address compares directly with
      // s_addr, while the port is in host order.
      if (std::sscanf(line, " %u: %lx:%x", &slot, &local_address, &local_port) == 3 &&
          local_address == address && local_port == port)
        ++count;
    }
  }
  std::fclose(table);
  return count;
}

std::string taken_text(uint32_t address, uint16_t port) {
  char text[INET_ADDRSTRLEN] = "?";
  in_addr a{};
  a.s_addr = address;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return "UDP port " + std::to_string(port) + " of " + text + " is bound by another program already";
}

// Takes the address in network order and the port in host order; port 0 lets the kernel choose.
// Returns the descriptor, which the caller must close, or -1 with the reason in `error`.
int make_socket(uint32_t address, uint16_t port, std::string& error) {
  // Non-blocking, because read() empties a socket by receiving until the call fails; a blocking
  // socket would hang there.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = errno_text("socket");
    return -1;
  }
  const int on = 1;
  // Other Art-Net programs on this computer listen on the same port.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Without this option the kernel refuses to send to a broadcast address.
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = address;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    error = errno_text("bind");
    close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

// Finds the interface that owns the given address and notes its index and broadcast address. A
// failure leaves a text in error_ and valid_ unset, which makes start() refuse. No socket is
// opened here.
artnet_node::artnet_node(const std::string& interface_address, uint16_t udp_port)
    : requested_port_(udp_port) {
  if (!parse_ipv4(interface_address, interface_address_)) {
    error_ = "not an IPv4 address: \"" + interface_address + "\"";
    return;
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    error_ = errno_text("getifaddrs");
    return;
  }
  bool found = false;
  bool loopback_up = false;
  unsigned loopback_index = 0;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    // Entries may come without an address, so the pointer is tested before its family.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
    const uint32_t a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
    local_addresses_.push_back(a);
    if (i->ifa_flags & IFF_LOOPBACK) {
      loopback_up = true;
      loopback_index = if_nametoindex(i->ifa_name);
    }
    // The walk goes on after a match, because local_addresses_ has to hold the addresses of all
    // interfaces for is_local_source().
    if (a != interface_address_) continue;
    found = true;
    interface_index_ = if_nametoindex(i->ifa_name);
    if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr)
      broadcast_address_ = reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr;
  }
  freeifaddrs(list);
  // Every address of 127.0.0.0/8 is the loopback's, listed or not.
  if (!found && loopback_up && is_loopback(interface_address_)) {
    found = true;
    interface_index_ = loopback_index;
  }
  if (!found) {
    error_ = "no network interface has the address " + interface_address;
    return;
  }
  // Broadcast is the destination until set_send_address() names another one.
  send_address_ = broadcast_address_;
  valid_ = true;
}

artnet_node::~artnet_node() { stop(); }

void artnet_node::allow_receiving_from_localhost(bool allow) {
  std::lock_guard<std::mutex> lock(mutex_);
  receive_local_ = allow;
}

void artnet_node::set_dmx_handler(dmx_handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
}

void artnet_node::set_short_name(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Cut on storing, so short_name() returns the text as it is announced.
  short_name_ = name.substr(0, artnet::short_name_kept);
}

void artnet_node::set_long_name(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  long_name_ = name.substr(0, artnet::long_name_kept);
}

void artnet_node::set_node_type(int type) {
  std::lock_guard<std::mutex> lock(mutex_);
  node_type_ = type;
}

void artnet_node::set_subnet_addr(int subnet) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A subnet has four bits, so 17 becomes 1.
  subnet_ = subnet & 0x0F;
}

bool artnet_node::set_port_type(int port, uint8_t settings, uint8_t data_type) {
  if (port < 0 || port >= port_count) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the low six bits come from the data type, so it cannot alter the two top bits, which
  // belong to the settings.
  ports_[port].type = static_cast<uint8_t>(settings | (data_type & 0x3F));
  return true;
}

bool artnet_node::set_port_addr(int port, int direction, int universe) {
  // Only output ports can get an address here; other directions are refused and change nothing.
  if (port < 0 || port >= port_count || direction != direction_output) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  ports_[port].universe = universe & 0xFF;
  return true;
}

// An empty or unreadable address goes back to the interface's broadcast address, and port 0 to the
// standard Art-Net port, so a wrong text raises no error.
void artnet_node::set_send_address(const std::string& address, uint16_t port) {
  uint32_t a = 0;
  const bool parsed = !address.empty() && parse_ipv4(address, a);
  std::lock_guard<std::mutex> lock(mutex_);
  send_address_ = parsed ? a : broadcast_address_;
  send_port_ = port ? port : artnet::udp_port;
}

// Gives the port address that handle_datagram() compares with incoming DMX, or -1 when the port is
// out of range, not enabled or without a universe. Subnet 2 and universe 5 give 2 * 16 + 5 = 37.
int artnet_node::listen_address(int port) const {
  if (port < 0 || port >= port_count) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  const t_port& p = ports_[port];
  if (!(p.type & port_output_enabled) || p.universe < 0) return -1;
  return (subnet_ << 4) + p.universe;
}

bool artnet_node::start() {
  if (!valid_) return false;
  // Closes the sockets of an earlier start. They would otherwise be found in the table below and
  // make the node's own port look taken.
  stop();
  std::string error;
  // Another instance (or program) on this address would lose its input to
  // this one: the port counts as taken. Checked again once bound, for one
  // that bound meanwhile: this one leaves then.
  const bool fixed_port = requested_port_ != 0;
  // A table that cannot be read gives -1, which passes both this test and the later one. With port
  // 0 the kernel picks the number, so there is nothing to check.
  if (fixed_port && udp_sockets_bound_to(interface_address_, requested_port_) > 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = taken_text(interface_address_, requested_port_);
    return false;
  }
  const int unicast = make_socket(interface_address_, requested_port_, error);
  if (unicast < 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = error;
    return false;
  }
  // This node's own socket is now in the table and counts as one; only a second entry means a
  // conflict.
  if (fixed_port && udp_sockets_bound_to(interface_address_, requested_port_) > 1) {
    close(unicast);
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = taken_text(interface_address_, requested_port_);
    return false;
  }
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  // Asks for the real port number, which is not known beforehand when port 0 was requested. The
  // other sockets must be bound to the same one.
  getsockname(unicast, reinterpret_cast<sockaddr*>(&sa), &len);
  const uint16_t port = ntohs(sa.sin_port);
  int broadcast = -1;
  // An interface without a broadcast address, such as the loopback, does without this socket.
  if (broadcast_address_ != 0) {
    broadcast = make_socket(broadcast_address_, port, error);
    if (broadcast < 0) {
      close(unicast);
      std::lock_guard<std::mutex> lock(mutex_);
      error_ = error;
      return false;
    }
  }
  // 255.255.255.255 reaches neither socket above. Bound to that address (not
  // the wildcard, which would take unicast meant for other Art-Net programs
  // here), this one hears it from every interface; read() keeps what came in
  // on the node's.
  const int limited = make_socket(htonl(INADDR_BROADCAST), port, error);
  const int on = 1;
  // When the socket itself failed, make_socket() has set `error` already; only a failed option
  // needs its text here. Either way the sockets opened so far are closed, so a failed start leaves
  // none behind.
  if (limited < 0 || setsockopt(limited, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
    if (limited >= 0) {
      error = errno_text("IP_PKTINFO");
      close(limited);
    }
    if (broadcast >= 0) close(broadcast);
    close(unicast);
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = error;
    return false;
  }
  std::vector<uint8_t> announcement;
  uint32_t to = 0;
  uint16_t to_port = 0;
  {
    // The descriptors become visible to the other methods only now, together and after every step
    // has succeeded. The announcement is built under the same lock because it reads names and
    // ports.
    std::lock_guard<std::mutex> lock(mutex_);
    unicast_fd_ = unicast;
    broadcast_fd_ = broadcast;
    limited_fd_ = limited;
    bound_port_ = port;
    announcement = poll_reply_locked();
    to = send_address_;
    to_port = send_port_;
  }
  // Controllers learn of the node without polling.
  if (to != 0) send_to(unicast, to, to_port, announcement);
  return true;
}

void artnet_node::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (unicast_fd_ >= 0) close(unicast_fd_);
  if (broadcast_fd_ >= 0) close(broadcast_fd_);
  if (limited_fd_ >= 0) close(limited_fd_);
  // Marks the sockets as closed, so that a second call, such as the destructor's, closes nothing
  // and read() returns -1.
  unicast_fd_ = broadcast_fd_ = limited_fd_ = -1;
  bound_port_ = 0;
}

uint16_t artnet_node::bound_port() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bound_port_;
}

std::string artnet_node::short_name() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return short_name_;
}

std::string artnet_node::long_name() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return long_name_;
}

// Looks through the control data for the packet information that IP_PKTINFO adds and compares its
// interface index with the node's. A message without that information counts as not arrived here.
bool artnet_node::arrived_on_interface(const msghdr& message) const {
  for (const cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(const_cast<msghdr*>(&message), const_cast<cmsghdr*>(c))) {
    if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
    in_pktinfo info{};
    // Copied out, because the control data need not be aligned for the structure.
    std::memcpy(&info, CMSG_DATA(c), sizeof info);
    return static_cast<unsigned>(info.ipi_ifindex) == interface_index_;
  }
  return false;
}

// The whole loopback range counts as local, besides the addresses the constructor collected.
bool artnet_node::is_local_source(uint32_t address) const {
  if (is_loopback(address)) return true;
  for (const uint32_t a : local_addresses_)
    if (a == address) return true;
  return false;
}

// Returns -1 when the node is not started, 0 when nothing came in or the wait failed, and
// otherwise the number of datagrams handed on. That number includes those handle_datagram() then
// ignores.
int artnet_node::read(int timeout_ms) {
  pollfd fds[3];
  int nfds = 0;
  int limited_fd = -1;
  {
    // The descriptors are copied so that the wait below runs without the lock; setters and senders
    // are not held up meanwhile.
    std::lock_guard<std::mutex> lock(mutex_);
    if (unicast_fd_ < 0) return -1;
    fds[nfds++] = {unicast_fd_, POLLIN, 0};
    if (broadcast_fd_ >= 0) fds[nfds++] = {broadcast_fd_, POLLIN, 0};
    if (limited_fd_ >= 0) fds[nfds++] = {limited_fd_, POLLIN, 0};
    limited_fd = limited_fd_;
  }
  // A negative timeout is treated as 0, so the call never waits without end.
  if (poll(fds, nfds, std::max(0, timeout_ms)) <= 0) return 0;
  int handled = 0;
  // A datagram bigger than any Art-Net packet is cut, and then refused.
  uint8_t buffer[1024];
  for (int i = 0; i < nfds; ++i) {
    if (!(fds[i].revents & POLLIN)) continue;
    // A bounded number per call, so that a flood cannot keep the thread here.
    for (int n = 0; n < 256; ++n) {
      sockaddr_in from{};
      iovec io{buffer, sizeof buffer};
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
      msghdr message{};
      message.msg_name = &from;
      message.msg_namelen = sizeof from;
      message.msg_iov = &io;
      message.msg_iovlen = 1;
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      const ssize_t got = recvmsg(fds[i].fd, &message, 0);
      // Usually means that the socket is empty; the next one is tried then.
      if (got < 0) break;
      // A datagram dropped here still uses up one of the 256 turns but is not counted as handled.
      if (fds[i].fd == limited_fd && !arrived_on_interface(message)) continue;
      handle_datagram(buffer, static_cast<std::size_t>(got), from.sin_addr.s_addr, ntohs(from.sin_port),
                      fds[i].fd);
      ++handled;
    }
  }
  return handled;
}

// Decides under the lock what is to be done, then replies or calls the handler after releasing it.
// That lets the handler call methods of this node, which take the same mutex.
void artnet_node::handle_datagram(const uint8_t* data, std::size_t size, uint32_t from_address,
                                  uint16_t from_port, int socket_fd) {
  const uint16_t opcode = artnet::packet_opcode(data, size);
  if (opcode == 0) return;
  dmx_handler handler;
  int matched_port = -1;
  std::vector<uint8_t> reply;
  int reply_fd = socket_fd;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replies leave from the node's own address, not the broadcast one.
    if (socket_fd == broadcast_fd_ || socket_fd == limited_fd_) reply_fd = unicast_fd_;
    // What this node sent itself never comes back as input.
    if (from_address == interface_address_ && from_port == bound_port_) return;
    if (!receive_local_ && is_local_source(from_address)) return;
    if (opcode == artnet::op_poll) {
      // The reply goes back to the address and port the poll came from, not to the configured
      // destination.
      reply = poll_reply_locked();
    } else if (opcode == artnet::op_dmx) {
      artnet::dmx_packet packet;
      if (!artnet::parse_dmx(data, size, packet)) return;
      for (int p = 0; p < port_count; ++p) {
        const t_port& port = ports_[p];
        if (!(port.type & port_output_enabled) || port.universe < 0) continue;
        // The first matching port takes the packet: of two ports with the same address, only the
        // lower one gets data.
        if (packet.port_address != ((subnet_ << 4) + port.universe)) continue;
        // Replaces the old data including its length, so after a packet of 24 channels read_dmx()
        // returns 24 values. This happens even when no handler is set.
        ports_[p].last.assign(packet.data, packet.data + packet.length);
        matched_port = p;
        handler = handler_;
        break;
      }
    }
  }
  if (!reply.empty()) {
    send_to(reply_fd, from_address, from_port, reply);
    return;
  }
  if (matched_port >= 0 && handler) {
    artnet::dmx_packet packet;
    // Parsed again because the first result ended with the locked block; the same bytes succeed
    // again. The handler gets a pointer into the receive buffer, valid only during the call.
    artnet::parse_dmx(data, size, packet);
    handler(matched_port, packet.data, packet.length);
  }
}

// Returns a copy of the last data received for the port, empty when the port is out of range.
std::vector<uint8_t> artnet_node::read_dmx(int port) const {
  if (port < 0 || port >= port_count) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  return ports_[port].last;
}

// Sends one DMX packet to the configured destination. The universe is used as the complete port
// address, without adding the node's subnet.
bool artnet_node::raw_send_dmx(uint8_t universe, std::size_t length, const uint8_t* data) {
  int fd = -1;
  uint32_t to = 0;
  uint16_t to_port = 0;
  uint8_t sequence = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only a raw node sends, and only while started; a zero destination means that there is
    // nowhere to send to.
    if (node_type_ != type_raw || unicast_fd_ < 0 || send_address_ == 0) return false;
    fd = unicast_fd_;
    to = send_address_;
    to_port = send_port_;
    // Runs from 1 to 255 and starts again: 254 gives 255, and 255 gives 1.
    sequence_ = static_cast<uint8_t>(sequence_ % 255 + 1);  // 0 would switch ordering off
    sequence = sequence_;
  }
  if (length < 1 || length > 512 || !data) return false;
  return send_to(fd, to, to_port, artnet::make_dmx(universe, sequence, data, length));
}

// The caller must hold the mutex, since names, subnet and ports are read here without locking.
std::vector<uint8_t> artnet_node::poll_reply_locked() const {
  artnet::poll_reply_fields f;
  std::memcpy(f.ip.data(), &interface_address_, 4);
  f.subnet = static_cast<uint8_t>(subnet_);
  f.short_name = short_name_;
  f.long_name = long_name_;
  for (int p = 0; p < port_count; ++p) {
    if (!(ports_[p].type & port_output_enabled) || ports_[p].universe < 0) continue;
    f.port_types[p] = ports_[p].type;
    f.sw_out[p] = static_cast<uint8_t>(ports_[p].universe & 0x0F);
    // The highest port in use plus one, so gaps count: with only port 2 enabled the count is 3.
    f.port_count = p + 1;
  }
  return artnet::make_poll_reply(f);
}

// Takes the address in network order and the port in host order. True only when the whole datagram
// was accepted for sending, which does not show that it arrived.
bool artnet_node::send_to(int socket_fd, uint32_t address, uint16_t port,
                          const std::vector<uint8_t>& bytes) const {
  if (socket_fd < 0 || address == 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = address;
  const ssize_t sent =
      sendto(socket_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  return sent == static_cast<ssize_t>(bytes.size());
}

}  // namespace zvr_platform
