#pragma once
// Stops a script call that runs too long: a script looping without end
// would otherwise hold the main thread, and with it the show, for good.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class zvr_script_watchdog {
 public:
  // `interrupt` is called on the watchdog's thread when a call overruns;
  // it must be safe there (the engine's interrupt request is).
  // `tick`, when given, is called there every period while a call runs (for
  // checks the engine makes from inside the call).
  explicit zvr_script_watchdog(std::function<void()> interrupt, std::function<void()> tick = {});
  ~zvr_script_watchdog();
  zvr_script_watchdog(const zvr_script_watchdog&) = delete;
  zvr_script_watchdog& operator=(const zvr_script_watchdog&) = delete;

  // Main thread, around every call into a script. `deadline_ns` (steady
  // clock), when not -1, is where the frame's script time for the call ends.
  void begin_call(int64_t deadline_ns = -1);
  void end_call();
  // Main thread: whether the running (or last) call overran its limit.
  bool expired() const { return expired_.load(); }
  void clear_expired() { expired_ = false; }
  // Main thread: whether it ran past its deadline (and not its limit).
  bool overran() const { return overran_.load(); }
  void clear_overran() { overran_ = false; }

  static int64_t now_ns();

  // Milliseconds a call may run (2000).
  static void set_limit_ms(int32_t ms);
  static int32_t limit_ms();

 private:
  void run();

  std::function<void()> interrupt_;
  std::function<void()> tick_;
  // Written by the main thread, read by the watchdog's.
  std::atomic<int64_t> started_ns_{-1};  // steady clock; -1 while no call runs
  std::atomic<int64_t> deadline_ns_{-1};  // of the running call; -1 none
  std::atomic<bool> expired_{false};     // set by the watchdog, cleared by the main thread
  std::atomic<bool> overran_{false};     // the same
  // The stop request and when the watchdog wakes next (steady clock),
  // under mutex_: a call whose deadline comes sooner wakes it.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  int64_t wake_at_ns_ = 0;
  std::thread thread_;  // last: started once everything above exists
};
