#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// The IPv4 addresses of the OSC destinations' host texts, found without
// stalling the caller: a dotted address is read at once; a name is looked up
// on a thread of its own and the answer kept per text for the run. Until the
// first answer for a name is in, lookup says pending and the caller drops
// its packet. A name that did not resolve is looked up again at most every
// retry_after. Any thread.
class osc_host_resolver {
 public:
  enum class status { resolved, pending, unresolved };
  struct answer {
    status state = status::pending;
    uint32_t address = 0;  // host order; meaningful when resolved
  };

  explicit osc_host_resolver(std::chrono::milliseconds retry_after = std::chrono::seconds(5));
  // Waits for a lookup under way (the system resolver cannot be interrupted).
  ~osc_host_resolver();
  osc_host_resolver(const osc_host_resolver&) = delete;
  osc_host_resolver& operator=(const osc_host_resolver&) = delete;

  answer lookup(const std::string& host);

 private:
  struct entry {
    answer known;
    bool queued = false;
    std::chrono::steady_clock::time_point failed_at{};
  };
  void run();

  const std::chrono::milliseconds retry_after_;
  // All below: written by callers and the lookup thread, under mutex_.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, entry> entries_;
  std::deque<std::string> queue_;  // names waiting for the lookup thread
  bool stopping_ = false;
  std::thread worker_;  // started by the first name; joined by the destructor
};

// The address of a dotted IPv4 text ("a.b.c.d"), host order; false for anything else.
bool parse_dotted_ipv4(const std::string& text, uint32_t& address);
