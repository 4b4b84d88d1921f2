/*
 * Checks how cached frame chunks get from disk into a medium's frame slots, first by calling
 * zvr_readcache directly and then through the loader thread that a zvr_globalmediacache runs. The
 * helpers build chunk files byte by byte from a layout that a test can damage, and because every
 * picture is computed from its frame index, the expected bytes can be made again at any time. The
 * reader tests run mostly twice, with the file mapped and with it read into memory, and look at
 * the slots, the chunk index, the load requests and the byte total. The loader tests set a
 * collector that names the wanted frames before they create the cache, then poll under the index
 * lock until the chunks appear. Much of this state is global, so the fixtures reset it around each
 * test.
 */
#include <gtest/gtest.h>

#include <blockpack.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "core/weak_pointer.h"
#include "gl_test_window.h"
#include "log_capture.h"
#include "media/cache_loader.h"
#include "media/cache_reader.h"
#include "media/cached_media.h"
#include "media/chunk_file.h"
#include "media/frame_format.h"
#include "media/frame_slot.h"
#include "media/globalmediacache.h"
#include "media/media_cache_hooks.h"
#include "media/media_kinds.h"
#include "media/memcachefile.h"
#include "fake_clip.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;

constexpr int k_side = 8;                           // 8 x 8 pixels per frame
// DXT5 takes one byte per pixel, so the pixel count is also the byte count: 8 x 8 gives four
// blocks of 16 bytes, 64 in all.
constexpr std::size_t k_dxt5_bytes = k_side * k_side;  // 16 bytes per 4 x 4 block

// The smallest medium the reader can fill: fixed dimensions, a cache folder of the test's
// choosing, and overrides that do no work. No source file stands behind it, so chunk_time alone
// decides how old the source appears.
class cache_medium : public zvr_cached_media {
 public:
  cache_medium(uint32_t frames, const std::string& folder) {
    setDimensions(k_side, k_side, frames, 40.0f, true);
    cache_folder = wxFileName::DirName(wxString::FromUTF8(folder));
  }
  int32_t get_type() const override { return 0; }
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override { texture = 0; }
  int64_t get_chunk_time(int32_t) override { return chunk_time; }

  int64_t chunk_time = 0;  // what picture folders take from their source files
};

// Real frames: an RGBA picture per frame index, its DXT5 blocks, and the
// blocks packed as the writers pack them (slice stream, mode 1).
std::vector<uint8_t> dxt5_frame(int32_t index) {
  std::vector<unsigned char> rgba(k_side * k_side * 4);
  // The factor 37 is odd, so the starting value differs for any 256 consecutive indices, and a
  // frame landing in the wrong slot shows up in a comparison. For index 1 and i = 5 the byte is 37
  // + 5 * 2 = 47; larger sums wrap at 256.
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(index * 37 + i * (i % 4 + 1));
  std::vector<unsigned char> dxt(k_dxt5_bytes);
  mt_compress_dxt5_stb(rgba.data(), dxt.data(), k_side, k_side);
  return std::vector<uint8_t>(dxt.begin(), dxt.end());
}

std::vector<uint8_t> slice_packed(const std::vector<uint8_t>& raw) {
  // The stream is made as large as the bound allows and cut to the packed length afterwards. A
  // packing that fails leaves it empty, which chunk_bytes would write as an empty record.
  std::vector<uint8_t> stream(static_cast<std::size_t>(blockpack_compress_bound(static_cast<long>(raw.size()), 1)));
  const long n = mt_compress(raw.data(), static_cast<long>(raw.size()), stream.data(), static_cast<long>(stream.size()), 1);
  stream.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return stream;
}

// LZF literal runs (at most 32 bytes each), as an LZF block of the bytes.
std::vector<uint8_t> lzf_literal(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> packed;
  for (std::size_t at = 0; at < bytes.size(); at += 32) {
    const std::size_t run = std::min<std::size_t>(32, bytes.size() - at);
    // A literal run starts with its length less one. A 64-byte frame becomes two runs, each a byte
    // 31 followed by 32 data bytes, so 66 bytes in all, whatever the picture holds.
    packed.push_back(static_cast<uint8_t>(run - 1));
    packed.insert(packed.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + run));
  }
  return packed;
}

// A chunk file as a test wants it; an empty payload is an empty record.
struct t_chunk_layout {
  // The defaults describe a chunk that loads; a test changes only the field it is about.
  // frame_count is what the header promises and payloads is what gets written, and the two may
  // differ on purpose.
  const char* codec = "zvr6";
  int32_t build = k_chunk_build_main;
  int32_t version = k_chunk_version;
  int32_t first_record = k_chunk_first_record;
  int32_t frame_count = 50;
  int32_t usec_per_frame = 40000;
  std::vector<std::vector<uint8_t>> payloads;
};

