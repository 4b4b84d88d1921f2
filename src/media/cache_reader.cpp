#include "media/cache_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include <wx/filename.h>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "media/cached_media.h"
#include "media/chunk_file.h"
#include "media/frame_slot.h"
#include "media/globalmediacache.h"
#include "media/media_debug_log.h"
#include "media/memcachefile.h"

namespace {

// Releases the read lock on every way out once it is claimed.
class t_readlock_claim {
 public:
  explicit t_readlock_claim(const wxString& path) : held_(claim_cache_readlock(path)) {}
  ~t_readlock_claim() { release(); }
  t_readlock_claim(const t_readlock_claim&) = delete;
  t_readlock_claim& operator=(const t_readlock_claim&) = delete;
  bool held() const { return held_; }
  void release() {
    if (held_) release_cache_readlock();
    held_ = false;
  }

 private:
  bool held_;
};

// A chunk record not (yet) in the chunk index: destroyed without touching
// slots, index or total.
struct t_unentered_chunk {
  void operator()(zvr_memcachefile* chunk) const {
    chunk->owner = nullptr;
    delete chunk;
  }
};
using t_chunk_record = std::unique_ptr<zvr_memcachefile, t_unentered_chunk>;

// Reads whole into the chunk's pooled block; false unless every byte arrived.
bool read_whole(const std::string& path, void* buffer, int64_t size) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const std::size_t wanted = static_cast<std::size_t>(size);
  const std::size_t got = std::fread(buffer, 1, wanted, file);
  std::fclose(file);
  return got == wanted;
}

// The `next` field of the record at an offset: from the whole file when it is
// in memory, else through the window over the page that holds it.
bool read_record_next(void* context, int64_t offset, int32_t& next) {
  auto* chunk = static_cast<zvr_memcachefile*>(context);
  const uint8_t* bytes = nullptr;
  std::lock_guard<std::recursive_mutex> lock(chunk->window_mutex);
  if (chunk->file_data) {
    if (offset < 0 || offset + 4 > chunk->file_size) return false;
    bytes = static_cast<const uint8_t*>(chunk->file_data) + offset;
  } else {
    const int64_t page = zvr_memcachefile::page_size();
    const int64_t window_offset = offset / page * page;
    const int64_t span = offset - window_offset + 4;
    if (!chunk->map_window(window_offset, span) || chunk->window.length < span) return false;
    bytes = static_cast<const uint8_t*>(chunk->window.address) + (offset - window_offset);
  }
  const uint32_t v = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  next = static_cast<int32_t>(v);
  return true;
}

bool read_header(zvr_memcachefile& chunk, t_cacheheader& header) {
  if (chunk.file_size < static_cast<int64_t>(k_chunk_header_size)) return false;
  std::lock_guard<std::recursive_mutex> lock(chunk.window_mutex);
  if (chunk.file_data)
    return decode_cache_header(static_cast<const uint8_t*>(chunk.file_data),
                               static_cast<std::size_t>(chunk.file_size), header);
  if (!chunk.map_window(0, static_cast<int64_t>(k_chunk_header_size))) return false;
  return decode_cache_header(static_cast<const uint8_t*>(chunk.window.address),
                             static_cast<std::size_t>(chunk.window.length), header);
}

// The chunk as one more loaded chunk of its medium; a reread replaces its
// earlier load request instead of adding a second one.
void record_load_request(zvr_cached_media* medium, int32_t first, int32_t last, int64_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::load_request_mutex());
  std::list<tloadproto>& requests = zvr_globalmediacache::load_protos_of(medium);
  for (tloadproto& request : requests) {
    if (request.first_frame != first) continue;
    request.last_frame = last;
    request.bytes = bytes;
    return;
  }
  requests.push_back(tloadproto{medium, first, last, bytes});
}

}  // namespace

std::function<void(const wxString& path)>& cache_reader_before_read() {
  static std::function<void(const wxString& path)> hook;
  return hook;
}

