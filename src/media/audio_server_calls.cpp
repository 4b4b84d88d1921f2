#include "media/audio_server_calls.h"

#include <utility>

zvr_audio_server_calls::zvr_audio_server_calls() : thread_([this] { loop(); }) {}

zvr_audio_server_calls::~zvr_audio_server_calls() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool zvr_audio_server_calls::run(std::function<void()> call, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  queue_.push_back(std::move(call));
  const uint64_t mine = ++queued_;
  changed_.notify_all();
  return changed_.wait_for(lock, wait, [&] { return finished_ >= mine; });
}

bool zvr_audio_server_calls::busy() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return finished_ < queued_;
}

void zvr_audio_server_calls::end_or_keep_for_process(std::unique_ptr<zvr_audio_server_calls> calls,
                                                     std::chrono::milliseconds wait) {
  if (!calls) return;
  // An empty call queued last: once it has run, nothing holds the thread.
  if (calls->run([] {}, wait)) return;  // joined as `calls` goes
  calls.release();  // held by the server: never joined, ends with the process
}

void zvr_audio_server_calls::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and every call has run
    std::function<void()> call = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      call();
    } catch (...) {
      // A call reports its own failures; the thread serves the next.
    }
    call = nullptr;  // what the call owned goes here, off the lock
    lock.lock();
    ++finished_;
    changed_.notify_all();
  }
}