// Lays out the header, zeros up to the first record, then the records. Each record is a 4-byte
// little-endian offset of the record after it, followed by the payload. With the first record at
// 332 and a payload of 66 bytes, the offset stored is 332 + 4 + 66 = 402. An empty payload leaves
// an offset just 4 bytes past its own start.
std::vector<uint8_t> chunk_bytes(const t_chunk_layout& layout) {
  t_cacheheader header = make_cache_header(layout.build, 0, layout.frame_count, layout.codec, k_side, k_side,
                                           layout.usec_per_frame, "clip.mov");
  header.version = layout.version;
  header.first_record = layout.first_record;
  std::vector<uint8_t> bytes = encode_cache_header(header);
  // Records where the header says; a refused first record 331 still gets the usual place.
  const int32_t first_record = layout.first_record >= 332 ? layout.first_record : k_chunk_first_record;
  bytes.resize(static_cast<std::size_t>(first_record), 0);
  for (const auto& payload : layout.payloads) {
    const auto next = static_cast<int32_t>(bytes.size() + 4 + payload.size());
    const auto v = static_cast<uint32_t>(next);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
  }
  return bytes;
}

// The frames of chunk `first` of a medium, DXT5 blocks in LZF blocks of a
// fixed size whatever the frame (an unknown codec tag).
t_chunk_layout lzf_chunk(int32_t first, int32_t frames, int32_t seed = 0) {
  t_chunk_layout layout;
  layout.codec = "qqqq";
  layout.frame_count = frames;
  // The seed shifts the pictures without changing the file's layout: with seed 7, slot 0 of chunk
  // 0 holds the picture of frame 7. Every record takes 4 + 66 = 70 bytes, so two such chunks with
  // equal frame counts are equally long.
  for (int32_t i = 0; i < frames; ++i) layout.payloads.push_back(lzf_literal(dxt5_frame(first + i + seed)));
  return layout;
}

// The frames of chunk `first` of a medium, DXT5 in slice streams.
t_chunk_layout dxt5_chunk(int32_t first, int32_t frames, int32_t seed = 0) {
  t_chunk_layout layout;
  layout.frame_count = frames;
  for (int32_t i = 0; i < frames; ++i) layout.payloads.push_back(slice_packed(dxt5_frame(first + i + seed)));
  return layout;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A failed ASSERT returns from this function only, which is also why it must return void. The
  // calling test is marked as failed but carries on.
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Calls the reader on the test's own thread, with one medium at a time and a folder of its own for
// each test.
class CacheReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A parameterized test's name contains a slash, such as "EmptyRecords/Mapped", so the two
    // modes get separate nested folders. That is why create_directories is needed rather than a
    // single-level create.
    dir_ = zvr_test::scratch_directory() + "reader/" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    set_mapped(false);
    // Both lock paths are global, and a path left by an earlier test could make the reader refuse
    // a chunk here.
    set_cache_writelock_path(k_no_writelocked_file);
    release_cache_readlock();
  }
  void TearDown() override {
    // The hook goes first, as it may hold references to locals of a test body that has ended. The
    // load requests are looked up by the medium's address, so they are cleared while the medium
    // still exists.
    cache_reader_before_read() = nullptr;
    if (medium_) forget_requests(medium_.get());
    medium_.reset();
    cfg_.reset();
    zvr_test::remove_config_files();
  }

  // Two steps of dereferencing: the unique_ptr gives the accessor, and the accessor gives the
  // config. It must not be called after TearDown has reset cfg_.
  zvr_config& cfg() { return **cfg_; }
  void set_mapped(bool on) { cfg().set_int("/performance/", "checkbox_optimize_ssd", on ? 1 : 0); }
  // Replaces the medium of an earlier call, so references from that call dangle afterwards. The
  // new object may sit at an address used before, and requests are kept by address, so whatever is
  // listed there is dropped first.
  cache_medium& medium(uint32_t frames = 120) {
    medium_ = std::make_unique<cache_medium>(frames, dir_);
    forget_requests(medium_.get());
    return *medium_;
  }
  static void forget_requests(zvr_cached_media* m) {
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::load_request_mutex());
    zvr_globalmediacache::load_protos_of(m).clear();
  }
  // The file name carries the first frame of the chunk: frames 50 to 99 are in "__50.zvc".
  std::string chunk_path(int32_t first) const { return dir_ + "__" + std::to_string(first) + ".zvc"; }
  void write_chunk(int32_t first, const t_chunk_layout& layout) { write_file(chunk_path(first), chunk_bytes(layout)); }

  // Finds the chunk by medium and first frame, or returns null when either is not in the index.
  // The lock ends with the call, so the pointer is good only until the chunk is unloaded or read
  // again.
  static zvr_memcachefile* loaded(const zvr_cached_media& m, int32_t first) {
    std::lock_guard<std::recursive_mutex> lock(chunk_index_mutex());
    auto medium = chunk_index().find(&m);
    if (medium == chunk_index().end()) return nullptr;
    auto chunk = medium->second.find(first);
    return chunk == medium->second.end() ? nullptr : chunk->second;
  }
  static std::vector<uint8_t> unpacked(zvr_cached_media& m, int32_t frame, bool* ok = nullptr) {
    std::vector<uint8_t> out(k_dxt5_bytes, 0);
    const bool done = m.get_frame(frame)->unpack(out.data(), out.size());
    if (ok) *ok = done;
    // A failed unpack gives an empty vector, not 64 zeros, so comparing it with an expected frame
    // fails.
    return done ? out : std::vector<uint8_t>();
  }
  static std::list<tloadproto> requests(zvr_cached_media* m) {
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::load_request_mutex());
    return zvr_globalmediacache::load_protos_of(m);
  }
  static int64_t total() { return zvr_cachedmediaframe::frame_bytes_total().load(); }

  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<cache_medium> medium_;
  std::string dir_;
};

