/*
 * Checks the cache chunk code at byte level: header layout, header acceptance, codec tags, the
 * walk over records, chunk names and the read and write locks. Tests build a chunk in memory as a
 * 332-byte header, one spare byte and a chain of records, then let the walk read it through a
 * callback instead of a file. Header and file size go to the walk separately from the bytes, so a
 * test can make them disagree. Expected offsets are written as plain numbers, so a change of
 * layout fails here even if encoder and decoder change together. The lock test works on
 * process-wide paths and has to leave them cleared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "media/chunk_file.h"
#include "media/frame_format.h"

namespace {

// Read straight from the bytes at the layout's offsets, not through the unit.
struct plain_header {
  // Keeps a reference and no copy, so the vector has to outlive this object; passing a temporary
  // would leave it dangling.
  explicit plain_header(const std::vector<uint8_t>& b) : bytes(b) {}
  int32_t at(std::size_t offset) const {
    // Lowest byte first. Each byte is widened to unsigned before its shift, because a byte of 0x80
    // or more moved up 24 places would not fit a signed int. FE FF FF FF gives -2.
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
                                static_cast<uint32_t>(bytes[offset + 2]) << 16 |
                                static_cast<uint32_t>(bytes[offset + 3]) << 24);
  }
  std::string text(std::size_t offset, std::size_t size) const {
    return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, size);
  }
  // Half-open range: `to` itself is not read, so zero(10, 32) covers bytes 10 to 31 and stops
  // before the field at 32.
  bool zero(std::size_t from, std::size_t to) const {
    for (std::size_t i = from; i < to; ++i)
      if (bytes[i] != 0) return false;
    return true;
  }
  const std::vector<uint8_t>& bytes;
};

// The header that the tests start from: build 3222, version 5 and first record 333. Tests of a
// single rule change one field of it, so a refusal can be put down to that field.
t_cacheheader good_header(int32_t frame_count = 50) {
  return make_cache_header(k_chunk_build_main, 1234567, frame_count, "zvr6", 8, 8, 40000, "clip.mov");
}

// A chunk's bytes in memory: header, the spare byte, then records whose
// payload lengths are given (0: an empty record).
struct t_memory_chunk {
  std::vector<uint8_t> bytes;
  // The walk's read callback, with the chunk passed as the untyped context. It returns false
  // unless all four bytes lie inside the chunk, and it copies with memcpy because records start at
  // odd offsets such as 333.
  static bool read(void* context, int64_t offset, int32_t& next) {
    const auto& b = static_cast<t_memory_chunk*>(context)->bytes;
    if (offset < 0 || offset + 4 > static_cast<int64_t>(b.size())) return false;
    std::memcpy(&next, b.data() + offset, 4);
    return true;
  }
  void add_record(int32_t length) {
    const auto p = static_cast<int32_t>(bytes.size());
    // A record opens with the absolute offset of the next one, not with its own length. With 10
    // payload bytes at 333 it holds 333 + 4 + 10 = 347; an empty record points just past its own
    // four bytes.
    const int32_t next = p + 4 + length;
    // May move the buffer, which is why the record's place is kept as an offset and data() is
    // asked for again afterwards.
    bytes.resize(bytes.size() + 4 + static_cast<std::size_t>(length), 0xAB);
    std::memcpy(bytes.data() + p, &next, 4);
  }
};

// The spare byte puts the first record at 333, where good_header() says it is. The stored header
// claims 50 frames whatever number of lengths is given; the walk goes by the header handed to it.
t_memory_chunk chunk_of(const std::vector<int32_t>& lengths) {
  t_memory_chunk chunk;
  chunk.bytes = encode_cache_header(good_header());
  chunk.bytes.push_back(0);
  for (const int32_t length : lengths) chunk.add_record(length);
  return chunk;
}

// Takes the size from the bytes as they are now, so shortening chunk.bytes beforehand acts like a
// truncated file.
t_chunk_walk walk(t_memory_chunk& chunk, const t_cacheheader& header, int32_t first, int32_t frames, bool mapped) {
  return walk_cache_records(header, first, frames, static_cast<int64_t>(chunk.bytes.size()), mapped,
                            &t_memory_chunk::read, &chunk);
}

}  // namespace

TEST(ChunkFileTest, HeaderBytesFollowTheLayout) {
  const std::vector<uint8_t> bytes = encode_cache_header(good_header(20));
  ASSERT_EQ(bytes.size(), 332u);
  const plain_header h(bytes);
  // The count of 10 takes in the NUL after the nine letters; without it the string would end at
  // the NUL and the comparison would miss that byte.
  EXPECT_EQ(h.text(0, 10), std::string("zorvander\0", 10));
  EXPECT_TRUE(h.zero(10, 32));
  EXPECT_EQ(h.at(32), 5);
  EXPECT_EQ(h.at(36), 3222);
  EXPECT_EQ(h.at(40), 1234567);
  EXPECT_EQ(h.at(44), 20);
  EXPECT_EQ(h.at(48), 333);
  EXPECT_EQ(h.text(52, 4), "zvr6");
  EXPECT_EQ(h.at(56), 8);
  EXPECT_EQ(h.at(60), 8);
  EXPECT_EQ(h.at(64), 40000);
  EXPECT_EQ(h.text(68, 9), std::string("clip.mov\0", 9));
  // The name field runs from 68 to 323, 256 bytes. Nine are used by the name and its NUL, and the
  // rest must be zero rather than left-over memory.
  EXPECT_TRUE(h.zero(77, 324));
  EXPECT_EQ(h.text(324, 4), std::string("osx\0", 4));
  EXPECT_TRUE(h.zero(328, 332));

  // Negative values are two's complement, little-endian.
  t_cacheheader odd = good_header();
  odd.width = -2;
  const std::vector<uint8_t> odd_bytes = encode_cache_header(odd);
  EXPECT_EQ(odd_bytes[56], 0xFE);
  EXPECT_EQ(odd_bytes[59], 0xFF);

  t_cacheheader back;
  ASSERT_TRUE(decode_cache_header(bytes.data(), bytes.size(), back));
  // Encoding the decoded header again compares every stored field at once, including any that the
  // checks above do not name.
  EXPECT_EQ(encode_cache_header(back), bytes);
  EXPECT_FALSE(decode_cache_header(bytes.data(), 331, back)) << "a header needs all 332 bytes";
}

TEST(ChunkFileTest, SourceNameIsCutByWriter) {
  const std::string long_name(300, 'n');
  const t_cacheheader main_header =
      make_cache_header(k_chunk_build_main, 0, 50, "zvr5", 4, 4, 40000, long_name);
  // Built with an explicit length of 256, since the encoder's variant below fills the field and
  // has no NUL to stop at. The main writer keeps 255 of the 300 letters and ends with a NUL.
  EXPECT_EQ(std::string(main_header.source_name, 256), std::string(255, 'n') + '\0');
  const t_cacheheader encoder_header =
      make_cache_header(k_chunk_build_encoder, 0, 50, "zvr5", 4, 4, 40000, long_name);
  EXPECT_EQ(std::string(encoder_header.source_name, 256), std::string(256, 'n')) << "no room for a NUL";
  EXPECT_EQ(encoder_header.build, 3202);
}

TEST(ChunkFileTest, AcceptanceRules) {
  struct t_case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(t_cacheheader&);
    bool accepted;
  };
  const t_case cases[] = {
      {"as written", [](t_cacheheader&) {}, true},
      {"build 1543", [](t_cacheheader& h) { h.build = 1543; }, false},
      {"build 1544", [](t_cacheheader& h) { h.build = 1544; }, true},
      {"version 6", [](t_cacheheader& h) { h.version = 6; }, false},
      {"version 4", [](t_cacheheader& h) { h.version = 4; }, true},
      {"first record 331", [](t_cacheheader& h) { h.first_record = 331; }, false},
      {"first record 332", [](t_cacheheader& h) { h.first_record = 332; }, true},
      {"first record 333", [](t_cacheheader& h) { h.first_record = 333; }, true},
      {"magic without NUL", [](t_cacheheader& h) { h.magic[9] = 'x'; }, false},
      {"other magic", [](t_cacheheader& h) { h.magic[0] = 'Z'; }, false},
      {"unknown codec", [](t_cacheheader& h) { std::memcpy(h.codec, "abcd", 4); }, true},
  };
  for (const t_case& c : cases) {
    t_cacheheader header = good_header();
    c.change(header);
    // Through the bytes, as a reader meets it.
    const std::vector<uint8_t> bytes = encode_cache_header(header);
    t_cacheheader read;
    // Decoding must succeed for the refused headers too: it turns bytes into fields, and the
    // judgement on their values is left to cache_header_acceptable.
    ASSERT_TRUE(decode_cache_header(bytes.data(), bytes.size(), read));
    EXPECT_EQ(cache_header_acceptable(read), c.accepted) << c.what;
  }
}

// Tags are compared with their case, and one that is not known, such as "abcd", "zvr3" or "ZVR5",
// falls back to unsliced DXT5 instead of failing. This goes with the acceptance rules, which let
// an unknown codec through.
TEST(ChunkFileTest, CodecTagsDecideTheFrameFormat) {
  struct t_case {
    const char* tag;
    bool dxt5, lossless, sliced;
    t_frameformat format;
  };
  const t_case cases[] = {
      {"zvr1", false, false, false, frameformat_dxt1},    {"zvr2", false, false, false, frameformat_dxt1},
      {"zvr4", true, true, false, frameformat_raw_lzf},   {"zvr5", true, true, true, frameformat_raw_sliced},
      {"zvr6", true, false, true, frameformat_dxt5_sliced}, {"abcd", true, false, false, frameformat_dxt5},
      {"zvr3", true, false, false, frameformat_dxt5},     {"ZVR5", true, false, false, frameformat_dxt5},
  };
  for (const t_case& c : cases) {
    const t_codec_flags flags = codec_flags(c.tag);
    EXPECT_EQ(flags.dxt5, c.dxt5) << c.tag;
    EXPECT_EQ(flags.lossless, c.lossless) << c.tag;
    EXPECT_EQ(flags.slice_packed, c.sliced) << c.tag;
    EXPECT_EQ(flags.frame_format, c.format) << c.tag;
  }
  // Asked directly, because no tag in the table gives this combination: without DXT5 or lossless,
  // the sliced flag does not change the format.
  EXPECT_EQ(cache_frame_format(true, false, false), frameformat_dxt1) << "sliced, neither lossless nor DXT5";
}

TEST(ChunkFileTest, RecordWalkOutcomes) {
  std::vector<int32_t> full(50, 10);

  {  // every record found
    t_memory_chunk c = chunk_of(full);
    // The medium has 120 frames but the header says 50, so the walk ends with the chunk.
    const t_chunk_walk w = walk(c, good_header(), 0, 120, false);
    EXPECT_EQ(w.outcome, t_chunk_walk::ok);
    ASSERT_EQ(w.frames.size(), 50u);
    // Offsets point at payloads, past the four-byte word: 333 + 4 = 337. The next is 4 + 10 bytes
    // further on.
    EXPECT_EQ(w.offsets[0], 337);
    EXPECT_EQ(w.offsets[1], 337 + 14);
    EXPECT_EQ(w.frames[49], 49);
    // Counts payload only: 50 records of 10 bytes, without their 200 bytes of offset words.
    EXPECT_EQ(w.bytes, 500);
  }
  {  // an empty 10th record of 50: nothing
    std::vector<int32_t> lengths = full;
    lengths[9] = 0;
    t_memory_chunk c = chunk_of(lengths);
    // Refused even for a mapped reader, which is otherwise the more lenient one. An empty record
    // is tolerated only in last place, as the next block shows.
    const t_chunk_walk w = walk(c, good_header(), 0, 120, true);
    EXPECT_EQ(w.outcome, t_chunk_walk::refused);
    EXPECT_TRUE(w.frames.empty());
  }
  {  // an empty last record: one frame fewer
    std::vector<int32_t> lengths = full;
    lengths[49] = 0;
    t_memory_chunk c = chunk_of(lengths);
    const t_chunk_walk w = walk(c, good_header(), 0, 120, false);
    EXPECT_EQ(w.outcome, t_chunk_walk::ok);
    EXPECT_EQ(w.frames.size(), 49u);
  }
  {  // the medium ends inside the chunk: chunk 100 of 120 frames
    t_memory_chunk c = chunk_of(std::vector<int32_t>(20, 3));
    // Frames 100 to 119 are all that is left of the medium, so 20 records make a full chunk. The
    // walk reports frame numbers of the medium, not positions in the chunk.
    const t_chunk_walk w = walk(c, good_header(20), 100, 120, false);
    EXPECT_EQ(w.outcome, t_chunk_walk::ok);
    ASSERT_EQ(w.frames.size(), 20u);
    EXPECT_EQ(w.frames.front(), 100);
    EXPECT_EQ(w.frames.back(), 119);
  }
  {  // cut short after 10 of 50 records
    t_memory_chunk c = chunk_of(std::vector<int32_t>(10, 10));
    const t_chunk_walk mapped = walk(c, good_header(), 0, 120, true);
    EXPECT_EQ(mapped.outcome, t_chunk_walk::incomplete);
    // The last record is allowed to be absent and is not counted: 50 expected, less 10 found, less
    // 1 gives 39. By the same sum, 49 records found leave nothing missing and the result is ok.
    EXPECT_EQ(mapped.missing, 39);
    EXPECT_TRUE(mapped.frames.empty());
    EXPECT_EQ(walk(c, good_header(), 0, 120, false).outcome, t_chunk_walk::refused);
  }
  {  // only the last record missing: mapped readers use the rest
    t_memory_chunk c = chunk_of(std::vector<int32_t>(49, 10));
    const t_chunk_walk mapped = walk(c, good_header(), 0, 120, true);
    EXPECT_EQ(mapped.outcome, t_chunk_walk::ok);
    EXPECT_EQ(mapped.frames.size(), 49u);
  }
  {  // the last payload runs past the file's end: never handed out
    t_memory_chunk c = chunk_of(full);
    // Takes 3 of the last payload's 10 bytes. Its offset word can still be read but points 3 bytes
    // past the end, so the walk has to compare that word with the file size.
    c.bytes.resize(c.bytes.size() - 3);
    const t_chunk_walk mapped = walk(c, good_header(), 0, 120, true);
    EXPECT_EQ(mapped.outcome, t_chunk_walk::ok);
    EXPECT_EQ(mapped.frames.size(), 49u);
    EXPECT_EQ(walk(c, good_header(), 0, 120, false).outcome, t_chunk_walk::refused);
    // The same in the middle: the chunk is incomplete.
    t_memory_chunk middle = chunk_of(std::vector<int32_t>(20, 10));
    middle.bytes.resize(middle.bytes.size() - 3);
    const t_chunk_walk cut = walk(middle, good_header(), 0, 120, true);
    EXPECT_EQ(cut.outcome, t_chunk_walk::incomplete);
    // The twentieth record is cut and does not count, leaving 19 whole ones: 50 - 19 - 1 = 30.
    EXPECT_EQ(cut.missing, 30);
  }
  {  // a record pointing back before itself
    t_memory_chunk c = chunk_of(full);
    const int32_t back = 100;
    // Overwrites the word of the second record, at 333 + 14 = 347, with an offset inside the
    // header. Following it would lead backwards, so a next offset must lie beyond its own record.
    std::memcpy(c.bytes.data() + 333 + 14, &back, 4);
    EXPECT_EQ(walk(c, good_header(), 0, 120, false).outcome, t_chunk_walk::refused);
  }
  {  // a header claiming 200 frames yields at most one chunk's worth
    t_memory_chunk c = chunk_of(std::vector<int32_t>(60, 2));
    // Header, medium and data would each allow more than 50 frames, so the limit seen here is the
    // walk's own.
    const t_chunk_walk w = walk(c, good_header(200), 0, 500, false);
    EXPECT_EQ(w.outcome, t_chunk_walk::ok);
    EXPECT_EQ(w.frames.size(), 50u);
  }
  {  // first record 332, straight after the header
    t_memory_chunk c;
    t_cacheheader header = good_header(2);
    // Built by hand because chunk_of adds the spare byte. Here the first word sits at 332 and its
    // payload at 336.
    header.first_record = 332;
    c.bytes = encode_cache_header(header);
    c.add_record(5);
    c.add_record(6);
    const t_chunk_walk w = walk(c, header, 0, 2, false);
    EXPECT_EQ(w.outcome, t_chunk_walk::ok);
    ASSERT_EQ(w.offsets.size(), 2u);
    EXPECT_EQ(w.offsets[0], 336);
  }
  {  // a reader that fails refuses the chunk
    t_memory_chunk c = chunk_of(full);
    // The stated size covers the whole chunk, so this is a read error and not a short file. It is
    // refused even when mapped, where a short file could count as incomplete. The callback ignores
    // its context, so null will do.
    const t_chunk_walk w = walk_cache_records(
        good_header(), 0, 120, static_cast<int64_t>(c.bytes.size()), true,
        [](void*, int64_t, int32_t&) { return false; }, nullptr);
    EXPECT_EQ(w.outcome, t_chunk_walk::refused);
  }
}

TEST(ChunkFileTest, ChunkNamesNumberTheFirstFrames) {
  const struct {
    int32_t frame;
    const char* name;
  } cases[] = {{0, "__0"}, {49, "__0"}, {50, "__50"}, {99, "__50"}, {100, "__100"}, {119, "__100"}};
  for (const auto& c : cases) {
    // Made afresh for each frame because the call below writes into it. The directory must survive
    // while name and extension are filled in: frame 99 becomes __50, the multiple of 50 at or
    // below it.
    wxFileName name = wxFileName::DirName("/show/cache/clipmov/");
    make_cache_chunk_name(name, c.frame);
    EXPECT_EQ(name.GetName(), c.name) << c.frame;
    EXPECT_EQ(name.GetExt(), "zvc");
    EXPECT_EQ(name.GetFullPath(), wxString("/show/cache/clipmov/") + c.name + ".zvc");
  }
}

TEST(ChunkFileTest, LockPathsKeepReadersOff) {
  const wxString path = "/show/cache/clipmov/__50.zvc";
  set_cache_writelock_path(path);
  EXPECT_TRUE(cache_chunk_locked(path));
  EXPECT_FALSE(claim_cache_readlock(path)) << "being written";
  // Storing this path is how the write lock is dropped; there is no separate release call as there
  // is for reading.
  set_cache_writelock_path(k_no_writelocked_file);
  EXPECT_FALSE(cache_chunk_locked(path));

  ASSERT_TRUE(claim_cache_readlock(path));
  EXPECT_EQ(cache_readlock_path(), path);
  // The second claim comes from the same thread, so the read lock is not re-entrant.
  EXPECT_FALSE(claim_cache_readlock(path)) << "being read";
  release_cache_readlock();
  EXPECT_EQ(cache_readlock_path(), "noreadlockedfile");
  EXPECT_EQ(cache_writelock_path(), "nowritelockedfile");

  // Claims from two threads at once: exactly one wins each round.
  for (int round = 0; round < 200; ++round) {
    int wins = 0;
    std::mutex m;
    auto claim = [&] {
      if (claim_cache_readlock(path)) {
        std::lock_guard<std::mutex> lock(m);
        ++wins;
      }
    };
    std::thread a(claim), b(claim);
    // Both threads must be done before the count is read and the lock released. A release between
    // the two claims would let both of them win.
    a.join();
    b.join();
    ASSERT_EQ(wins, 1);
    release_cache_readlock();
  }
}
