#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/rtsp_request.h"

namespace zvr_platform {

// The process's RTSP announcer of passive multicast sessions: one thread
// answers OPTIONS, DESCRIBE, SETUP, PLAY, PAUSE, TEARDOWN and GET_PARAMETER
// from the registry of announced sessions; the streams themselves run
// whether or not anybody asked. A client that sent no whole request for the
// timeout is dropped (stray bytes do not count).
// No authentication: whoever reaches the port may read the descriptions, so
// no client may take more than its share: the peers are a few players.
//  - At most max_clients connections, and at most max_clients_per_peer of
//    them from one peer address, so that one peer cannot lock the others
//    out; those past either, and any that would leave fewer than
//    descriptor_reserve free descriptors for the show's own files, are
//    closed as soon as accepted.
//  - A client whose answers pile up unsent (max_pending_output) is not
//    answered further; once it has sent max_unanswered_input more bytes it
//    is dropped.
class rtsp_server {
 public:
  static constexpr std::size_t max_clients = 16;
  static constexpr std::size_t max_clients_per_peer = 4;
  static constexpr long descriptor_reserve = 64;
  static constexpr std::size_t max_pending_output = 64 * 1024;
  static constexpr std::size_t max_unanswered_input = 64 * 1024;

  explicit rtsp_server(std::chrono::milliseconds client_timeout = std::chrono::seconds(65));
  ~rtsp_server();  // stops and joins the thread
  rtsp_server(const rtsp_server&) = delete;
  rtsp_server& operator=(const rtsp_server&) = delete;

  // Listens on address ("0.0.0.0" for every interface) and port (0: any)
  // and starts the thread; false with the reason when it cannot.
  bool start(const std::string& address, uint16_t port, std::string& error);
  bool running() const { return thread_.joinable(); }
  uint16_t port() const { return port_; }
  // "rtsp://host:port/name", host the listening address or, on every
  // interface, the first non-loopback IPv4 address (loopback when none).
  std::string url(const std::string& name) const;

  // False when the name is taken: an announced session is never replaced.
  bool add_session(const std::string& name, const rtsp::t_session_info& info);
  void remove_session(const std::string& name);
  bool has_session(const std::string& name) const;
  // Open client connections, for checks.
  std::size_t client_count() const { return clients_open_.load(); }

 private:
  void run();

  const std::chrono::milliseconds client_timeout_;
  int listener_ = -1;  // set by start before the thread exists; closed by the destructor after it ends
  uint16_t port_ = 0;
  std::string host_;
  std::atomic<bool> stop_{false};          // written by the destructor, read by the thread
  std::atomic<std::size_t> clients_open_{0};  // written by the thread
  mutable std::mutex sessions_mutex_;      // guards sessions_ (callers' threads and the server thread)
  std::map<std::string, rtsp::t_session_info> sessions_;
  std::thread thread_;
};

}  // namespace zvr_platform
