#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <wx/string.h>

#include "net/citp_packets.h"

// The PINF peer location announcement: one PLoc message, built once, sent
// every 1000 ms by UDP multicast to 224.0.0.180:4809 from a thread of its own.
// Nothing is received: the group is joined but never read.

constexpr std::uint16_t citp_ploc_port = 4809;
constexpr const char* citp_ploc_group = "224.0.0.180";

// kind: 0 "LightingServer", 1 "MediaServer", 2 "Visualizer", 3 "OperationHub",
// others "unknown". Port, kind, name and state after a 24-byte placeholder,
// then the PINF header "PLoc".
void build_ploc_packet(int kind, std::uint16_t listening_port, const wxString& name, const wxString& state,
                       citp_packet_stream& packet);

class CITP_PeerInformationSocket {
 public:
  CITP_PeerInformationSocket() = default;
  // Ends the thread (within one 100-ms tick), then closes the socket.
  ~CITP_PeerInformationSocket();
  CITP_PeerInformationSocket(const CITP_PeerInformationSocket&) = delete;
  CITP_PeerInformationSocket& operator=(const CITP_PeerInformationSocket&) = delete;

  // Opens the multicast socket, builds the PLoc and starts the thread; on
  // failure fills error and returns false. The announcements leave through
  // interface_address (an IPv4 address of this machine); empty or "0.0.0.0"
  // leaves the choice to the system, and so does an address this machine
  // does not have, with a notice(). Once only.
  bool init(const wxString& interface_address, std::uint16_t listening_port, const wxString& name,
            const wxString& state, wxString& error);

  bool running() const { return thread_.joinable(); }
  const citp_packet_stream& packet() const { return packet_; }
  // Why the announcements do not use the interface asked for; empty when they do.
  const wxString& notice() const { return notice_; }
  wxString get_name() const { return name_; }
  wxString get_state() const { return state_; }

  // Ticks of 100 ms counted by every beacon of the process; one goes out when
  // it reaches a multiple of 1000 ms, so a restarted beacon keeps the phase.
  static std::uint64_t tick_millis();

 private:
  void run();

  // Complete before the thread starts and never changed while it runs.
  citp_packet_stream packet_;
  wxString name_ = "Unknown name";
  wxString state_ = "Unknown state";
  int fd_ = -1;  // owned; closed after the thread has ended
  wxString notice_;

  // stop_ is written by the destructor, read by the thread, under stop_mutex_.
  std::mutex stop_mutex_;
  std::condition_variable stop_changed_;
  bool stop_ = false;
  std::thread thread_;
};

// Owns the beacon.
class CITP_MasterNode {
 public:
  CITP_MasterNode() = default;
  bool init(const wxString& name, const wxString& state, const wxString& interface_address,
            std::uint16_t listening_port, wxString& error) {
    return beacon_.init(interface_address, listening_port, name, state, error);
  }
  const CITP_PeerInformationSocket& beacon() const { return beacon_; }
  const wxString& notice() const { return beacon_.notice(); }

 private:
  CITP_PeerInformationSocket beacon_;
};
