/*
 * Writes and reads the fixed header of a cache chunk file, walks the frame records behind it and
 * keeps the two paths that mark chunks as in use. A header goes from make_cache_header through
 * encode_cache_header to bytes; on reading, decode_cache_header only unpacks and
 * cache_header_acceptable judges the result, so both have to run before walk_cache_records trusts
 * first_record. The walk fetches bytes through a callback, which lets cache_chunk_file_whole run
 * it on a plain descriptor. The lock paths are process-wide strings behind one mutex, independent
 * of the file code.
 */
#include "media/chunk_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "media/frame_format.h"

namespace {

// A record's `next` field read straight from the chunk file.
bool read_next_field(void* context, int64_t offset, int32_t& next) {
  // The context is a pointer to the open descriptor. pread leaves the file position alone, and a
  // short read counts as a failure, so a half-read offset never reaches the walk.
  const int fd = *static_cast<const int*>(context);
  uint8_t bytes[4];
  if (::pread(fd, bytes, sizeof bytes, static_cast<off_t>(offset)) != static_cast<ssize_t>(sizeof bytes)) return false;
  next = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

constexpr char k_magic[10] = {'z', 'o', 'r', 'v', 'a', 'n', 'd', 'e', 'r', '\0'};
constexpr char k_platform[4] = {'o', 's', 'x', '\0'};
constexpr std::size_t k_source_name_size = sizeof(t_cacheheader::source_name);

// Byte offsets of the header's fields.
enum : std::size_t {
  // The offsets are the file format: moving one makes existing chunks unreadable. The name field
  // starts at 68 and takes 256 bytes, which puts the platform at 324.
  at_magic = 0,
  at_version = 32,
  at_build = 36,
  at_created = 40,
  at_frame_count = 44,
  at_first_record = 48,
  at_codec = 52,
  at_width = 56,
  at_height = 60,
  at_usec_per_frame = 64,
  at_source_name = 68,
  at_platform = 324,
};

// Little-endian whatever the host: 0x01020304 is stored as 04 03 02 01. Going through uint32_t
// keeps the shifts well defined for negative values. The caller makes sure that four bytes fit at
// the offset.
void put_int(std::vector<uint8_t>& bytes, std::size_t at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t get_int(const uint8_t* bytes, std::size_t at) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

// Compares exactly four bytes, as a codec field has no terminating NUL.
bool same_tag(const char codec[4], const char* tag) { return std::memcmp(codec, tag, 4) == 0; }

// Both lock paths; every read and change holds lock_mutex.
struct t_lock_paths {
  std::mutex lock_mutex;
  wxString write_path;
  wxString read_path;
};

t_lock_paths& lock_paths() {
  static t_lock_paths paths;
  return paths;
}

}  // namespace

t_cacheheader make_cache_header(int32_t build, int32_t created, int32_t frame_count, const char codec[4],
                                int32_t width, int32_t height, int32_t usec_per_frame,
                                const std::string& source_name) {
  t_cacheheader header;
  std::memcpy(header.magic, k_magic, sizeof(k_magic));
  header.version = k_chunk_version;
  header.build = build;
  header.created = created;
  header.frame_count = frame_count;
  header.first_record = k_chunk_first_record;
  std::memcpy(header.codec, codec, 4);
  header.width = width;
  header.height = height;
  header.usec_per_frame = usec_per_frame;
  // The encoder fills all 256 bytes; the main program keeps room for the NUL.
  const std::size_t room = build == k_chunk_build_encoder ? k_source_name_size : k_source_name_size - 1;
  // A longer name is cut: of 300 bytes the encoder's header keeps 256 and has no NUL, any other
  // build keeps 255. Readers must therefore bound the name by the field size.
  std::memcpy(header.source_name, source_name.data(), std::min(room, source_name.size()));
  std::memcpy(header.platform, k_platform, sizeof(k_platform));
  return header;
}

std::vector<uint8_t> encode_cache_header(const t_cacheheader& header) {
  // Zero-filled first, so the gaps between fields are written as zeros and equal headers give
  // equal bytes.
  std::vector<uint8_t> bytes(k_chunk_header_size, 0);
  std::memcpy(bytes.data() + at_magic, header.magic, sizeof(header.magic));
  put_int(bytes, at_version, header.version);
  put_int(bytes, at_build, header.build);
  put_int(bytes, at_created, header.created);
  put_int(bytes, at_frame_count, header.frame_count);
  put_int(bytes, at_first_record, header.first_record);
  std::memcpy(bytes.data() + at_codec, header.codec, sizeof(header.codec));
  put_int(bytes, at_width, header.width);
  put_int(bytes, at_height, header.height);
  put_int(bytes, at_usec_per_frame, header.usec_per_frame);
  std::memcpy(bytes.data() + at_source_name, header.source_name, sizeof(header.source_name));
  std::memcpy(bytes.data() + at_platform, header.platform, sizeof(header.platform));
  return bytes;
}

// Null or too few bytes return false with the header untouched. The values themselves are not
// checked here.
bool decode_cache_header(const uint8_t* bytes, std::size_t size, t_cacheheader& header) {
  if (!bytes || size < k_chunk_header_size) return false;
  std::memcpy(header.magic, bytes + at_magic, sizeof(header.magic));
  header.version = get_int(bytes, at_version);
  header.build = get_int(bytes, at_build);
  header.created = get_int(bytes, at_created);
  header.frame_count = get_int(bytes, at_frame_count);
  header.first_record = get_int(bytes, at_first_record);
  std::memcpy(header.codec, bytes + at_codec, sizeof(header.codec));
  header.width = get_int(bytes, at_width);
  header.height = get_int(bytes, at_height);
  header.usec_per_frame = get_int(bytes, at_usec_per_frame);
  std::memcpy(header.source_name, bytes + at_source_name, sizeof(header.source_name));
  std::memcpy(header.platform, bytes + at_platform, sizeof(header.platform));
  return true;
}

// Older versions pass, newer ones do not. The first record may not start inside the header, or
// header fields would be read as record offsets.
bool cache_header_acceptable(const t_cacheheader& header) {
  return std::memcmp(header.magic, k_magic, sizeof(k_magic)) == 0 && header.version <= k_chunk_version &&
         header.build >= k_chunk_oldest_build && header.first_record >= static_cast<int32_t>(k_chunk_header_size);
}

// Lossless is tested before dxt5, so dxt5 does not matter for lossless frames. DXT1 has the same
// format sliced or not.
uint32_t cache_frame_format(bool slice_packed, bool lossless, bool dxt5) {
  if (slice_packed) {
    if (lossless) return frameformat_raw_sliced;
    return dxt5 ? frameformat_dxt5_sliced : frameformat_dxt1;
  }
  if (lossless) return frameformat_raw_lzf;
  return dxt5 ? frameformat_dxt5 : frameformat_dxt1;
}

// Any tag other than zvr1 and zvr2 sets dxt5, even the lossless ones: "zvr5" sets all three flags
// and ends as frameformat_raw_sliced, "zvr6" as frameformat_dxt5_sliced. An unknown tag is taken
// as unsliced DXT5.
t_codec_flags codec_flags(const char codec[4]) {
  t_codec_flags flags;
  flags.dxt5 = !same_tag(codec, "zvr1") && !same_tag(codec, "zvr2");
  flags.slice_packed = same_tag(codec, "zvr5") || same_tag(codec, "zvr6");
  flags.lossless = same_tag(codec, "zvr4") || same_tag(codec, "zvr5");
  flags.frame_format = cache_frame_format(flags.slice_packed, flags.lossless, flags.dxt5);
  return flags;
}

// Each record is a 4-byte file offset of the next record, followed by its payload. With p = 1000
// and next = 1504 the payload starts at 1004 and is 500 bytes long. A cut file is refused when not
// mapped; when mapped it may be reported as incomplete instead.
t_chunk_walk walk_cache_records(const t_cacheheader& header, int32_t chunk_first, int32_t medium_frames,
                                int64_t file_size, bool mapped, t_record_reader read, void* context) {
  t_chunk_walk walk;
  // Starts from a fresh walk, so a refusal never carries the frames collected so far.
  const auto refuse = [&walk] {
    walk = t_chunk_walk();
    walk.outcome = t_chunk_walk::refused;
    return walk;
  };
  // A header may claim more than a chunk holds; the records past 50 would
  // be frames of the next chunks.
  const int32_t records = std::min(header.frame_count, k_chunk_frames);
  // Index of the last frame the medium has in this chunk: with 120 frames and chunk_first 100 it
  // is 19.
  const int32_t last_expected = std::min(medium_frames - chunk_first, k_chunk_frames) - 1;
  int64_t p = header.first_record;
  for (int32_t i = 0; i < records; ++i) {
    if (static_cast<int64_t>(chunk_first) + i >= medium_frames) break;
    // A record counts as present only when its header and its payload lie in
    // the file: a frame cut short would be unpacked from bytes that are not its own.
    bool present = p + 4 <= file_size;
    int32_t next = 0;
    if (present && !read(context, p, next)) return refuse();
    // For an absent record next is still 0 and this length means nothing, hence the `present`
    // tests below. The 64-bit arithmetic cannot overflow on a damaged offset.
    const int64_t length = static_cast<int64_t>(next) - (p + 4);
    if (present && length < 0) return refuse();
    if (present && static_cast<int64_t>(next) > file_size) present = false;
    if (!present) {
      if (!mapped) return refuse();
      // With last_expected 19, a cut at record 15 gives missing = 4. A cut at record 19 itself
      // ends the walk as a normal one, without that frame.
      if (i < last_expected) {
        walk = t_chunk_walk();
        walk.outcome = t_chunk_walk::incomplete;
        walk.missing = last_expected - i;
        return walk;
      }
      break;
    }
    // An empty record is accepted only as the last one claimed, and it is not listed as a frame.
    if (length == 0) {
      if (records - i > 1) return refuse();
      break;
    }
    // The cast fits: a positive length means p + 4 is below next, itself an int32_t. For the same
    // reason p grows with every record and the walk cannot loop.
    walk.offsets.push_back(static_cast<int32_t>(p + 4));
    walk.lengths.push_back(static_cast<int32_t>(length));
    walk.frames.push_back(chunk_first + i);
    walk.bytes += length;
    p = next;
  }
  return walk;
}

bool cache_chunk_file_whole(const std::string& path, int32_t chunk_first, int32_t medium_frames) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool whole = false;
  struct stat info {};
  uint8_t header_bytes[k_chunk_header_size];
  t_cacheheader header;
  if (::fstat(fd, &info) == 0 &&
      ::pread(fd, header_bytes, sizeof header_bytes, 0) == static_cast<ssize_t>(sizeof header_bytes) &&
      decode_cache_header(header_bytes, sizeof header_bytes, header) && cache_header_acceptable(header)) {
    int context = fd;
    const t_chunk_walk walk = walk_cache_records(header, chunk_first, medium_frames, static_cast<int64_t>(info.st_size),
                                                 false, read_next_field, &context);
    // The walk also accepts an empty last record, so the count is compared too. A header claiming
    // 50 frames at chunk_first 100 of a 120-frame medium must yield 20.
    const int32_t claimed = std::min({header.frame_count, k_chunk_frames, medium_frames - chunk_first});
    whole = walk.outcome == t_chunk_walk::ok && static_cast<int32_t>(walk.frames.size()) == claimed;
  }
  ::close(fd);
  return whole;
}

// Replaces only name and extension, for example "__100.zvc" for a chunk starting at frame 100; the
// folder stays the caller's.
void make_cache_chunk_name(wxFileName& name, int32_t frame) {
  name.SetName(wxString::Format("__%i", chunk_first_frame(frame)));
  name.SetExt("zvc");
}

wxString cache_writelock_path() {
  t_lock_paths& paths = lock_paths();
  std::lock_guard<std::mutex> lock(paths.lock_mutex);
  // Clone gives the caller a string that shares no buffer with the stored one, so it can be used
  // after the mutex is released. The setters clone for the same reason.
  return paths.write_path.Clone();
}

wxString cache_readlock_path() {
  t_lock_paths& paths = lock_paths();
  std::lock_guard<std::mutex> lock(paths.lock_mutex);
  return paths.read_path.Clone();
}

void set_cache_writelock_path(const wxString& path) {
  t_lock_paths& paths = lock_paths();
  std::lock_guard<std::mutex> lock(paths.lock_mutex);
  paths.write_path = path.Clone();
}

void set_cache_readlock_path(const wxString& path) {
  t_lock_paths& paths = lock_paths();
  std::lock_guard<std::mutex> lock(paths.lock_mutex);
  paths.read_path = path.Clone();
}

// The answer holds only for the moment of the call. To test and then lock, use
// claim_cache_readlock.
bool cache_chunk_locked(const wxString& full_path) {
  t_lock_paths& paths = lock_paths();
  std::lock_guard<std::mutex> lock(paths.lock_mutex);
  return full_path == paths.write_path || full_path == paths.read_path;
}

bool claim_cache_readlock(const wxString& full_path) {
  t_lock_paths& paths = lock_paths();
  std::lock_guard<std::mutex> lock(paths.lock_mutex);
  // Test and set happen under one lock, so two threads cannot both claim the same path. The
  // comparison is repeated here because cache_chunk_locked would lock the non-recursive mutex a
  // second time.
  if (full_path == paths.write_path || full_path == paths.read_path) return false;
  paths.read_path = full_path.Clone();
  return true;
}

// Takes lock_mutex through the setter, so it must not be called with that mutex held.
void release_cache_readlock() { set_cache_readlock_path(k_no_readlocked_file); }
