#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// One thread for the calls into the sound library that wait for its server
// (opening, starting, stopping and closing a stream, ending the library): a
// server held by a signal holds this thread, never the one that asked, which
// waits a bounded time for each call and goes on without it.
class zvr_audio_server_calls {
 public:
  zvr_audio_server_calls();
  // Ends the thread after the calls queued: only when none is held (see
  // keep_for_process).
  ~zvr_audio_server_calls();
  zvr_audio_server_calls(const zvr_audio_server_calls&) = delete;
  zvr_audio_server_calls& operator=(const zvr_audio_server_calls&) = delete;

  // Queues the call and waits up to `wait` for it: true when it has run. On
  // false it runs later (or never, if the server never answers), so it must
  // own everything it touches.
  bool run(std::function<void()> call, std::chrono::milliseconds wait);
  // A call is queued or running: a new one would wait behind it. Any thread.
  bool busy() const;

  // A thread held in a call cannot be joined: the calls that hold it are
  // given to the process, whose end takes the thread down with it. Without a
  // held call they end here as usual.
  static void end_or_keep_for_process(std::unique_ptr<zvr_audio_server_calls> calls,
                                      std::chrono::milliseconds wait);

 private:
  void loop();

  // The queue and the count of calls run, under mutex_; shared with the thread.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  uint64_t queued_ = 0;    // calls queued since construction
  uint64_t finished_ = 0;  // calls that have run
  bool stop_ = false;
  std::thread thread_;  // last: starts once the rest exists
};