class CacheReaderModes : public CacheReaderTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // The base SetUp turns mapping off, so the parameter has to be applied after it.
    CacheReaderTest::SetUp();
    set_mapped(GetParam());
  }
};

}  // namespace

TEST_P(CacheReaderModes, LoadsAChunkIntoTheSlots) {
  cache_medium& m = medium();
  t_chunk_layout layout = dxt5_chunk(50, 50);
  layout.usec_per_frame = 33367;
  write_chunk(50, layout);
  const auto file_size = static_cast<int64_t>(fs::file_size(chunk_path(50)));
  const int64_t before = total();

  // Frame 77 lies in the chunk that starts at 50, as 77 / 50 * 50 = 50 in whole numbers. Any frame
  // of a chunk brings in the whole chunk.
  ASSERT_TRUE(zvr_readcache(&m, 77));
  EXPECT_EQ(cache_readlock_path(), "noreadlockedfile");
  zvr_memcachefile* chunk = loaded(m, 50);
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(chunk->mapped != 0, GetParam());
  EXPECT_EQ(chunk->frame_indices.size(), 50u);
  // The total counts the whole file, header and record offsets included, while the load request
  // checked below counts the payloads alone.
  EXPECT_EQ(total() - before, file_size);
  EXPECT_TRUE(m.is_dxt5());
  EXPECT_TRUE(m.is_slice_packed());
  EXPECT_FALSE(m.is_lossless());
  // The header holds microseconds and the medium milliseconds, so loading the chunk replaces the
  // medium's frame time: 33367 becomes 33.367.
  EXPECT_FLOAT_EQ(m.frame_time, 33.367f);
  // The first frame, one in the middle and the last, so that a slot shifted by one at either end
  // is noticed.
  for (int32_t f : {50, 63, 99}) {
    zvr_cachedmediaframe* slot = m.get_frame(f);
    EXPECT_EQ(slot->format, frameformat_dxt5_sliced);
    EXPECT_EQ(slot->chunk, chunk);
    EXPECT_EQ(unpacked(m, f), dxt5_frame(f)) << "frame " << f;
  }
  EXPECT_TRUE(m.get_frame(49)->is_empty());

  const std::list<tloadproto> loads = requests(&m);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads.front().first_frame, 50);
  EXPECT_EQ(loads.front().last_frame, 99);
  int64_t payload = 0;
  for (const auto& p : layout.payloads) payload += static_cast<int64_t>(p.size());
  EXPECT_EQ(loads.front().bytes, payload);

  unload_cache_chunk(&m, 50);
  EXPECT_EQ(total(), before);
  EXPECT_TRUE(m.get_frame(63)->is_empty());
}

