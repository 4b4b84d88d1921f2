#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <wx/string.h>

#include "net/osc_host_resolver.h"
#include "net/osc_packets.h"
#include "net/osc_peers.h"
#include "net/osc_receive_thread.h"
#include "net/osc_unknown_addresses.h"
#include "net/osc_updates.h"

class UdpSocket;
struct osc_arguments;
namespace osc {
class OutboundPacketStream;
class ReceivedBundle;
class ReceivedMessage;
}

// The program's OSC endpoint. Receiving: when "receive" under "/osc/" is on
// at construction, a thread of its own queues every datagram of the receive
// port; process_frame dispatches the queue on the main thread once per frame
// and then sends the live sign, the track updates and the time signal.
// Sending: one connected UDP socket per destination, the three configured
// destinations, the module's own packets (live sign, time signal, IO events,
// track updates), the send filter and the master/slave test of other
// instances. What the module reaches of the rest of the program goes through
// osc_links().
//
// Destinations are read from the settings on every send. A host text that is
// a dotted address is used at once; a name is looked up off the calling
// thread and kept, and packets to a name whose lookup has not answered yet
// are dropped. A name that does not resolve is never sent to; it is reported
// once ("IO016: ...") until the setting's text changes or it resolves.
class zvr_osc {
 public:
  // Starts the receive thread when "receive" under "/osc/" is on, on "port"
  // (7000) and "address" (-1: every interface) under "/osc/receiving/".
  zvr_osc();
  // Stops the receive thread, drops what is queued, closes every transmit socket.
  ~zvr_osc();
  zvr_osc(const zvr_osc&) = delete;
  zvr_osc& operator=(const zvr_osc&) = delete;

  // Sends size bytes to the IPv4 address (host order; -1 any) and port (-1
  // any) on the socket kept for that destination, made on first use. Nothing
  // is sent once the shut-down has begun. A socket that cannot be made is
  // reported ("zvr_osc::sendCore failed: ...") once until one can be made
  // for that destination again; each send tries again. Any thread.
  void sendCore(uint32_t address, int32_t port, const char* data, std::size_t size);
  void sendCore(const osc::OutboundPacketStream& packet, int32_t port, uint32_t address);

  // "address" and "port" under "/osc/sending/" (10.0.0.2, 7001). Main thread.
  void send_to_target(const char* data, std::size_t size);
  void send_to_target(const osc::OutboundPacketStream& packet);
  // "address" and "port" under "/osc/sendingreply/" (10.0.0.2, 7003), when
  // "sendingreply" under "/osc/" is on. Any thread.
  void send_reply(const char* data, std::size_t size);
  void send_reply(const osc::OutboundPacketStream& packet);
  // "address" under "/osc/broadcast/" (192.168.0.255) on the receive port,
  // "port" under "/osc/receiving/" (7000). Main thread.
  void send_to_broadcast(const char* data, std::size_t size);
  void send_to_broadcast(const osc::OutboundPacketStream& packet);

  // The live sign through send_reply.
  void send_livesign(const osc_livesign_values& values);
  // The time signal for frame_millis through send_to_broadcast, at
  // "framerate" under "/performance/".
  void send_time_signal(int32_t frame_millis);
  // An IO event to the other instances when "distribute_io_events" under
  // "/osc/broadcast/" is on. Main thread.
  void distribute_io_event(const wxString& device, const wxString& key, float value, int mode);

  // The show's tracks for send_updates; none installed: nothing is sent.
  void set_track_provider(const osc_track_provider& provider);
  // The track snapshot when trackmanager_changed is set and the filter lets
  // "/zvr/trackmanager" pass, then one portion of the changed control
  // values, to the target. Errors end this frame's updates with a debug
  // line. Main thread.
  void send_updates();

  // +1 when the sender is this instance's master (its address is lower than
  // the local one that reaches it), -1 a slave, 0 this host. The first
  // message from a sender logs which it is. When the local endpoint cannot
  // be found the sender counts as this host (0) and is looked up again next
  // time. Main thread.
  int check_peer(const osc_endpoint& sender);

  // "filter_out" under "/osc/sending/", also kept as send_filter.
  wxString load_send_filter();
  void store_send_filter(const wxString& filter);
  // Whether the address passes send_filter.
  bool parse_send_filter(const std::string& address) const;

  // Destinations with a socket (diagnostics and tests).
  std::size_t transmit_socket_count() const;

  // ---- receiving ----
  // Once per frame, main thread: dispatches the packets queued when the
  // frame began (and those the dispatch itself adds), then the live sign
  // (once per 1000 ms of frame time), the track updates ("send") and the
  // time signal ("timesync", while no other instance's time holds). Never throws.
  void process_frame();
  // Copies a datagram into the queue. The receive thread; any thread.
  void enqueue_packet(const char* data, std::size_t size, const osc_endpoint& sender);
  // One datagram: a message that does not read whole as OSC (truncated, bad
  // type tags or blob sizes) is dropped with a counted note; a bundle's
  // elements are dispatched in order, each on its own, and the first that
  // does not read (or a bundle nested too deep) drops the rest of the
  // datagram with the same note. Main thread.
  void dispatch_packet(const char* data, std::size_t size, const osc_endpoint& sender);
  // The elements of one bundle in order; false at the first that does not read.
  bool dispatch_bundle(const char* data, std::size_t size, const osc_endpoint& sender, int depth);
  // One message element; false when it does not read.
  bool dispatch_element(const char* data, std::size_t size, const osc_endpoint& sender);
  // What one message does (fixed addresses, else the widget it names). May
  // throw; dispatch_packet catches and logs. Main thread.
  void dispatch_message(const osc::ReceivedMessage& message, const osc_endpoint& sender);
  // The same; a widget's failure is logged ("IO018") and the caller goes on.
  void dispatch_message_logged(const osc::ReceivedMessage& message, const osc_endpoint& sender);

