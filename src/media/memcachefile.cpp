/*
 * Keeps loaded frame-cache chunks in an index by medium and first frame, and undoes everything a
 * chunk holds when it is deleted. A filled chunk goes in through enter_chunk_index; after that the
 * unload functions, or a later chunk under the same key, delete it. The destructor does the real
 * work of leaving: slots first, then a pooled buffer, the index entry and the byte total, and last
 * the mapping and descriptor. Separately, map_window moves a single mapping over the file.
 */
#include "media/memcachefile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/heapmanager.h"
#include "core/singleton.h"
#include "media/cached_media.h"
#include "media/frame_slot.h"

std::map<const zvr_cached_media*, t_chunk_map>& chunk_index() {
  static std::map<const zvr_cached_media*, t_chunk_map> index;
  return index;
}

std::recursive_mutex& chunk_index_mutex() {
  // Recursive because the chunk destructor locks it again while enter_chunk_index or an unload
  // function already holds it.
  static std::recursive_mutex mutex;
  return mutex;
}

int64_t zvr_memcachefile::page_size() {
  static const int64_t size = [] {
    const long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<int64_t>(p) : int64_t{4096};
  }();
  return size;
}

int64_t zvr_memcachefile::current_file_size() const {
  if (file.descriptor < 0) return -1;
  struct stat info {};
  if (fstat(file.descriptor, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool zvr_memcachefile::map_window(int64_t offset, int64_t requested_length) {
  std::lock_guard<std::recursive_mutex> lock(window_mutex);
  if (file_data && file_data == window.address) {
    // The window is the whole-file mapping that file_data points into: it never moves.
    return offset == file.offset && requested_length <= window.length;
  }
  const auto unmap = [this] {
    if (window.address) munmap(window.address, static_cast<std::size_t>(window.length));
    window.address = nullptr;
    window.length = 0;
    file.offset = 0;
    file.length = 0;
  };

  const int64_t page = page_size();
  const int64_t size = current_file_size();
  if (size < 0 || offset < 0 || requested_length < 0 || offset >= size) {
    unmap();
    return false;
  }
  // Rounds to whole pages, always past the request, so even a length of 0 maps something: with
  // 4096-byte pages, 1 gives 4096 and 4096 gives 8192. The cut at the file's end can leave less
  // than was asked, still with a true result: size 10000, offset 8192 and length 4096 give 1808.
  const int64_t rounded = (requested_length + page) / page * page;
  const int64_t mapped_length = std::min(size - offset, rounded);
  // Compares the length after the cut, so a window cut short by the file's end is mapped again
  // once the file has grown.
  if (window.address && file.offset == offset && static_cast<int64_t>(file.length) == mapped_length) return true;

  const int protection = PROT_READ | (file.writable ? PROT_WRITE : 0);
  void* address = mmap(nullptr, static_cast<std::size_t>(mapped_length), protection, MAP_SHARED,
                       file.descriptor, static_cast<off_t>(offset));
  // Must come before the fields are set, because it clears them. It also runs when the new mapping
  // failed, so the old range is never mistaken for the requested one.
  unmap();
  if (address == MAP_FAILED) return false;
  window.address = address;
  window.length = mapped_length;
  file.offset = offset;
  file.length = static_cast<uint64_t>(mapped_length);
  return true;
}

bool zvr_memcachefile::enter_chunk_index() {
  if (frame_indices.empty()) return false;
  std::lock_guard<std::recursive_mutex> lock(chunk_index_mutex());
  zvr_memcachefile*& entry = chunk_index()[owner][frame_indices.front()];
  // Entering the same chunk twice yields no predecessor, so it never deletes itself. The entry is
  // overwritten before the delete because a destructor erases an entry that still points at its
  // own chunk, which would leave this reference dangling.
  zvr_memcachefile* const predecessor = entry == this ? nullptr : entry;
  entry = this;
  // The flag stops a second entry from adding the size twice and tells the destructor to subtract
  // it. file_size must not change in between, or the total drifts.
  if (!counted) {
    zvr_cachedmediaframe::frame_bytes_total() += file_size;
    counted = 1;
  }
  // A reread of a loaded chunk: nothing would ever unload the earlier record,
  // which would keep its file open and its bytes counted for the whole run.
  // Its destruction empties only the slots still pointing at it and leaves
  // the index entry, which is ours now.
  delete predecessor;
  return true;
}

zvr_memcachefile::~zvr_memcachefile() {
  if (owner) {
    // Slots let go of the bytes before those are released below.
    for (const int32_t index : frame_indices) {
      zvr_cachedmediaframe* slot = owner->get_frame(index);
      if (!slot) continue;
      std::lock_guard<std::recursive_mutex> slot_lock(slot->mutex);
      // A slot that a later load of the same chunk points elsewhere is not ours to empty.
      if (slot->chunk == this) slot->setData(nullptr, 0, frameformat_none);
    }
  }
  // A mapped file_data is the window's own address and goes with the munmap below, not back to the
  // heap manager.
  if (!mapped && file_data) {
    SingletonAccessor<zvr_heapmanager> heap;
    heap->release(file_data);
  }
  file_data = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(chunk_index_mutex());
    if (!frame_indices.empty()) {
      auto medium = chunk_index().find(owner);
      if (medium != chunk_index().end()) {
        auto entry = medium->second.find(frame_indices.front());
        if (entry != medium->second.end() && entry->second == this) medium->second.erase(entry);
        if (medium->second.empty()) chunk_index().erase(medium);
      }
    }
    if (counted) zvr_cachedmediaframe::frame_bytes_total() -= file_size;
  }
  std::lock_guard<std::recursive_mutex> lock(window_mutex);
  if (window.address) munmap(window.address, static_cast<std::size_t>(window.length));
  window.address = nullptr;
  if (file.descriptor != -1) close(file.descriptor);
  file.descriptor = -1;
}

void unload_cache_chunk(const zvr_cached_media* medium, int32_t first_frame) {
  std::lock_guard<std::recursive_mutex> lock(chunk_index_mutex());
  auto entry = chunk_index().find(medium);
  if (entry == chunk_index().end()) return;
  auto chunk = entry->second.find(first_frame);
  if (chunk == entry->second.end()) return;
  delete chunk->second;  // leaves the index itself
}

void unload_cache_chunks_of(const zvr_cached_media* medium) {
  std::lock_guard<std::recursive_mutex> lock(chunk_index_mutex());
  auto entry = chunk_index().find(medium);
  if (entry == chunk_index().end()) return;
  // Iterates over a copy, because each destructor erases its entry from the live map, and the last
  // one removes the medium's map as well. The erase by key afterwards is harmless when the medium
  // is already gone.
  const t_chunk_map chunks = entry->second;
  for (const auto& chunk : chunks) delete chunk.second;
  chunk_index().erase(medium);
}

void unload_all_cache_chunks() {
  std::lock_guard<std::recursive_mutex> lock(chunk_index_mutex());
  // Copied for the same reason. Only the medium keys are used, since the chunk pointers in the
  // copy go stale as the loop proceeds.
  const auto index = chunk_index();
  for (const auto& medium : index) unload_cache_chunks_of(medium.first);
}