TEST_P(CacheReaderModes, FramesOutsideTheMediumWrapAround) {
  cache_medium& m = medium(120);
  write_chunk(0, dxt5_chunk(0, 50));
  write_chunk(100, dxt5_chunk(100, 20));
  ASSERT_TRUE(zvr_readcache(&m, -1));
  ASSERT_NE(loaded(m, 100), nullptr) << "frame -1 is frame 119";
  EXPECT_EQ(loaded(m, 100)->frame_indices.size(), 20u);
  EXPECT_EQ(unpacked(m, 119), dxt5_frame(119));
  EXPECT_EQ(loaded(m, 0), nullptr);
  ASSERT_TRUE(zvr_readcache(&m, 120));
  EXPECT_NE(loaded(m, 0), nullptr) << "frame 120 is frame 0";
}

TEST_P(CacheReaderModes, HeaderRulesDecide) {
  struct t_case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. Each one alters a
    // single header field of a layout that would otherwise load.
    void (*change)(t_chunk_layout&);
    bool loads;
  };
  const t_case cases[] = {
      {"build 1543", [](t_chunk_layout& s) { s.build = 1543; }, false},
      {"build 1544", [](t_chunk_layout& s) { s.build = 1544; }, true},
      {"encoder build", [](t_chunk_layout& s) { s.build = k_chunk_build_encoder; }, true},
      {"version 6", [](t_chunk_layout& s) { s.version = 6; }, false},
      {"first record 331", [](t_chunk_layout& s) { s.first_record = 331; }, false},
      {"first record 332", [](t_chunk_layout& s) { s.first_record = 332; }, true},
  };
  for (const t_case& c : cases) {
    // A new medium for each case, so frames loaded by the case before cannot pass for this one's.
    cache_medium& m = medium(50);
    t_chunk_layout layout = dxt5_chunk(0, 50);
    c.change(layout);
    write_chunk(0, layout);
    EXPECT_EQ(zvr_readcache(&m, 0), c.loads) << c.what;
    EXPECT_TRUE(fs::exists(chunk_path(0))) << c.what << ": a refused chunk stays on disk";
    if (c.loads) EXPECT_EQ(unpacked(m, 42), dxt5_frame(42)) << c.what;
    else EXPECT_TRUE(m.get_frame(0)->is_empty()) << c.what;
  }
  // A file too short for a header.
  cache_medium& m = medium(50);
  // 200 bytes is less than the 332 at which the earliest accepted record may start. Unlike a file
  // of 0 bytes, it is not empty.
  write_file(chunk_path(0), std::vector<uint8_t>(200, 0));
  EXPECT_FALSE(zvr_readcache(&m, 0));
}

TEST_P(CacheReaderModes, UnknownCodecIsReadAsDxt5InLzf) {
  cache_medium& m = medium(10);
  t_chunk_layout layout;
  layout.codec = "qqqq";
  layout.frame_count = 10;
  for (int32_t i = 0; i < 10; ++i) layout.payloads.push_back(lzf_literal(dxt5_frame(i)));
  write_chunk(0, layout);
  ASSERT_TRUE(zvr_readcache(&m, 3));
  EXPECT_TRUE(m.is_dxt5());
  EXPECT_FALSE(m.is_slice_packed());
  EXPECT_FALSE(m.is_lossless());
  EXPECT_EQ(m.get_frame(3)->format, frameformat_dxt5);
  EXPECT_EQ(unpacked(m, 3), dxt5_frame(3));
}

TEST_P(CacheReaderModes, EmptyRecords) {
  {  // the last expected record empty: the others load
    cache_medium& m = medium(120);
    t_chunk_layout layout = dxt5_chunk(0, 50);
    layout.payloads[49].clear();
    write_chunk(0, layout);
    ASSERT_TRUE(zvr_readcache(&m, 0));
    EXPECT_EQ(loaded(m, 0)->frame_indices.size(), 49u);
    EXPECT_EQ(unpacked(m, 48), dxt5_frame(48));
    EXPECT_TRUE(m.get_frame(49)->is_empty());
  }
  {  // the 10th of 50 empty: nothing loads, the file stays
    cache_medium& m = medium(120);
    t_chunk_layout layout = dxt5_chunk(0, 50);
    // The gap is in the middle, with good records on both sides. Even the nine frames before it
    // must not reach their slots, and no load request may remain.
    layout.payloads[9].clear();
    write_chunk(0, layout);
    EXPECT_FALSE(zvr_readcache(&m, 0));
    EXPECT_EQ(loaded(m, 0), nullptr);
    EXPECT_TRUE(m.get_frame(0)->is_empty());
    EXPECT_TRUE(requests(&m).empty());
    EXPECT_TRUE(fs::exists(chunk_path(0)));
  }
}