  // Null when receiving was off at construction.
  const zvr_oscthread* receive_thread() const { return thread.get(); }
  // Datagrams dropped so far (malformed, too long, queue full); any thread.
  uint64_t dropped_datagrams() const { return dropped_total.load(); }
  std::size_t queued_packets() const;

  // zvr_clock's reading (ms) at which the last live sign was due: the live
  // sign keeps to the clock that paces the frames whatever the frame time
  // does (an imposed time that steps back would otherwise silence it).
  // Main thread.
  int64_t last_livesign_time = 0;
  // Queued bytes beyond which datagrams are dropped until the main thread
  // catches up (a stalled frame must not let a flood take the memory).
  static constexpr std::size_t queue_byte_limit = 16u << 20;

  // Set by the show model when tracks, layers or clips change; cleared when
  // the snapshot goes out. Main thread.
  bool trackmanager_changed = false;

  // While the drain dispatches a packet of the instance whose time this one
  // follows (its last time signal was taken and still holds): that
  // instance's frame time (ms) of the values it sends, the frame its last
  // time signal came from (the time signal goes out before the frame's
  // updates). A mirrored value is then the master's at that time; none
  // otherwise. Main thread.
  std::optional<int32_t> mirrored_frame_ms() const;

 private:
  enum destination_kind { target, reply, broadcast, destination_kinds };
  // The address a destination's host text stands for now; false when the
  // packet is to be dropped (lookup pending, or the name does not resolve).
  bool destination_address(destination_kind kind, const wxString& host, uint32_t& address);
  // Sends to the port and address settings of one destination (with their defaults).
  void send_to_destination(destination_kind kind, const char* port_section, int32_t default_port,
                           const char* address_section, const char* default_address, const char* data,
                           std::size_t size);

  struct t_oscpacket {
    std::vector<char> data;
    osc_endpoint sender;  // host order; -1, -1 for simulated messages
    // zvr_clock's reading when it was queued; none for those a running drain adds.
    std::optional<double> arrived_ms;
  };
  // Notes a dropped datagram: counted always, logged at most once a second.
  void note_dropped(const char* why, std::size_t size, const osc_endpoint& sender);
  // The handlers of the fixed addresses (osc_dispatch.cpp).
  void handle_log_command(const osc_arguments& arguments, const osc::ReceivedMessage& message);
  void handle_simulation(const osc_arguments& arguments, const osc::ReceivedMessage& message,
                         const osc_endpoint& sender);
  void handle_time_signal(const osc_arguments& arguments, const osc::ReceivedMessage& message,
                          const osc_endpoint& sender);
  void handle_midi(const osc::ReceivedMessage& message);
  void handle_sync(const osc_arguments& arguments, const osc::ReceivedMessage& message);
  void handle_master(const osc_arguments& arguments, const osc::ReceivedMessage& message);
  void handle_widget(const osc_arguments& arguments, const osc::ReceivedMessage& message);
  // A simulated message: into the running drain, so that it is handled in
  // this frame; into the queue when no drain runs. Main thread.
  void enqueue_simulated(std::vector<char> packet);
  // check_peer, with a simulated sender (-1) counting as this host.
  int classify_sender(const osc_endpoint& sender);
  int32_t stopwatch_ms() const;

  // Written by the receive thread, taken by the main thread, under mutex.
  std::deque<t_oscpacket> packets;
  std::size_t queued_bytes = 0;
  mutable std::mutex mutex;
  // The packets of the running drain, and whether one runs. Main thread only.
  std::deque<t_oscpacket> drain;
  bool draining = false;
  // The arrival of the packet the drain dispatches now. Main thread only.
  std::optional<double> dispatching_arrived_ms;
  // Its sender's address (host order); none outside the drain. Main thread only.
  std::optional<int32_t> dispatching_sender;
  // The sender of the last time signal taken and the frame time it came
  // from (its value less one step). Main thread only.
  std::optional<std::pair<int32_t, int32_t>> followed_signal;

  // Messages to addresses nothing answers: counted by the receive thread and
  // the main thread, summed up by process_frame; its own lock.
  osc_unknown_addresses unknown_addresses;

  // Dropped datagrams: the count any thread; the note's timing under note_mutex.
  std::atomic<uint64_t> dropped_total{0};
  std::mutex note_mutex;
  std::chrono::steady_clock::time_point last_note{};
  uint64_t noted_total = 0;

  const std::chrono::steady_clock::time_point started_at = std::chrono::steady_clock::now();

  // Main thread only.
  wxString send_filter;
  std::map<uint32_t, osc_endpoint> peer_endpoints;
  osc_values sent_values;
  osc_track_provider track_provider;
  bool have_track_provider = false;

  // Written and read by every sending thread (main and cache writer) under transmit_mutex.
  std::map<uint32_t, std::map<int32_t, std::unique_ptr<UdpSocket>>> transmit_sockets;
  std::set<std::pair<uint32_t, int32_t>> failing_destinations;  // reported, not working since
  mutable std::mutex transmit_mutex;

  // The last host text of each destination and whether its failure to
  // resolve was reported; any sending thread, under destination_mutex.
  struct destination_state {
    std::string host;
    bool reported = false;
  };
  destination_state destinations[destination_kinds];
  std::mutex destination_mutex;
  osc_host_resolver resolver;  // its own lock and thread

  // Last: made once the queue exists, stopped first.
  std::unique_ptr<zvr_oscthread> thread;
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
// 0 when it does not resolve. May wait for the system's resolver: never on
// the frame.
uint32_t resolve_osc_host(const char* host);