bool zvr_readcache(zvr_cached_media* medium, int32_t frame) {
  if (!medium) return false;
  const int64_t n = medium->frame_count;
  // Callers pass -n..n; anything else is wrapped too rather than read as a negative chunk.
  const int32_t h = n == 0 ? 0 : static_cast<int32_t>(((frame % n) + n) % n);
  const int32_t first = chunk_first_frame(h);
  wxFileName chunk_name = medium->cache_folder;
  make_cache_chunk_name(chunk_name, h);
  const wxString path = chunk_name.GetFullPath();
  const std::string path_bytes = to_bytes(path);

  struct stat info {};
  if (stat(path_bytes.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (access(path_bytes.c_str(), R_OK) != 0) return false;
  if (static_cast<int64_t>(info.st_mtime) < medium->get_chunk_time(first)) return false;

  t_readlock_claim claim(path);
  if (!claim.held()) return false;

  const int64_t size = static_cast<int64_t>(info.st_size);
  if (size == 0) {
    media_log_debug("zvr_readcache", "!removed file cache of 0 bytes");
    std::remove(path_bytes.c_str());
    return false;
  }

  bool mapped_mode = false;
  {
    SingletonAccessor<zvr_config> cfg;
    mapped_mode = cfg->get_int("/performance/", "checkbox_optimize_ssd", 0) != 0;
  }
  t_chunk_record chunk(new zvr_memcachefile);
  chunk->owner = medium;
  chunk->file_size = size;
  bool read_failed = false;
  if (cache_reader_before_read()) cache_reader_before_read()(path);
  if (mapped_mode) {
    chunk->file.descriptor = open(path_bytes.c_str(), O_RDONLY | O_CLOEXEC);
    if (chunk->file.descriptor >= 0 && chunk->map_window(0, size)) {
      // The window is cut at the file's end as it is now: a file cut short
      // since its size was read is walked as what is left of it.
      if (chunk->window.length < chunk->file_size) chunk->file_size = chunk->window.length;
      chunk->file_data = chunk->window.address;
      chunk->mapped = 1;
      media_log_debug("zvr_readcache", wxString::Format("succ. mapped %s", path));
    }
  } else {
    SingletonAccessor<zvr_heapmanager> heap;
    chunk->file_data = heap->cachemalloc(static_cast<std::size_t>(size));
    if (chunk->file_data) {
      // A short read would leave the block's tail as whatever it held
      // before, walked and shown as frames: anything but the whole file is an error.
      if (!read_whole(path_bytes, chunk->file_data, size)) {
        log_info("P004: Cannot load cache file - file read error");
        read_failed = true;
      }
    } else {
      log_info("P005: Cannot load cache file - no memory left");
    }
  }
  claim.release();
  if (read_failed) return false;

  t_cacheheader header;
  if (!read_header(*chunk, header) || !cache_header_acceptable(header)) return false;

  const t_codec_flags flags = codec_flags(header.codec);
  medium->set_dxt5(flags.dxt5);
  medium->set_slice_packed(flags.slice_packed);
  medium->set_lossless(flags.lossless);
  medium->frame_time = static_cast<float>(header.usec_per_frame * 0.001);

  const t_chunk_walk walk = walk_cache_records(header, first, static_cast<int32_t>(n), chunk->file_size,
                                               mapped_mode, read_record_next, chunk.get());
  if (walk.outcome == t_chunk_walk::incomplete) {
    media_log_debug("zvr_readcache", wxString::Format("!removed file cache (missin frames: %i) %s",
                                                      walk.missing, path));
    chunk.reset();
    std::remove(path_bytes.c_str());
    return false;
  }
  if (walk.outcome != t_chunk_walk::ok || walk.frames.empty()) return false;
  record_load_request(medium, first, first + static_cast<int32_t>(walk.frames.size()) - 1, walk.bytes);

  chunk->data_offsets = walk.offsets;
  chunk->data_lengths = walk.lengths;
  chunk->frame_indices = walk.frames;
  const t_frameformat format =
      cache_frame_format(medium->is_slice_packed(), medium->is_lossless(), medium->is_dxt5());
  for (std::size_t i = 0; i < walk.frames.size(); ++i) {
    zvr_cachedmediaframe* slot = medium->get_frame(walk.frames[i]);
    if (!slot) continue;
    slot->setDataByPointer(chunk.get(), walk.offsets[i], walk.lengths[i], format);
  }
  // From here the chunk index owns the record; an earlier record of the same
  // chunk goes, emptying only the slots this walk did not point here.
  return chunk.release()->enter_chunk_index();
}