TEST_P(CacheReaderModes, ZeroByteFileIsRemovedAndTheNextReadWorks) {
  cache_medium& m = medium(120);
  const wxLogLevel level = wxLog::GetLogLevel();
  // The most verbose level, so that the level filter drops nothing the test looks for. The level
  // is global to the process and is put back below.
  wxLog::SetLogLevel(wxLOG_Max);
  zvr_test::log_capture log;
  write_file(chunk_path(0), {});
  EXPECT_FALSE(zvr_readcache(&m, 10));
  EXPECT_FALSE(fs::exists(chunk_path(0)));
  EXPECT_TRUE(log.contains("!removed file cache of 0 bytes"));
  wxLog::SetLogLevel(level);
  EXPECT_EQ(cache_readlock_path(), "noreadlockedfile");
  write_chunk(50, dxt5_chunk(50, 50));
  EXPECT_TRUE(zvr_readcache(&m, 50));
}

TEST_P(CacheReaderModes, LockedChunksAreRefused) {
  cache_medium& m = medium(120);
  write_chunk(0, dxt5_chunk(0, 50));
  const wxString path = wxString::FromUTF8(chunk_path(0));
  set_cache_writelock_path(path);
  EXPECT_FALSE(zvr_readcache(&m, 0)) << "being written";
  set_cache_writelock_path(k_no_writelocked_file);
  set_cache_readlock_path(path);
  EXPECT_FALSE(zvr_readcache(&m, 0)) << "being read";
  EXPECT_EQ(cache_readlock_path(), path) << "another reader's lock is not ours to release";
  release_cache_readlock();
  EXPECT_TRUE(zvr_readcache(&m, 0));
  EXPECT_FALSE(zvr_readcache(&m, 50)) << "missing";
  unload_cache_chunk(&m, 0);
  // 1000 seconds ahead of now, so the chunk just written counts as older than its source however
  // coarse the file times are. Setting it back to 0 makes the same file acceptable again.
  m.chunk_time = static_cast<int64_t>(wxDateTime::Now().GetTicks()) + 1000;
  EXPECT_FALSE(zvr_readcache(&m, 0)) << "older than its source";
  EXPECT_TRUE(fs::exists(chunk_path(0)));
  m.chunk_time = 0;
  EXPECT_TRUE(zvr_readcache(&m, 0));
}

TEST_P(CacheReaderModes, OversizedRawLengthIsNeverUnpacked) {
  cache_medium& m = medium(50);
  t_chunk_layout layout = dxt5_chunk(0, 50);
  // The first slice descriptor's unpacked length (bytes 4..7) far beyond the frame.
  for (int i = 4; i < 8; ++i) layout.payloads[5][static_cast<std::size_t>(i)] = i == 7 ? 0x7F : 0xFF;
  write_chunk(0, layout);
  zvr_test::log_capture log;
  ASSERT_TRUE(zvr_readcache(&m, 0));
  // Filled with a pattern rather than zeros, so that even a partial write to the buffer can be
  // seen.
  std::vector<uint8_t> out(k_dxt5_bytes, 0x5A);
  EXPECT_FALSE(m.get_frame(5)->unpack(out.data(), out.size()));
  EXPECT_EQ(out, std::vector<uint8_t>(k_dxt5_bytes, 0x5A)) << "nothing written";
  EXPECT_TRUE(m.get_frame(5)->is_empty()) << "a damaged frame leaves its slot";
  EXPECT_TRUE(log.contains("ME014"));
  EXPECT_EQ(unpacked(m, 6), dxt5_frame(6));
}

