/*
 * Hands frame numbers to a single thread: run moves pending_ into working_ under mutex_ and
 * unlocks while the job runs.
 */
#include "media/latest_frame_worker.h"

#include <utility>

t_latest_frame_worker::t_latest_frame_worker(t_job job) : job_(std::move(job)) {}

t_latest_frame_worker::~t_latest_frame_worker() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Raised under mutex_ so the worker cannot test its wait condition and then miss the wake-up.
    stop_.store(true);
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void t_latest_frame_worker::request(int32_t frame) {
  if (frame < 0) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stop_.load() || frame == working_ || frame == pending_) return;
    // With 5 in progress, asks for 6 and then 7 leave only 7.
    pending_ = frame;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
}

void t_latest_frame_worker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_.load() || pending_ >= 0; });
    if (stop_.load()) return;
    working_ = pending_;
    pending_ = -1;
    const int32_t frame = working_;
    lock.unlock();
    job_(frame, stop_);
    lock.lock();
    working_ = -1;
  }
}
