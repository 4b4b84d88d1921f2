#pragma once
#include <atomic>
#include <cstdint>

// Counts the instances of T made and gone over the run. A class derives from
// zvr_instancecounted<itself> and, in its own constructor, reads alive_count()
// to build process-wide resources with its first instance (the count is 1
// then) and, in its destructor, to release them with its last (the count is
// still 1 there, as the base is destroyed after the derived part).
template <class T>
class zvr_instancecounted {
 public:
  static int64_t created_count() { return counters().created.load(std::memory_order_relaxed); }
  static int64_t destroyed_count() { return counters().destroyed.load(std::memory_order_relaxed); }
  static int64_t alive_count() { return counters().alive.load(std::memory_order_relaxed); }

 protected:
  zvr_instancecounted() { count_in(); }
  // A copy is one more instance.
  zvr_instancecounted(const zvr_instancecounted&) { count_in(); }
  // Assignment makes no new instance.
  zvr_instancecounted& operator=(const zvr_instancecounted&) { return *this; }
  ~zvr_instancecounted() {
    counters().destroyed.fetch_add(1, std::memory_order_relaxed);
    counters().alive.fetch_sub(1, std::memory_order_relaxed);
  }

 private:
  struct t_counters {
    // Atomic: some counted classes (picture loaders) are built on worker threads.
    std::atomic<int64_t> created{0};
    std::atomic<int64_t> destroyed{0};
    std::atomic<int64_t> alive{0};
  };
  static t_counters& counters() {
    static t_counters c;
    return c;
  }
  static void count_in() {
    counters().created.fetch_add(1, std::memory_order_relaxed);
    counters().alive.fetch_add(1, std::memory_order_relaxed);
  }
};