TEST_P(CacheReaderModes, ReadAgainReplacesTheEarlierRecord) {
  cache_medium& m = medium(120);
  write_chunk(0, dxt5_chunk(0, 50));
  const auto file_size = static_cast<int64_t>(fs::file_size(chunk_path(0)));
  const int64_t before = total();
  ASSERT_TRUE(zvr_readcache(&m, 0));
  // Kept only to compare addresses; the second read replaces this record, so it must not be
  // dereferenced after that.
  zvr_memcachefile* first = loaded(m, 0);
  // The second read finds fewer frames: the slot it no longer covers goes empty.
  t_chunk_layout shorter = dxt5_chunk(0, 50, 1);
  shorter.payloads[49].clear();
  write_chunk(0, shorter);
  ASSERT_TRUE(zvr_readcache(&m, 0));
  zvr_memcachefile* second = loaded(m, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(total() - before, static_cast<int64_t>(fs::file_size(chunk_path(0)))) << "the earlier bytes left the total";
  EXPECT_LT(total() - before, 2 * file_size);
  for (int32_t f : {0, 25, 48}) {
    EXPECT_EQ(m.get_frame(f)->chunk, second);
    EXPECT_EQ(unpacked(m, f), dxt5_frame(f + 1)) << "frame " << f << " shows the new record";
  }
  EXPECT_TRUE(m.get_frame(49)->is_empty());
  const std::list<tloadproto> loads = requests(&m);
  ASSERT_EQ(loads.size(), 1u) << "one request per loaded chunk";
  EXPECT_EQ(loads.front().last_frame, 48);
  unload_cache_chunk(&m, 0);
  EXPECT_EQ(total(), before);
}

TEST_P(CacheReaderModes, PayloadPastTheEndIsNotHandedOut) {
  cache_medium& m = medium(50);
  t_chunk_layout layout = dxt5_chunk(0, 50);
  std::vector<uint8_t> bytes = chunk_bytes(layout);
  // The record offsets stay whole and the last one points 5 bytes past the end of the file. The
  // mapped walk drops that one frame and keeps the other 49; the plain read refuses the whole
  // chunk.
  bytes.resize(bytes.size() - 5);  // the last frame's payload cut short
  write_file(chunk_path(0), bytes);
  if (GetParam()) {
    ASSERT_TRUE(zvr_readcache(&m, 0));
    EXPECT_EQ(loaded(m, 0)->frame_indices.size(), 49u);
    EXPECT_TRUE(m.get_frame(49)->is_empty());
    EXPECT_EQ(unpacked(m, 48), dxt5_frame(48));
  } else {
    EXPECT_FALSE(zvr_readcache(&m, 0));
    EXPECT_TRUE(m.get_frame(49)->is_empty());
  }
  EXPECT_TRUE(fs::exists(chunk_path(0)));
}

INSTANTIATE_TEST_SUITE_P(Modes, CacheReaderModes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Mapped" : "Read"; });

TEST_F(CacheReaderTest, TruncatedChunkIsRemovedWhenMappedAndKeptWhenRead) {
  t_chunk_layout layout = dxt5_chunk(0, 50);
  // The header still promises 50 frames, as frame_count was set before the payloads were cut.
  layout.payloads.resize(10);  // cut short after 10 of 50 records
  const wxLogLevel level = wxLog::GetLogLevel();
  wxLog::SetLogLevel(wxLOG_Max);
  {
    zvr_test::log_capture log;
    set_mapped(true);
    cache_medium& m = medium(120);
    write_chunk(0, layout);
    EXPECT_FALSE(zvr_readcache(&m, 0));
    EXPECT_FALSE(fs::exists(chunk_path(0)));
    EXPECT_TRUE(log.contains("!removed file cache (missin frames: 39) " + chunk_path(0)));
    EXPECT_TRUE(m.get_frame(0)->is_empty());
  }
  {
    zvr_test::log_capture log;
    set_mapped(false);
    cache_medium& m = medium(120);
    write_chunk(0, layout);
    EXPECT_FALSE(zvr_readcache(&m, 0));
    EXPECT_TRUE(fs::exists(chunk_path(0)));
    EXPECT_FALSE(log.contains("removed"));
    EXPECT_TRUE(m.get_frame(0)->is_empty());
  }
  wxLog::SetLogLevel(level);
}

// The writer truncates a chunk while it is read: the pooled block's tail would
// still hold the bytes of the chunk that used it before.
TEST_F(CacheReaderTest, ShortReadIsAnErrorNotStaleFrames) {
  cache_medium& m = medium(120);
  // LZF literals give both chunks the same size, 50 records of 70 bytes, so the second read can be
  // handed the very block the first one returned to the pool. Slice streams could differ in length
  // and miss that.
  write_chunk(0, lzf_chunk(0, 50));
  ASSERT_TRUE(zvr_readcache(&m, 0));
  unload_cache_chunk(&m, 0);  // its block goes back to the pool, bytes and all
  // The first load left a request behind; without this the check for an empty list at the end
  // would fail even when the second read behaves.
  forget_requests(&m);

  write_chunk(0, lzf_chunk(0, 50, 7));  // same layout, other frames
  const std::string path = chunk_path(0);
  const auto size = fs::file_size(path);
  // Runs inside zvr_readcache, once the size is known and before the bytes are read. It captures
  // locals by reference, so it is taken out again straight after the call.
  cache_reader_before_read() = [&](const wxString&) { fs::resize_file(path, size / 2); };
  zvr_test::log_capture log;
  EXPECT_FALSE(zvr_readcache(&m, 0));
  cache_reader_before_read() = nullptr;
  EXPECT_TRUE(log.contains("P004: Cannot load cache file - file read error"));
  EXPECT_EQ(loaded(m, 0), nullptr);
  // Frame 40 starts 2800 bytes into 3500 bytes of records, past the half that is left, so only
  // stale pool bytes could have filled its slot.
  EXPECT_TRUE(m.get_frame(40)->is_empty());
  EXPECT_TRUE(requests(&m).empty());
  EXPECT_TRUE(fs::exists(path)) << "kept, to be read again";
}

TEST_F(CacheReaderTest, MappedFileIsCheckedAgainstItsSize) {
  set_mapped(true);
  const wxLogLevel level = wxLog::GetLogLevel();
  wxLog::SetLogLevel(wxLOG_Max);
  {  // cut between reading its size and mapping it: walked as what is left
    zvr_test::log_capture log;
    cache_medium& m = medium(120);
    write_chunk(0, dxt5_chunk(0, 50));
    const std::string path = chunk_path(0);
    // The length of the header and exactly ten records, so the cut falls between two records and
    // not inside one.
    const uint64_t record_end = chunk_bytes(dxt5_chunk(0, 10)).size();
    cache_reader_before_read() = [&](const wxString&) { fs::resize_file(path, record_end); };
    EXPECT_FALSE(zvr_readcache(&m, 0));
    cache_reader_before_read() = nullptr;
    EXPECT_TRUE(log.contains("!removed file cache (missin frames: 39)"));
    EXPECT_FALSE(fs::exists(path));
  }
  wxLog::SetLogLevel(level);
  {  // cut after loading: the frames past the end are refused, not faulted on
    cache_medium& m = medium(120);
    write_chunk(0, dxt5_chunk(0, 50));
    ASSERT_TRUE(zvr_readcache(&m, 0));
    fs::resize_file(chunk_path(0), 1000);
    // Starts as true, so the false expected below must have come from unpack.
    bool ok = true;
    unpacked(m, 45, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(unpacked(m, 0), dxt5_frame(0)) << "frames inside what is left still show";
  }
}

// ---- the queueing loader ----

namespace {

// Runs the real loader thread against media placed in the cache's map. From the creation of cache_
// until its reset that thread works alongside the test, so shared maps are touched only under
// their locks.
class CacheLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win_ = std::make_unique<zvr_test::gl_test_window>(16, 16);
    ASSERT_TRUE(win_->ok());
    cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
    cfg().set_bool("/media/live/", "open", false);
    cfg().set_int("/performance/", "checkbox_optimize_ssd", 0);
    set_cache_writelock_path(k_no_writelocked_file);
    release_cache_readlock();
    dir_ = zvr_test::scratch_directory() + "loader/" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Must come before a test creates its cache, since the loader is started along with the cache.
    install_cache_loader();
  }
  void TearDown() override {
    // SetUp can end early, before the window or the config exists, and TearDown still runs; hence
    // the null check here. The context is made current before the media are deleted.
    if (win_) win_->make_current();
    cache_.reset();  // stops the loader, then deletes the media
    wxLog::FlushActive();
    // Only after the loader has stopped, as its thread calls the collector. The hooks then go back
    // to their defaults for the tests that follow.
    set_clip_chunk_collector(nullptr);
    media_cache_hooks() = t_media_cache_hooks();
    cfg_.reset();
    win_.reset();
    zvr_test::remove_config_files();
  }
  zvr_config& cfg() { return **cfg_; }

  // A medium in the cache's map, as the factory would leave it; the cache deletes it.
  cache_medium* add_medium(const std::string& name, uint32_t frames) {
    auto* m = new cache_medium(frames, dir_);
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::media_map_mutex());
    // From here on the cache owns the medium, and the returned pointer dangles once cache_ is
    // reset.
    zvr_globalmediacache::media_entry(wxString::FromUTF8(name)) = m;
    return m;
  }
  // Whole or not at all: the loader may look at any moment, and it removes a
  // chunk it finds empty.
  void put_chunk(int32_t first, const t_chunk_layout& layout) {
    const std::string path = dir_ + "__" + std::to_string(first) + ".zvc";
    write_file(path + ".part", chunk_bytes(layout));
    // A rename within one folder swaps the name in a single step, so the loader sees either no
    // chunk or the finished one, and it never looks for the ".part" name.
    fs::rename(path + ".part", path);
  }
  // Polls every 5 ms and gives up after the timeout, but tests the condition at least once. The
  // condition runs on the test's thread, so it has to take whatever lock its data needs.
  static bool wait_for(const std::function<bool()>& done, int timeout_ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  static bool is_loaded(const zvr_cached_media* m, int32_t first) {
    std::lock_guard<std::recursive_mutex> lock(chunk_index_mutex());
    auto entry = chunk_index().find(m);
    return entry != chunk_index().end() && entry->second.count(first) != 0;
  }

  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<zvr_test::gl_test_window> win_;
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_;
  std::unique_ptr<zvr_globalmediacache> cache_;
  std::string dir_;
};

}  // namespace

TEST_F(CacheLoaderTest, LoadsWhatTheClipsAskFor) {
  std::atomic<int> asked{0};
  std::atomic<int> wrong_lookahead{0};
  // Called on the loader's thread, hence the atomic counters. Frames 0 and 110 stand for the
  // chunks at 0 and 100; the chunk at 50 lies on disk unasked for.
  set_clip_chunk_collector([&](zvr_clip*, std::vector<int32_t>& frames, int32_t lookahead) {
    if (lookahead != -1) ++wrong_lookahead;
    ++asked;
    frames.push_back(0);
    frames.push_back(110);
    return true;
  });
  cache_ = std::make_unique<zvr_globalmediacache>();
  ASSERT_NE(cache_loader(), nullptr);
  cache_medium* m = add_medium("/show/clip.mov", 120);
  for (int32_t first : {0, 50, 100}) put_chunk(first, dxt5_chunk(first, first == 100 ? 20 : 50));
  zvr_clip clip;
  // Registered last, when all the chunks are in place, as the loader asks on behalf of registered
  // clips.
  m->register_clip(true, zvr_wptr<zvr_clip>(&clip));

  ASSERT_TRUE(wait_for([&] { return is_loaded(m, 0) && is_loaded(m, 100); }));
  // A later pass finds both loaded and reads nothing again.
  const int passes = asked.load();
  // The counter goes up at the start of a collector call, and the call counted last may still be
  // at work. Two more calls show that one whole round, begun after both chunks were loaded, has
  // been followed through.
  ASSERT_TRUE(wait_for([&] { return asked.load() >= passes + 2; }));
  EXPECT_FALSE(is_loaded(m, 50)) << "nobody asked for it";
  EXPECT_EQ(wrong_lookahead.load(), 0);
  {
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::load_request_mutex());
    EXPECT_EQ(zvr_globalmediacache::load_protos_of(m).size(), 2u) << "each chunk read once";
  }
  std::vector<uint8_t> out(k_dxt5_bytes);
  ASSERT_TRUE(m->get_frame(110)->unpack(out.data(), out.size()));
  EXPECT_EQ(out, dxt5_frame(110));
  // The loader keeps running until TearDown, when the clip and the counters on this stack are
  // gone, so the clip leaves the medium's set while they still exist.
  m->register_clip(false, zvr_wptr<zvr_clip>(&clip));
}

