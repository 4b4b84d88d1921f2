#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct msghdr;

namespace zvr_platform {

// Art-Net packets as they travel on UDP port 6454: the parts the node reads
// and writes, kept apart from the sockets so that they can be checked alone.
namespace artnet {

constexpr uint16_t udp_port = 6454;
constexpr uint16_t op_poll = 0x2000;
constexpr uint16_t op_poll_reply = 0x2100;
constexpr uint16_t op_dmx = 0x5000;
constexpr std::size_t dmx_header_size = 18;
constexpr std::size_t poll_reply_size = 239;
constexpr std::size_t short_name_kept = 17;  // without the closing NUL
constexpr std::size_t long_name_kept = 63;

// The op code of a packet that starts with "Art-Net\0"; 0 for anything else.
uint16_t packet_opcode(const uint8_t* data, std::size_t size);

struct dmx_packet {
  uint16_t port_address = 0;  // net << 8 | subnet << 4 | universe
  uint8_t sequence = 0;
  const uint8_t* data = nullptr;  // inside the parsed datagram
  std::size_t length = 0;         // 1 to 512
};
// False for anything but a whole ArtDmx packet of 1 to 512 channels; a
// length field beyond the datagram is refused, never read past.
bool parse_dmx(const uint8_t* data, std::size_t size, dmx_packet& out);
// The ArtDmx datagram for length channels (1 to 512, made even by a trailing 0).
std::vector<uint8_t> make_dmx(uint16_t port_address, uint8_t sequence, const uint8_t* channels,
                              std::size_t length);
std::vector<uint8_t> make_poll();

struct poll_reply_fields {
  std::array<uint8_t, 4> ip{};
  uint8_t net = 0;
  uint8_t subnet = 0;
  std::string short_name;
  std::string long_name;
  int port_count = 0;                  // 0 to 4
  std::array<uint8_t, 4> port_types{};
  std::array<uint8_t, 4> sw_out{};     // low nibble of each port's universe
};
std::vector<uint8_t> make_poll_reply(const poll_reply_fields& fields);
bool parse_poll_reply(const uint8_t* data, std::size_t size, poll_reply_fields& out);

}  // namespace artnet

// The program's own Art-Net node: listens for ArtDmx on up to four ports of
// one subnet, answers ArtPoll, and sends ArtDmx for the device's output.
//
// It binds the interface's own address, its directed broadcast address when
// it has one, and 255.255.255.255, of which it keeps only what came in on
// the interface: broadcast DMX is heard in both forms. It sends
// only to its send address: by default the interface's directed broadcast
// address; an interface without one (the loopback) sends nothing of its own
// until a send address is given. ArtPoll is answered to the poller alone.
//
// Any thread may call it: the receiver thread reads while the main thread
// sends. A mutex guards the settings and the port buffers; the DMX handler
// is called without it, from inside read().
class artnet_node {
 public:
  static constexpr int port_count = 4;
  static constexpr int type_node = 1;
  static constexpr int type_raw = 5;
  static constexpr uint8_t port_output_enabled = 0x80;
  static constexpr int direction_output = 2;

  using dmx_handler = std::function<void(int port, const uint8_t* data, std::size_t length)>;

  // The interface is an IPv4 address in dotted form that one of this
  // computer's interfaces has. udp_port 0 is for tests only: any free port.
  explicit artnet_node(const std::string& interface_address, uint16_t udp_port = artnet::udp_port);
  ~artnet_node();
  artnet_node(const artnet_node&) = delete;
  artnet_node& operator=(const artnet_node&) = delete;

  // Whether the interface was found; error() says why not.
  bool valid() const { return valid_; }
  const std::string& error() const { return error_; }

  void allow_receiving_from_localhost(bool allow);
  void set_dmx_handler(dmx_handler handler);
  void set_short_name(const std::string& name);  // cut to 17 characters
  void set_long_name(const std::string& name);   // cut to 63
  void set_node_type(int type);
  void set_subnet_addr(int subnet);
  // False for a port beyond the four.
  bool set_port_type(int port, uint8_t settings, uint8_t data_type);
  bool set_port_addr(int port, int direction, int universe);
  // Dotted IPv4 address; empty gives back the default. The port stays 6454
  // unless a test node runs on another.
  void set_send_address(const std::string& address, uint16_t port = 0);

  // Binds and announces itself to the send address. False when a socket
  // cannot be made or bound, or when another socket holds the port on the
  // interface's own address already (another instance: it would lose what
  // is sent to it); error() says which.
  bool start();
  // Handles every datagram waiting, after waiting up to timeout_ms for the
  // first (0: none). Returns the number handled, or -1 when not started.
  int read(int timeout_ms);
  // A copy of the last universe received on the port (empty when none).
  std::vector<uint8_t> read_dmx(int port) const;
  // One ArtDmx of length channels to the send address; only while the node
  // type is raw. False when nothing was sent.
  bool raw_send_dmx(uint8_t universe, std::size_t length, const uint8_t* data);
  void stop();

  // What the node announces (tests).
  std::string short_name() const;
  std::string long_name() const;
  uint16_t bound_port() const;
  // The port-address a port listens on; -1 when the port is not enabled.
  int listen_address(int port) const;

 private:
  bool is_local_source(uint32_t address) const;
  // The datagram came in on the node's interface (from its IP_PKTINFO).
  bool arrived_on_interface(const msghdr& message) const;
  void handle_datagram(const uint8_t* data, std::size_t size, uint32_t from_address,
                       uint16_t from_port, int socket_fd);
  std::vector<uint8_t> poll_reply_locked() const;
  bool send_to(int socket_fd, uint32_t address, uint16_t port, const std::vector<uint8_t>& bytes) const;

  struct t_port {
    uint8_t type = 0;
    int universe = -1;  // 8-bit within the subnet's span; -1 not set
    std::vector<uint8_t> last;  // last universe received
  };

  // Set at construction, read-only after.
  bool valid_ = false;
  std::string error_;
  uint32_t interface_address_ = 0;  // network order
  uint32_t broadcast_address_ = 0;  // network order; 0 when the interface has none
  unsigned interface_index_ = 0;    // the system's index of the interface
  std::vector<uint32_t> local_addresses_;  // network order, every interface's
  uint16_t requested_port_;

  // Guards everything below.
  mutable std::mutex mutex_;
  dmx_handler handler_;
  bool receive_local_ = false;
  std::string short_name_;
  std::string long_name_;
  int node_type_ = type_node;
  int subnet_ = 0;
  std::array<t_port, port_count> ports_{};
  uint32_t send_address_ = 0;  // network order; 0 none
  uint16_t send_port_ = artnet::udp_port;
  uint8_t sequence_ = 0;
  int unicast_fd_ = -1;
  int broadcast_fd_ = -1;
  int limited_fd_ = -1;  // bound to 255.255.255.255
  uint16_t bound_port_ = 0;
};

}  // namespace zvr_platform
