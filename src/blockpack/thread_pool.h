// A pool of worker threads that runs index-parallel loops. The caller of run()
// always works on its own loop too, so a loop finishes even while the pool is
// being shrunk to nothing. Threads are joined on resize and on destruction.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace blockpack {

class thread_pool {
 public:
  // Largest size accepted; larger requests are clamped.
  static constexpr int max_size = 256;

  explicit thread_pool(int size = 0);
  ~thread_pool();
  thread_pool(const thread_pool&) = delete;
  thread_pool& operator=(const thread_pool&) = delete;

  // Threads a run uses, the caller included; sizes below 1 mean the caller alone.
  void resize(int size);
  // At least 1.
  int size() const;

  // Calls task(i) for every i in [0, count) on the workers and the calling
  // thread and returns when every call has returned. task must not throw.
  // Safe to call from several threads at once and from inside a task.
  void run(int count, const std::function<void(int)>& task);

 private:
  struct loop;
  struct worker;
  void worker_main(worker& self, int index);
  void work_on(loop& l, int worker_index);
  static void signal(worker& w);

  std::mutex resize_mutex_;  // serialises resize(), held while joining

  // Exclusive while resize() changes the list, shared while run() wakes workers.
  std::shared_mutex workers_mutex_;
  std::vector<std::unique_ptr<worker>> workers_;  // worker i runs worker_main(i)

  // Guarded by loops_mutex_:
  std::mutex loops_mutex_;
  std::deque<std::shared_ptr<loop>> loops_;  // loops posted, exhausted ones dropped by the workers

  // Workers with an index at or above this leave; read without a lock between calls.
  std::atomic<int> wanted_workers_{0};
  // Loops posted so far: an idle worker watches it for a moment before parking.
  std::atomic<unsigned> posted_{0};
};

}  // namespace blockpack