TEST_F(CacheLoaderTest, AGoneClipIsForgottenAlone) {
  set_clip_chunk_collector([](zvr_clip*, std::vector<int32_t>& frames, int32_t) {
    frames.push_back(60);
    return true;
  });
  zvr_test::log_capture log;
  cache_ = std::make_unique<zvr_globalmediacache>();
  cache_medium* m = add_medium("/show/other.mov", 120);
  auto gone = std::make_unique<zvr_clip>();
  zvr_clip staying;
  m->register_clip(true, zvr_wptr<zvr_clip>(gone.get()));
  m->register_clip(true, zvr_wptr<zvr_clip>(&staying));
  gone.reset();  // its weak pointer in the set empties
  ASSERT_TRUE(wait_for([&] { return m->registered_clip_count() == 1; }));
  {
    std::lock_guard<std::recursive_mutex> lock(m->clip_set_mutex);
    ASSERT_EQ(m->registered_clips.size(), 1u);
    EXPECT_EQ(m->registered_clips.begin()->second.get(), &staying);
  }
  // The staying clip still gets its chunk loaded.
  put_chunk(50, dxt5_chunk(50, 50));
  EXPECT_TRUE(wait_for([&] { return is_loaded(m, 50); }));
  cache_.reset();
  // wxLog holds back messages from other threads until the main thread flushes them. Stopping the
  // loader first makes sure that its last messages are included.
  wxLog::FlushActive();
  EXPECT_TRUE(log.contains("zvr_queueingcacheloader::Entry(): clip null ref"));
  m = nullptr;
}

TEST_F(CacheLoaderTest, StopsWithTheCache) {
  cache_ = std::make_unique<zvr_globalmediacache>();
  ASSERT_NE(cache_loader(), nullptr);
  EXPECT_TRUE(cache_loader()->IsRunning());
  cache_.reset();
  EXPECT_EQ(cache_loader(), nullptr);
}
