#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>
#include <wx/string.h>

#include "net/citp_framing.h"
#include "net/citp_packets.h"

class CITP_Peer;

// A handler of one or more CITP layers ("PINF", "MSEX"), delivered by its
// owner peer and sending through it.
class CITP_PacketHandler {
 public:
  explicit CITP_PacketHandler(CITP_Peer* owner) : owner_(owner) {}
  virtual ~CITP_PacketHandler() = default;
  CITP_PacketHandler(const CITP_PacketHandler&) = delete;
  CITP_PacketHandler& operator=(const CITP_PacketHandler&) = delete;

  // One whole received message, from its CITP header on.
  virtual void handle_packet(const citp_message& message) = 0;
  virtual void register_content_types() = 0;
  virtual void unregister_content_types() = 0;

  CITP_Peer* get_owner() const { return owner_; }

 protected:
  CITP_Peer* const owner_;  // not owned
};

// The TCP endpoint lighting consoles connect to: listens, serves every
// accepted connection up to max_connections (a console beyond them is
// refused, so no newcomer can push a served console off; two at most from one
// address; one that sends no whole message within message_deadline of its
// accept or of its message's first byte is closed), reads whole CITP
// messages from each and hands them to the handler of their layer. A send
// made while a message is handled is that console's reply and goes to it
// alone; any other send (layer status, stream frames) goes to every console.
//
// Non-blocking POSIX sockets, all on the main thread: the owner calls poll()
// once per frame (the DMX device's per-frame dispatch, before it sends the
// layer status and stream frames), which accepts, reads and dispatches, and
// writes what earlier sends left queued. No lock: nothing else touches it.
class CITP_Peer : public CITP_PacketHandler {
 public:
  static constexpr std::size_t header_lookahead = citp_framer::header_lookahead;
  static constexpr std::size_t receive_capacity = citp_framer::capacity;
  // Bytes a send may leave queued for a slow console; a send beyond it is
  // refused whole (returns false), never cut.
  static constexpr std::size_t send_queue_limit = 4u << 20;
  // Bytes read per poll at most, so a flooding console cannot stall a frame.
  static constexpr std::size_t read_budget_per_poll = 256u << 10;
  // Consoles served at once.
  static constexpr std::size_t max_connections = 8;
  // Connections of one address at once, so that one host cannot take every place.
  static constexpr std::size_t max_connections_per_address = 2;
  // A connection must send its first whole message, and finish every message
  // it begins, within this time; else it is closed, so that a host trickling
  // bytes or sending none holds no place.
  static constexpr std::chrono::milliseconds message_deadline{5000};

  // listening_address: IPv4 text, empty or "0.0.0.0" for every interface;
  // port 0 picks a free one (bound_port). Listening starts here; when it
  // cannot, "CITP_Peer: socket creation error" is noted and the peer stays
  // without a server.
  CITP_Peer(const wxString& listening_address, std::uint16_t listening_port, const wxString& name,
            const wxString& state);
  // Closes the connection and the server; handlers are neither deleted nor
  // told (their owners destroy them first).
  ~CITP_Peer() override;

  wxString get_name() const { return name_; }
  wxString get_state() const { return state_; }
  wxString get_listening_address() const { return listening_address_; }
  std::uint16_t get_listening_port() const { return listening_port_; }
  std::int32_t get_code() const { return code_; }
  // Opens nothing: false (with a note) for port 0, else whether the server exists.
  bool connectToPeer() const;

  // Replaces an earlier handler of that layer; the handler is not owned.
  void register_handler(std::uint32_t content_type, CITP_PacketHandler* handler);
  // Nothing happens when there is none.
  void unregister_handler(std::uint32_t content_type);

  // The whole packet, in order, to the console being answered or else to
  // every console: true when at least one connection wrote or queued it
  // whole behind earlier output; false without a connection, after the
  // connection was lost (it is closed then), or when the queue has no room
  // for it (nothing of it is written then, and the first refusal of a stall
  // is logged).
  bool send(const citp_packet_stream& packet);

  // Main thread, once per frame: accepts waiting consoles, writes queued
  // output, reads and dispatches every whole message that has arrived.
  void poll();

  // Checks in order: cookie, major version 1, minor version 0, a handler for
  // the layer; a failure drops the message with a note.
  void parsePacket(const citp_message& message);

  bool is_listening() const { return server_fd_ >= 0; }
  // Why listening did not start (the system's words); empty while listening.
  const wxString& listen_error() const { return listen_error_; }
  // The port actually bound (differs from the listening port for port 0).
  std::uint16_t bound_port() const { return bound_port_; }
  bool has_connection() const;
  std::size_t connection_count() const;
  // Bytes waiting for every console together.
  std::size_t queued_output_bytes() const;

  // As a packet handler of itself the peer serves no layer.
  void handle_packet(const citp_message&) override {}
  void register_content_types() override {}
  void unregister_content_types() override {}

 private:
  struct connection;

  void accept_waiting();
  void read_available(connection& c);
  void close_if_overdue(connection& c, std::chrono::steady_clock::time_point now);
  void drop_connection(connection& c, const char* why);
  bool send_to(connection& c, const citp_packet_stream& packet);

  const std::int32_t code_ = 0;
  const wxString state_;
  const wxString name_;
  const wxString listening_address_;
  const std::uint16_t listening_port_;
  std::uint16_t bound_port_ = 0;
  int server_fd_ = -1;  // owned, closed by the destructor
  wxString listen_error_;
  std::vector<std::unique_ptr<connection>> connections_;
  connection* replying_ = nullptr;  // the console whose message is being handled
  std::map<std::uint32_t, CITP_PacketHandler*> handlers_;
};
