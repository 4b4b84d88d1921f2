/*
 * Rounds requests up to whole pages and serves them from released blocks of a near size before
 * asking the C library. A block's entry in blocks lasts from its allocation until trim frees it,
 * while free_pool lists just the released ones by rounded size, so a release frees nothing. Memory
 * goes back through trim or the destructor. One recursive mutex guards both maps, and log records
 * are made outside it.
 */
#include "core/heapmanager.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <wx/log.h>
#include <wx/string.h>

#include "core/logging.h"
#include "core/singleton.h"
#include "core/zvr_clock.h"

namespace {

// Below the status level the program runs at: seen only with a raised log level.
void debug_record(const wxString& text) {
  if (!wxLog::IsLevelEnabled(wxLOG_Debug, wxASCII_STR(wxLOG_COMPONENT))) return;
  wxLogRecordInfo info("zvr_heapmanager", 0, "cachemalloc", wxLOG_COMPONENT);
  wxLog::OnLog(wxLOG_Debug, text, info);
}

}  // namespace

zvr_heapmanager::~zvr_heapmanager() {
  // Not a trim by age: under a frozen or young clock that would keep blocks
  // that nobody can reach once the pool is gone.
  std::lock_guard<std::recursive_mutex> lock(mutex);
  for (auto& entry : free_pool)
    for (void* block : entry.second) std::free(block);
}

void* zvr_heapmanager::cachemalloc(std::size_t length) {
  if (length == 0) return nullptr;
  std::size_t rounded = 0;
  // Keeps the rounding sum from wrapping; a length too near the maximum leaves rounded at 0 and
  // counts as a failure below.
  if (length <= std::numeric_limits<std::size_t>::max() - (page_size - 1)) {
    // 5000 becomes 9095 / 4096 = 2 pages, so 8192.
    rounded = (length + page_size - 1) / page_size * page_size;
    // Integer division: a length of 819 gives 5 and is recorded, 820 gives 4 and is not.
    if (rounded / length >= 5)
      debug_record(wxString::Format("zvr_heapmanager::cachemalloc - inefficient malloc of %lu",
                                    static_cast<unsigned long>(length)));
  }

  std::uint64_t failure = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (rounded != 0) {
      const double now = zvr_clock::now_ms();
      // For a rounded 8192, a pooled 16384 still qualifies; if the nearest is 20480, a new block
      // is made.
      auto pool = free_pool.lower_bound(rounded);
      while (pool != free_pool.end() && pool->second.empty()) ++pool;
      // Reuse up to twice the rounded request; the first non-empty size decides.
      if (pool != free_pool.end() && pool->first - rounded <= rounded) {
        void* block = pool->second.back();
        pool->second.pop_back();
        if (pool->second.empty()) free_pool.erase(pool);
        // Pooled blocks keep their entry, so at() finds it; its size stays the block's own, even
        // if larger than this request, and release files it by that.
        t_block& info = blocks.at(block);
        info.handed_out_ms = now;
        info.pooled = false;
        return block;
      }
      void* block = nullptr;
      if (posix_memalign(&block, alignment, rounded) == 0 && block) {
        blocks.emplace(block, t_block{rounded, now, false});
        return block;
      }
    }
    failure = ++malloc_failures;
  }
  debug_record(wxString::Format("malloc fail %llu", static_cast<unsigned long long>(failure)));
  return nullptr;
}

void zvr_heapmanager::release(void* block) {
  if (!block) return;
  bool known = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    auto it = blocks.find(block);
    known = it != blocks.end();
    if (known && !it->second.pooled) {
      // The hand-out time stays: age counts from the last hand-out.
      it->second.pooled = true;
      free_pool[it->second.size].push_back(block);
      return;
    }
  }
  // Pooling such a block would later hand it to two owners, or free memory
  // that is not ours.
  if (known)
    log_info("P102: zvr_heapmanager::release - block %p released twice, ignored", block);
  else
    log_info("P101: zvr_heapmanager::release - block %p was not handed out by this pool, ignored",
             block);
}

void zvr_heapmanager::trim(double age_ms) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  const double oldest_kept = zvr_clock::now_ms() - age_ms;
  const bool free_all = shutting_down.load();
  bool freed = false;
  for (auto pool = free_pool.begin(); pool != free_pool.end();) {
    std::vector<void*>& list = pool->second;
    for (auto it = list.begin(); it != list.end();) {
      auto info = blocks.find(*it);
      // With the clock at 10000 and age_ms 3000, a block handed out at 7000 stays. Shutting down
      // lifts the limit of one block per call, not this age test.
      if (info != blocks.end() && info->second.handed_out_ms >= oldest_kept) {
        ++it;
        continue;
      }
      std::free(*it);
      // A stale entry would make a later emplace fail to record a new block that the C library
      // places at the same address.
      if (info != blocks.end()) blocks.erase(info);
      it = list.erase(it);
      freed = true;
      if (!free_all) break;
    }
    pool = list.empty() ? free_pool.erase(pool) : std::next(pool);
    if (freed && !free_all) return;
  }
}

// The rounded size, which may exceed the length asked for by more than a page when a larger block
// was reused.
std::size_t zvr_heapmanager::block_size(const void* block) const {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  auto it = blocks.find(block);
  return it == blocks.end() ? 0 : it->second.size;
}

std::size_t zvr_heapmanager::block_count() const {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  return blocks.size();
}

std::size_t zvr_heapmanager::free_block_count() const {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  std::size_t n = 0;
  for (const auto& entry : free_pool) n += entry.second.size();
  return n;
}

std::uint64_t zvr_heapmanager::free_bytes() const {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  std::uint64_t n = 0;
  for (const auto& entry : free_pool)
    n += static_cast<std::uint64_t>(entry.first) * entry.second.size();
  return n;
}

void release_pooled_block(void* block) {
  SingletonAccessor<zvr_heapmanager> heap;
  heap->release(block);
}
