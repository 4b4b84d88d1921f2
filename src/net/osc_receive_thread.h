#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

#include "net/osc_packets.h"
#include "net/osc_peers.h"

// The OSC receive thread: binds one UDP socket and copies every datagram,
// with its sender, to the sink; it parses nothing. A datagram longer than
// receive_capacity is not cut but handed to the oversize sink, as is the
// empty one never queued. Its own end and every failure are its own: a bind
// or receive failure is reported ("OSC init error: ...") and ends the thread,
// the module keeps sending.
class zvr_oscthread {
 public:
  // The program's own largest packets fit.
  static constexpr std::size_t receive_capacity = osc_packet_capacity;

  using packet_sink = std::function<void(const char* data, std::size_t size, const osc_endpoint& sender)>;
  using oversize_sink = std::function<void(std::size_t size, const osc_endpoint& sender)>;

  enum class state { starting, running, failed, stopped };

  // Binds to the endpoint on the new thread: address -1 every interface,
  // port 0 a free one (see bound_port). The sinks run on the thread; what
  // they throw is swallowed.
  zvr_oscthread(const osc_endpoint& endpoint, packet_sink on_packet, oversize_sink on_oversize);
  // Breaks the loop and waits for the thread.
  ~zvr_oscthread();
  zvr_oscthread(const zvr_oscthread&) = delete;
  zvr_oscthread& operator=(const zvr_oscthread&) = delete;

  // The state once it has left starting, or starting after the timeout.
  state wait_until_started(std::chrono::milliseconds timeout) const;
  state current_state() const;
  // The port bound, 0 before (or after a failure).
  int bound_port() const;

 private:
  void run();
  void set_state(state s, int port);

  const osc_endpoint endpoint_;
  const packet_sink on_packet_;
  const oversize_sink on_oversize_;
  // The break pipe: written by the destructor, polled by the thread.
  int wake_read_ = -1;
  int wake_write_ = -1;

  // Written by the thread, read by any thread, under state_mutex_.
  mutable std::mutex state_mutex_;
  mutable std::condition_variable state_changed_;
  state state_ = state::starting;
  int bound_port_ = 0;

  std::thread thread_;  // last: started once everything above exists
};
