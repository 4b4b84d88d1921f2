#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

class zvr_cached_media;

// One loaded frame-cache chunk: where each found frame's packed bytes lie,
// and the file's bytes, read whole into a pooled block or reached through a
// read-only mapping window that moves on demand. Filled by the cache reader;
// the frame slots refer to it until it is destroyed.
class zvr_memcachefile {
 public:
  struct t_file {
    int32_t writable = 0;     // map the window for writing too
    int64_t offset = 0;       // current window offset
    uint64_t length = 0;      // current window length
    int descriptor = -1;      // -1 when none; closed by the destructor
  };
  struct t_window {
    void* address = nullptr;  // none when nothing is mapped
    int64_t length = 0;
  };

  zvr_memcachefile() = default;
  // Empties the slots that still refer to this chunk, releases a read buffer,
  // leaves the chunk index and the frame-bytes total, unmaps and closes.
  ~zvr_memcachefile();
  zvr_memcachefile(const zvr_memcachefile&) = delete;
  zvr_memcachefile& operator=(const zvr_memcachefile&) = delete;

  // The reader's last step: enters the chunk as its owner's chunk under its
  // first found frame and adds the file size to the frame-bytes total. An
  // earlier record under that key is destroyed. False for a chunk without frames.
  // Once entered, a chunk is destroyed only under the chunk-index mutex
  // (unload_cache_chunk and friends, or a later entry under its key).
  bool enter_chunk_index();

  // Maps [offset, offset + length) of the file (offset page-aligned) into the
  // window, reusing the current mapping when it is the same range. The range
  // is cut at the end of the file as it is now; false, with nothing mapped,
  // when the file is shorter than the offset or the mapping fails.
  // Callers hold window_mutex while they use the window's bytes.
  bool map_window(int64_t offset, int64_t requested_length);
  static int64_t page_size();
  // The size of the open file as it is now; -1 without a descriptor.
  int64_t current_file_size() const;

  // ---- data, written by the reader before the chunk is entered in the index ----
  std::vector<int32_t> data_offsets;
  std::vector<int32_t> data_lengths;
  std::vector<int32_t> frame_indices;  // the first is the chunk's first frame and index key
  zvr_cached_media* owner = nullptr;
  int64_t file_size = 0;               // counted in the frame-bytes total while loaded
  // Whole file: a pooled block, or the window itself when the whole file is
  // mapped through map_window (the destructor unmaps only the window).
  void* file_data = nullptr;
  uint8_t mapped = 0;                  // file_data is the mapping, not a pooled block
  uint8_t counted = 0;                 // file_size is in the frame-bytes total
  t_file file;
  t_window window;
  // The window moves for whichever slot reads next; readers on different
  // threads take turns. Innermost lock: taken inside a slot's mutex.
  std::recursive_mutex window_mutex;
};

// The chunk index: per medium, first frame -> loaded chunk.
using t_chunk_map = std::map<int32_t, zvr_memcachefile*>;
std::map<const zvr_cached_media*, t_chunk_map>& chunk_index();
// Lock order: chunk index, then frame slot, then loaded-frame set.
std::recursive_mutex& chunk_index_mutex();

// Destroys the medium's loaded chunk that starts at first_frame, when one is loaded.
void unload_cache_chunk(const zvr_cached_media* medium, int32_t first_frame);
// Destroys every loaded chunk of one medium, or of every medium (the cache's shut-down).
void unload_cache_chunks_of(const zvr_cached_media* medium);
void unload_all_cache_chunks();
