/*
 * Holds the bytes of one media frame, either as a heap manager block the slot owns or as a place
 * inside a loaded cache chunk, and keeps the process-wide total and set of owned blocks in step
 * with it. Storing and emptying run under the slot's mutex and take the loaded-frame mutex inside
 * it. Unpacking first finds the source bytes, mapping a window of the chunk file when the whole
 * file is not at hand, then copies or decompresses them. The memory trim walks a copy of the set
 * and empties slots until the total is below the budget.
 */
#include "media/frame_slot.h"

#include <blockpack.h>
#include <lzf.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <wx/utils.h>

#include "core/heapmanager.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "media/cached_media.h"
#include "media/media_debug_log.h"
#include "media/memcachefile.h"
#include "media/media_kinds.h"

namespace {


// Constructed on first use so that slots made during static initialisation
// of other units find them.
std::set<zvr_cachedmediaframe*>& loaded_frames() {
  static std::set<zvr_cachedmediaframe*> set;
  return set;
}

// Storing again into a slot that already owns a block finds it in the set, and the insert then
// changes nothing.
void enter_loaded(zvr_cachedmediaframe* slot) {
  std::lock_guard<std::recursive_mutex> lock(zvr_cachedmediaframe::loaded_frames_mutex());
  loaded_frames().insert(slot);
}

// Erasing a slot that is not in the set does nothing, so the failed allocation path may call this
// for a slot that owned no block before.
void leave_loaded(zvr_cachedmediaframe* slot) {
  std::lock_guard<std::recursive_mutex> lock(zvr_cachedmediaframe::loaded_frames_mutex());
  loaded_frames().erase(slot);
}

}  // namespace

std::atomic<int64_t>& zvr_cachedmediaframe::frame_bytes_total() {
  static std::atomic<int64_t> total{0};
  return total;
}

std::recursive_mutex& zvr_cachedmediaframe::loaded_frames_mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::size_t zvr_cachedmediaframe::loaded_frame_count() {
  std::lock_guard<std::recursive_mutex> lock(loaded_frames_mutex());
  return loaded_frames().size();
}

std::vector<zvr_cachedmediaframe*> zvr_cachedmediaframe::loaded_frames_snapshot() {
  std::lock_guard<std::recursive_mutex> lock(loaded_frames_mutex());
  return std::vector<zvr_cachedmediaframe*>(loaded_frames().begin(), loaded_frames().end());
}

zvr_cachedmediaframe::zvr_cachedmediaframe(zvr_cached_media* owner_medium, int32_t index)
    : owner(owner_medium), frame_index(index) {}

// Goes through setData and not clear, because clear leaves the frame-bytes total as it was.
zvr_cachedmediaframe::~zvr_cachedmediaframe() { setData(nullptr, 0, frameformat_none); }

// Tests data and not length, since a packed reference has a length too: a 5000-byte reference
// counts 0, a 5000-byte own copy counts 5000.
int64_t zvr_cachedmediaframe::counted_bytes() const { return data ? length : 0; }

// Forgets the block without releasing it, so data has to be given back first. It also puts state
// back to 0.
void zvr_cachedmediaframe::zero_fields() {
  data = nullptr;
  length = 0;
  format = frameformat_none;
  chunk_offset = 0;
  chunk = nullptr;
  state = 0;
}

bool zvr_cachedmediaframe::holds_own_copy() {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  return data != nullptr;
}

bool zvr_cachedmediaframe::is_empty() {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  return !data && length == 0 && format == frameformat_none && chunk_offset == 0 && !chunk;
}

void zvr_cachedmediaframe::setData(const void* source, int32_t new_length, t_frameformat new_format) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  if (new_length < 0) return;
  if (new_length == 0) {
    // A packed reference was never counted; only an own copy leaves the total.
    const int64_t change = -counted_bytes();
    // The change is worked out before this call, which sets data and length to zero.
    clear();
    frame_bytes_total() += change;
    return;
  }
  // A null source with a positive length leaves the old content in place.
  if (!source) return;

  // What this slot counted before: nothing when it referred into a chunk.
  const int64_t previous = counted_bytes();
  // An own block of the same length is overwritten in place; otherwise a new one is fetched. Going
  // from 1000 to 1500 own bytes adds 500 to the total below, while a slot that held a packed
  // reference adds the full 1500.
  if (!data || new_length != length) {
    SingletonAccessor<zvr_heapmanager> heap;
    heap->release(data);
    data = heap->cachemalloc(static_cast<std::size_t>(new_length));
    if (!data) {
      wxBell();
      // The old block is already released here, so its bytes leave the total and the slot leaves
      // the set although nothing replaces it.
      frame_bytes_total() -= previous;
      leave_loaded(this);
      zero_fields();
      return;
    }
  }
  format = new_format;
  length = new_length;
  chunk = nullptr;
  chunk_offset = 0;
  std::memcpy(data, source, static_cast<std::size_t>(new_length));
  enter_loaded(this);
  frame_bytes_total() += static_cast<int64_t>(new_length) - previous;
}

void zvr_cachedmediaframe::clear() {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  if (!data) {
    // A packed reference (or nothing): the chunk owns the bytes.
    zero_fields();
    return;
  }
  {
    SingletonAccessor<zvr_heapmanager> heap;
    heap->release(data);
  }
  leave_loaded(this);
  zero_fields();
}

