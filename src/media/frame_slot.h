#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "media/frame_format.h"

class zvr_cached_media;
class zvr_memcachefile;

// One frame of a medium: its own copy in a pooled block, or a reference to
// the packed frame inside a loaded cache chunk, which stays packed until
// unpack writes it into the caller's buffer. Created by the owner's
// get_frame and deleted by the owner's destructor only.
class zvr_cachedmediaframe {
 public:
  zvr_cachedmediaframe(zvr_cached_media* owner, int32_t frame_index);
  // Gives an own copy back (allocator, loaded-frame set, frame-bytes total).
  ~zvr_cachedmediaframe();
  zvr_cachedmediaframe(const zvr_cachedmediaframe&) = delete;
  zvr_cachedmediaframe& operator=(const zvr_cachedmediaframe&) = delete;

  // Stores an own copy of length bytes, or with length 0 empties the slot.
  // An allocation failure beeps and leaves the slot empty.
  void setData(const void* source, int32_t length, t_frameformat format);
  // Refers to a packed frame inside a loaded chunk; an own copy goes first.
  void setDataByPointer(zvr_memcachefile* new_chunk, int32_t offset, int32_t length, t_frameformat format);
  // Writes the frame into destination and returns true when it may be shown:
  // a raw copy of an own copy (at most its length), or a packed frame that
  // unpacks to exactly destination_length bytes. A packed frame that unpacks
  // to nothing or to fewer bytes is a damaged chunk: reported (ME014) and
  // dropped from the slot, so it is neither shown nor unpacked again; a slice
  // stream with a damaged layout then leaves the destination untouched, one
  // whose slices fail to unpack leaves it undefined (it unpacks in place,
  // without a copy). False, with nothing
  // written, without a destination or room, for an empty slot or when the
  // packed bytes cannot be reached.
  bool unpack(void* destination, std::size_t destination_length);
  // Empties the slot, releasing an own copy; the frame-bytes total is left to the caller.
  void clear();

  // Under the slot's mutex; for the trim, the upload and tests.
  bool holds_own_copy();
  bool is_empty();

  // ---- process-wide state of the frame slots ----
  // Bytes of all own copies plus the file sizes of all loaded chunks. Each
  // change is one atomic addition, whichever thread and lock it comes from.
  static std::atomic<int64_t>& frame_bytes_total();
  // The slots that hold an own copy, ordered by address, and their mutex.
  static std::recursive_mutex& loaded_frames_mutex();
  static std::size_t loaded_frame_count();
  // A copy taken under the loaded-frame mutex.
  static std::vector<zvr_cachedmediaframe*> loaded_frames_snapshot();
  // The memory trim's first step: empties own copies (state 0, owner not live
  // capture) until the frame-bytes total is below the budget. The slots are
  // collected under the loaded-frame mutex and emptied after it is released,
  // so nobody waits for a slot while holding that mutex. Returns the count emptied.
  static std::size_t release_own_copies_until_below(double budget_bytes);

  // ---- data ----
  // 1 while the cache writer packs this frame's chunk; the trim frees only state 0.
  std::atomic<uint8_t> state{0};
  zvr_cached_media* const owner;  // not owned
  const int32_t frame_index;

  // Guards every field below.
  std::recursive_mutex mutex;
  void* data = nullptr;           // own copy (a heap manager block) or none
  int32_t length = 0;             // bytes of the own copy or of the packed frame
  t_frameformat format = frameformat_none;
  int32_t chunk_offset = 0;       // of the packed frame inside its chunk file
  zvr_memcachefile* chunk = nullptr;

 private:
  // Own-copy bytes this slot adds to the total (0 for a packed reference).
  int64_t counted_bytes() const;
  // A packed frame that unpacked to `produced` bytes instead of `expected`:
  // reported, and the slot lets go of it.
  void drop_damaged_frame(long produced, std::size_t expected);
  void zero_fields();
};
