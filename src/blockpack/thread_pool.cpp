#include "thread_pool.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>

#if defined(__linux__)
#include <pthread.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace blockpack {

namespace {

// How long an idle worker watches for the next loop before it parks. Frames
// come back to back, and waking a parked thread (an idle processor, in a
// virtual machine especially) costs far more than a short watch.
constexpr auto idle_watch = std::chrono::microseconds(100);

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

struct thread_pool::loop {
  loop(int n, const std::function<void(int)>& t) : count(n), task(&t) {}
  const int count;
  const std::function<void(int)>* const task;
  std::atomic<int> next{0};  // next index to claim
  std::atomic<int> done{0};  // calls that have returned
  std::mutex done_mutex;
  std::condition_variable finished;
};

// Each worker parks on its own condition variable: waking many threads from
// one would make them queue for its mutex one after another.
struct thread_pool::worker {
  std::mutex mutex;
  std::condition_variable wake;
  bool signalled = false;  // guarded by mutex
  std::thread thread;
};

thread_pool::thread_pool(int size) { resize(size); }

thread_pool::~thread_pool() { resize(0); }

int thread_pool::size() const { return wanted_workers_.load() + 1; }

void thread_pool::signal(worker& w) {
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    w.signalled = true;
  }
  w.wake.notify_one();
}

void thread_pool::resize(int size) {
  std::lock_guard<std::mutex> serial(resize_mutex_);
  const int want = std::clamp(size, 1, max_size) - 1;
  std::vector<std::unique_ptr<worker>> leaving;
  {
    std::unique_lock<std::shared_mutex> lock(workers_mutex_);
    wanted_workers_.store(want);
    while (static_cast<int>(workers_.size()) > want) {
      leaving.push_back(std::move(workers_.back()));
      workers_.pop_back();
    }
    while (static_cast<int>(workers_.size()) < want) {
      std::unique_ptr<worker> w;
      try {
        w = std::make_unique<worker>();
        w->thread = std::thread(&thread_pool::worker_main, this, std::ref(*w), static_cast<int>(workers_.size()));
        workers_.reserve(workers_.size() + 1);
      } catch (const std::exception&) {
        // Out of threads or memory: keep the ones we have; a thread already
        // started sees it is not wanted and leaves at once.
        wanted_workers_.store(static_cast<int>(workers_.size()));
        if (w && w->thread.joinable()) {
          signal(*w);
          w->thread.join();
        }
        break;
      }
#if defined(__linux__)
      pthread_setname_np(w->thread.native_handle(), "blockpack");  // for top -H and the tests
#endif
      workers_.push_back(std::move(w));
    }
  }
  // Outside the list lock: a leaving worker may be inside a task that calls run().
  for (const auto& w : leaving) signal(*w);
  for (const auto& w : leaving) w->thread.join();
}

void thread_pool::run(int count, const std::function<void(int)>& task) {
  if (count <= 0) return;
  if (count == 1 || wanted_workers_.load() == 0) {
    for (int i = 0; i < count; ++i) task(i);
    return;
  }
  std::shared_ptr<loop> l;
  try {
    l = std::make_shared<loop>(count, task);
    std::lock_guard<std::mutex> lock(loops_mutex_);
    loops_.push_back(l);
  } catch (const std::bad_alloc&) {
    // No memory to share the loop: the caller does it alone rather than
    // letting the exception cross the library's C boundary.
    for (int i = 0; i < count; ++i) task(i);
    return;
  }
  posted_.fetch_add(1);
  {
    std::shared_lock<std::shared_mutex> lock(workers_mutex_);
    const std::size_t helpers = std::min(workers_.size(), static_cast<std::size_t>(count - 1));
    for (std::size_t i = 0; i < helpers; ++i) signal(*workers_[i]);
  }
  work_on(*l, -1);
  std::unique_lock<std::mutex> wait_lock(l->done_mutex);
  l->finished.wait(wait_lock, [&] { return l->done.load() == l->count; });
}

// Claims and runs calls of l until none are left; a worker (index >= 0) also
// stops when the pool shrinks below it.
void thread_pool::work_on(loop& l, int worker_index) {
  for (;;) {
    if (worker_index >= wanted_workers_.load()) return;
    const int i = l.next.fetch_add(1);
    if (i >= l.count) return;
    (*l.task)(i);
    if (l.done.fetch_add(1) + 1 == l.count) {
      std::lock_guard<std::mutex> lock(l.done_mutex);
      l.finished.notify_all();
    }
  }
}

void thread_pool::worker_main(worker& self, int index) {
  for (;;) {
    const unsigned seen = posted_.load();
    const auto watch_until = std::chrono::steady_clock::now() + idle_watch;
    while (posted_.load() == seen && index < wanted_workers_.load()) {
      relax();
      if (std::chrono::steady_clock::now() > watch_until) break;
    }
    if (posted_.load() == seen) {
      std::unique_lock<std::mutex> lock(self.mutex);
      self.wake.wait(lock, [&] { return self.signalled || index >= wanted_workers_.load(); });
    }
    {
      std::lock_guard<std::mutex> lock(self.mutex);
      self.signalled = false;
    }
    // Work on every loop with calls left, oldest first.
    for (;;) {
      if (index >= wanted_workers_.load()) return;
      std::shared_ptr<loop> l;
      {
        std::lock_guard<std::mutex> lock(loops_mutex_);
        while (!loops_.empty() && loops_.front()->next.load() >= loops_.front()->count) loops_.pop_front();
        if (loops_.empty()) break;
        l = loops_.front();
      }
      work_on(*l, index);
    }
  }
}

}  // namespace blockpack