void zvr_cachedmediaframe::setDataByPointer(zvr_memcachefile* new_chunk, int32_t offset, int32_t new_length,
                                            t_frameformat new_format) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  // An own copy goes through setData so that the total and the set follow. An earlier packed
  // reference is simply overwritten after the debug line, as it has no block to release.
  if (data) {
    setData(nullptr, 0, frameformat_none);
  } else if (is_packed_frameformat(format) && (chunk || length != 0)) {
    media_log_debug("setDataByPointer", "zvr_cachedmediaframe::setDataByPointer double load");
  }
  chunk = new_chunk;
  chunk_offset = offset;
  format = new_format;
  length = new_length;
}

bool zvr_cachedmediaframe::unpack(void* destination, std::size_t destination_length) {
  if (!destination || destination_length == 0) return false;
  std::lock_guard<std::recursive_mutex> lock(mutex);

  const unsigned char* source = nullptr;
  // Declared outside the branch so that the window mutex, once taken, stays held while the bytes
  // are copied or decompressed; the mapping must not change while source points into it.
  std::unique_lock<std::recursive_mutex> window_lock;
  if (data) {
    source = static_cast<const unsigned char*>(data);
  } else {
    if (!chunk || length <= 0 || chunk_offset < 0) return false;
    window_lock = std::unique_lock<std::recursive_mutex>(chunk->window_mutex);
    // Added in 64 bits: an offset of 2000000000 plus a length of 500000000 would overflow int32_t
    // and could slip past the size checks.
    const int64_t end = static_cast<int64_t>(chunk_offset) + length;
    if (end > chunk->file_size) return false;
    if (chunk->file_data) {
      // A whole-file mapping is checked against the file as it is now, so a
      // file cut short under us is refused instead of faulting.
      if (chunk->mapped && chunk->current_file_size() < end) return false;
      source = static_cast<const unsigned char*>(chunk->file_data) + chunk_offset;
    } else {
      // A window has to start on a page boundary, so the mapping begins earlier and source skips
      // the difference. With 4096-byte pages, offset 10000 and length 5000, in_page is 1808, the
      // window starts at 8192 and span is 6808.
      const int64_t page = zvr_memcachefile::page_size();
      const int64_t in_page = chunk_offset % page;
      const int64_t span = in_page + length;
      if (!chunk->map_window(chunk_offset - in_page, span)) return false;
      if (chunk->window.length < span) return false;
      source = static_cast<const unsigned char*>(chunk->window.address) + in_page;
    }
  }

  // A copy shorter than the destination still succeeds and leaves the remaining bytes as they
  // were.
  if (format == frameformat_rgb || format == frameformat_bgra) {
    std::memcpy(destination, source, std::min<std::size_t>(destination_length, static_cast<std::size_t>(length)));
    return true;
  }
  if (!is_packed_frameformat(format)) return false;
  long produced = 0;
  // The owner, not the format code, picks the decoder; a slot without an owner is unpacked as
  // plain LZF.
  if (owner && owner->is_slice_packed()) {
    if (destination_length <= static_cast<std::size_t>(LONG_MAX)) {
      // Straight into the destination: on failure every caller throws it away.
      produced = mt_decompress_direct(source, static_cast<unsigned long>(length), destination,
                               static_cast<long>(destination_length), 1);
    }
  } else if (destination_length <= UINT_MAX) {
    produced = static_cast<long>(lzf_decompress(source, static_cast<unsigned int>(length), destination,
                                                static_cast<unsigned int>(destination_length)));
  }
  if (produced > 0 && static_cast<std::size_t>(produced) == destination_length) return true;
  if (window_lock.owns_lock()) window_lock.unlock();  // the window mutex stays innermost
  drop_damaged_frame(produced, destination_length);
  return false;
}

void zvr_cachedmediaframe::drop_damaged_frame(long produced, std::size_t expected) {
  const wxString medium = owner ? owner->get_display_name() : wxString("?");
  log_error(wxString::Format("ME014: Damaged frame %d in the frame cache of %s (unpacked %ld of %lu bytes)",
                             frame_index, medium, produced, static_cast<unsigned long>(expected)));
  // Trying again every frame would only fail again; a reload of the chunk brings it back.
  clear();
}

std::size_t zvr_cachedmediaframe::release_own_copies_until_below(double budget_bytes) {
  // A total equal to the budget is not yet below it, so trimming still starts. Slots go in address
  // order, not by age.
  if (static_cast<double>(frame_bytes_total().load()) < budget_bytes) return 0;
  std::size_t emptied = 0;
  for (zvr_cachedmediaframe* slot : loaded_frames_snapshot()) {
    if (static_cast<double>(frame_bytes_total().load()) < budget_bytes) break;
    std::lock_guard<std::recursive_mutex> lock(slot->mutex);
    // Checked again under the slot's mutex, because the slot may have been emptied or its state
    // changed since the snapshot.
    if (slot->state != 0 || !slot->data) continue;
    if (slot->owner && slot->owner->get_type() == media_kind::live_capture) continue;
    slot->setData(nullptr, 0, frameformat_none);
    ++emptied;
  }
  return emptied;
}
