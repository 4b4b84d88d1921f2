#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// One thread that runs a job for the frame asked for last, off the frame
// thread. Asks that arrive while the job runs replace each other, so the
// worker is never more than one frame behind the newest ask. The thread
// starts with the first ask and is joined by the destructor, which waits
// for a job in progress (the job sees `stop` raised).
class t_latest_frame_worker {
 public:
  using t_job = std::function<void(int32_t frame, const std::atomic<bool>& stop)>;

  explicit t_latest_frame_worker(t_job job);
  ~t_latest_frame_worker();
  t_latest_frame_worker(const t_latest_frame_worker&) = delete;
  t_latest_frame_worker& operator=(const t_latest_frame_worker&) = delete;

  // Never waits for the job. A frame already pending or in progress is not
  // asked again.
  void request(int32_t frame);

 private:
  void run();

  const t_job job_;
  std::mutex mutex_;
  std::condition_variable wake_;  // raised by request and the destructor
  int32_t pending_ = -1;          // guarded by mutex_; -1: none
  int32_t working_ = -1;          // guarded by mutex_; -1: none
  std::atomic<bool> stop_{false};
  std::thread thread_;  // started under mutex_ by the first request
};
