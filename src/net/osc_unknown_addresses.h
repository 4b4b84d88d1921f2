#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

// Messages to addresses that nothing answers. One record each would cost a
// flood's every datagram a log record on the main thread; instead the first
// of each report period is logged as it comes and the rest are counted, and
// a summary (how many, the first address) goes out a few times a second.
// Addresses found to answer nothing are remembered, so that the receive
// thread counts their messages itself and queues none of them, while what
// they depend on is unchanged: never for an address outside "/zvr/", the
// widget names' generation for one the name map alone resolves.
class osc_unknown_addresses {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds report_period{250};
  // Past this many remembered addresses the memory starts again; longer
  // addresses are not remembered (at most 256 KiB in all).
  static constexpr std::size_t remembered_limit = 1024;
  static constexpr std::size_t remembered_address_max = 256;

  // What a remembered address's answer depends on.
  enum class t_memory { none, forever, name_generation };

  // Receive thread: true when the datagram is a message to a remembered
  // address (and counting is on): it is counted and needs no more work.
  bool count_remembered(const char* data, std::size_t size, uint64_t generation);
  // Main thread: a message whose address answered nothing, remembered as
  // `memory` says at `generation`. True when it is the first since the last
  // report: the caller logs it as it is.
  bool count(const std::string& address, t_memory memory, uint64_t generation);
  // Main thread, every frame: the summary of the messages counted and not
  // logged since the last one, once report_period has passed; empty when
  // there is none. `counting` off (receiving switched off, every message
  // dumped) forgets every address: each message goes to the main thread.
  std::string take_summary(clock::time_point now, bool counting);

 private:
  struct t_remembered {
    t_memory memory = t_memory::none;
    uint64_t generation = 0;
  };
  // Under mutex_: the receive thread and the main thread.
  std::mutex mutex_;
  std::unordered_map<std::string, t_remembered> remembered_;
  bool counting_ = true;
  bool logged_in_period_ = false;
  uint64_t counted_ = 0;  // not logged, since the last summary
  std::string first_;     // the first of those
  clock::time_point period_start_{};
};
