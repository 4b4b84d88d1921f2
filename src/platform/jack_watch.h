#pragma once
#include <atomic>
#include <mutex>

namespace zvr_platform {

// A client of the JACK server that only listens for the server going away
// (stopped, crashed, or restarted by the desktop). A program that other JACK
// clients share a process with learns through it that their server is gone:
// from then on every call into those clients may fail or block.
class jack_watch {
 public:
  // Connects to the default server when one runs; starts none.
  jack_watch();
  ~jack_watch();
  jack_watch(const jack_watch&) = delete;
  jack_watch& operator=(const jack_watch&) = delete;

  bool connected() const { return client_ != nullptr; }
  // Connected, and the server has gone away since. Any thread.
  bool server_gone() const { return gone_.load(); }

  // Called once on JACK's own thread when the server goes (null: none).
  // Returns once a call in progress has ended, so the listener's owner may
  // go after clearing it.
  using gone_listener = void (*)(void* context);
  void set_listener(gone_listener listener, void* context);

 private:
  static void on_shutdown(void* watch);

  void* client_ = nullptr;         // jack_client_t; constructor and destructor only
  std::atomic<bool> gone_{false};  // written by JACK's thread, read by any
  std::mutex listener_mutex_;      // guards the two below: set_listener, on_shutdown
  gone_listener listener_ = nullptr;
  void* listener_context_ = nullptr;
};

}  // namespace zvr_platform
