#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

// Pool of large, page-rounded, 64-byte aligned buffers (frame data, read-backs,
// previews) so that equal-sized per-frame traffic skips the C library.
// One instance, reached through Singleton<zvr_heapmanager>; any thread may use it.
class zvr_heapmanager {
 public:
  static constexpr std::size_t page_size = 4096;
  static constexpr std::size_t alignment = 64;
  // What the frame handler passes to trim, and how often it calls it.
  static constexpr double trim_age_ms = 3000.0;
  static constexpr double trim_interval_ms = 1000.0;

  zvr_heapmanager() = default;
  // Frees every pooled block; blocks still handed out stay with their holders.
  ~zvr_heapmanager();
  zvr_heapmanager(const zvr_heapmanager&) = delete;
  zvr_heapmanager& operator=(const zvr_heapmanager&) = delete;

  // A block of at least length bytes, or null (length 0, or out of memory).
  void* cachemalloc(std::size_t length);
  // Gives a block back to the pool; null is ignored, a block this pool did not
  // hand out (or already has back) is reported and ignored.
  void release(void* block);
  // Frees pooled blocks last handed out more than age_ms ago: one per call,
  // all of them once the shut-down has begun.
  void trim(double age_ms);

  // The close handler sets this together with the process-wide shut-down flag.
  void set_shutting_down(bool on) { shutting_down.store(on); }
  bool is_shutting_down() const { return shutting_down.load(); }

  // Diagnostics.
  std::size_t block_size(const void* block) const;  // 0 when unknown
  std::size_t block_count() const;                  // every block held, pooled or out
  std::size_t free_block_count() const;
  std::uint64_t free_bytes() const;

 private:
  struct t_block {
    std::size_t size;     // rounded size
    double handed_out_ms;  // clock time of the last hand-out
    bool pooled;          // in free_pool now
  };

  // Guarded by mutex.
  // Per rounded size, released blocks; the last one released is reused first.
  std::map<std::size_t, std::vector<void*>> free_pool;
  // Every block made here and not yet freed.
  std::map<const void*, t_block> blocks;
  std::uint64_t malloc_failures = 0;
  mutable std::recursive_mutex mutex;

  std::atomic<bool> shutting_down{false};
};

// Deleter for shared pointers that own a pooled block.
void release_pooled_block(void* block);
