/*
 * Exercises the slots in which a medium keeps its frames. A slot holds either its own heap copy of
 * a frame, put there by setData, or a reference into a packed chunk file, put there by
 * setDataByPointer, and unpack delivers the pixels from both. Most tests build a tiny medium,
 * point slots at a chunk and enter that chunk in a shared index, through which it is later
 * unloaded. One byte total covers own copies by their length and entered chunks by their file
 * size. It outlives the single test, so tests compare it with a value read beforehand.
 */
#include <gtest/gtest.h>

#include <blockpack.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/heapmanager.h"
#include "core/singleton.h"
#include "log_capture.h"
#include "media/cached_media.h"
#include "media/frame_format.h"
#include "media/frame_slot.h"
#include "media/memcachefile.h"
#include "test_environment.h"

namespace {

// A medium without a source: opening succeeds without touching a file and the texture is 0. The
// type is a parameter because trimming treats types differently: own copies of type 1 may be
// freed, those of type 5 stay.
class slot_medium : public zvr_cached_media {
 public:
  explicit slot_medium(uint32_t frames, int32_t type = 1) : type_(type) { setDimensions(4, 4, frames, 40.0f, true); }
  int32_t get_type() const override { return type_; }
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override { texture = 0; }

 private:
  int32_t type_;
};

// LZF literal runs (at most 32 bytes each): a control byte of length - 1 and the bytes as they are.
std::vector<unsigned char> lzf_literal(const std::vector<unsigned char>& bytes) {
  std::vector<unsigned char> packed;
  // 48 bytes become two runs, 1 + 32 and 1 + 16 bytes, so 50 packed bytes. Empty input gives an
  // empty stream.
  for (std::size_t at = 0; at < bytes.size(); at += 32) {
    const std::size_t run = std::min<std::size_t>(32, bytes.size() - at);
    packed.push_back(static_cast<unsigned char>(run - 1));
    for (std::size_t i = 0; i < run; ++i) packed.push_back(bytes[at + i]);
  }
  return packed;
}

// Bytes that step by 7 and wrap at 256. As 7 is odd, no value repeats within 256 bytes, so a frame
// read from a shifted offset does not compare equal. Different seeds give different frames, and a
// shorter pattern with the same seed is a prefix of the longer one.
std::vector<unsigned char> pattern(std::size_t n, unsigned char seed) {
  std::vector<unsigned char> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(seed + i * 7);
  return v;
}

class FrameSlotTest : public ::testing::Test {
 protected:
  // The counter is static and may already hold bytes when a test starts, hence the comparisons
  // with an earlier reading instead of with zero.
  int64_t total() const { return zvr_cachedmediaframe::frame_bytes_total().load(); }

  // A file of `bytes` with `payload` written at `offset`; an open read-only
  // descriptor, which the chunk made over it closes.
  int make_file(const std::string& name, std::size_t bytes, std::size_t offset,
                const std::vector<unsigned char>& payload) {
    // Remembered beyond this call, so that a test can cut the file short by name while the chunk
    // has it open. A second call replaces it.
    path_ = zvr_test::scratch_directory() + name;
    std::vector<unsigned char> content(bytes, 0xEE);
    // The payload has to fit: offset + payload.size() must not exceed bytes, as the copy does not
    // grow the content. The 0xEE filler around it makes a read beside the payload show up as wrong
    // data.
    std::copy(payload.begin(), payload.end(), content.begin() + static_cast<std::ptrdiff_t>(offset));
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return open(path_.c_str(), O_RDONLY);
  }

  // A chunk of `medium` over the file, frame `frame` at `offset`, entered in the index.
  zvr_memcachefile* make_chunk(slot_medium& medium, int fd, int64_t file_size, int32_t frame, int32_t offset,
                               int32_t length, t_frameformat format) {
    // The raw pointer is not freed by the tests that call this. Once entered in the index, the
    // chunk goes when it is unloaded or when its medium is destroyed, so the medium has to outlive
    // any use of the returned pointer.
    auto* chunk = new zvr_memcachefile;
    chunk->owner = &medium;
    chunk->file.descriptor = fd;
    // The recorded size is passed separately from the real one, which lets a test claim more or
    // fewer bytes than the file has.
    chunk->file_size = file_size;
    chunk->data_offsets.push_back(offset);
    chunk->data_lengths.push_back(length);
    chunk->frame_indices.push_back(frame);
    medium.get_frame(frame)->setDataByPointer(chunk, offset, length, format);
    chunk->enter_chunk_index();
    return chunk;
  }

  SingletonAccessor<zvr_heapmanager> heap_;
  std::string path_;
};

}  // namespace

TEST_F(FrameSlotTest, SameLengthReusesTheBlockAndCountsOnce) {
  slot_medium m(2);
  const int64_t before = total();
  const std::size_t blocks = heap_->block_count();
  const std::vector<unsigned char> a = pattern(100, 1), b = pattern(100, 50);
  zvr_cachedmediaframe* slot = m.get_frame(0);
  slot->setData(a.data(), 100, frameformat_bgra);
  // The address is kept to prove that the second setData of 100 bytes writes into the same block.
  // The block count alone would not show a block that was freed and allocated anew.
  void* block = slot->data;
  slot->setData(b.data(), 100, frameformat_bgra);
  EXPECT_EQ(slot->data, block);
  EXPECT_EQ(heap_->block_count(), blocks + 1);
  EXPECT_EQ(total(), before + 100);
  EXPECT_EQ(std::memcmp(slot->data, b.data(), 100), 0);

  // 100 bytes give way to 60, so the total drops by 40 and does not grow to 160.
  slot->setData(a.data(), 60, frameformat_rgb);
  EXPECT_EQ(total(), before + 60) << "a new length changes the total by the difference";
  // A null pointer with length 0 is the way to empty a slot through setData.
  slot->setData(nullptr, 0, frameformat_none);
  EXPECT_EQ(total(), before);
  EXPECT_TRUE(slot->is_empty());
}

TEST_F(FrameSlotTest, PackedReferencesAreNeverCountedOrReleasedBySlots) {
  slot_medium m(2);
  // Declared after the medium, so it is destroyed first, and it is not entered in the index. The
  // slots merely point at it.
  zvr_memcachefile chunk;
  const int64_t before = total();
  const std::size_t blocks = heap_->block_count();
  // The free blocks are counted as well: a slot that wrongly handed the referenced address back to
  // the heap could leave the number of blocks unchanged but not this one.
  const std::size_t free_blocks = heap_->free_block_count();
  const std::size_t loaded = zvr_cachedmediaframe::loaded_frame_count();

  zvr_cachedmediaframe* slot = m.get_frame(1);
  slot->setDataByPointer(&chunk, 333, 5000, frameformat_raw_sliced);
  // Both ways of emptying a slot are tried on a reference, clear() here and setData with null
  // below. Neither may subtract the 5000 bytes, which were not added when the reference was set.
  slot->clear();
  EXPECT_TRUE(slot->is_empty());
  slot->setDataByPointer(&chunk, 333, 5000, frameformat_raw_sliced);
  slot->setData(nullptr, 0, frameformat_none);
  EXPECT_TRUE(slot->is_empty());
  EXPECT_EQ(total(), before);
  EXPECT_EQ(heap_->block_count(), blocks);
  EXPECT_EQ(heap_->free_block_count(), free_blocks);
  EXPECT_EQ(zvr_cachedmediaframe::loaded_frame_count(), loaded);
}

TEST_F(FrameSlotTest, OwnCopyReplacingAChunkReferenceCountsOnlyItsOwnBytes) {
  slot_medium m(1);
  zvr_memcachefile chunk;
  const int64_t before = total();
  zvr_cachedmediaframe* slot = m.get_frame(0);
  slot->setDataByPointer(&chunk, 333, 64, frameformat_dxt5);
  const std::vector<unsigned char> px = pattern(64, 3);  // same length as the reference
  // Equal lengths must not lead to reuse here: the 64 referenced bytes belong to the chunk, so the
  // slot needs a block of its own. The total rises by the full 64, with nothing subtracted for the
  // reference.
  slot->setData(px.data(), 64, frameformat_bgra);
  EXPECT_TRUE(slot->holds_own_copy());
  EXPECT_EQ(slot->chunk, nullptr);
  EXPECT_EQ(total(), before + 64);
  slot->setDataByPointer(&chunk, 400, 32, frameformat_dxt5);
  EXPECT_EQ(total(), before) << "the own copy goes when the slot points into a chunk";
  EXPECT_FALSE(slot->holds_own_copy());
}

TEST_F(FrameSlotTest, SecondReferenceIsLoggedAsDoubleLoad) {
  const wxLogLevel level = wxLog::GetLogLevel();
  // The level is raised so that the message is not filtered out before the capture sees it. It is
  // global to wxLog and therefore put back at the end of the test.
  wxLog::SetLogLevel(wxLOG_Max);
  zvr_test::log_capture log;
  slot_medium m(1);
  zvr_memcachefile first, second;
  m.get_frame(0)->setDataByPointer(&first, 333, 10, frameformat_dxt5_sliced);
  EXPECT_FALSE(log.contains("double load"));
  // The slot is still occupied by the first reference, which is what triggers the message. The
  // newer reference wins nevertheless, with its own chunk and offset.
  m.get_frame(0)->setDataByPointer(&second, 343, 12, frameformat_dxt5_sliced);
  EXPECT_TRUE(log.contains("zvr_cachedmediaframe::setDataByPointer double load"));
  EXPECT_EQ(m.get_frame(0)->chunk, &second);
  EXPECT_EQ(m.get_frame(0)->chunk_offset, 343);
  wxLog::SetLogLevel(level);
}

TEST_F(FrameSlotTest, UnpackOfOwnCopiesNeverReadsPastTheirLength) {
  slot_medium m(2);
  EXPECT_FALSE(m.get_frame(0)->unpack(nullptr, 16));  // no destination: nothing happens
  std::vector<unsigned char> dest(16, 0xAA);
  EXPECT_FALSE(m.get_frame(0)->unpack(dest.data(), dest.size()));
  EXPECT_EQ(dest, std::vector<unsigned char>(16, 0xAA)) << "an empty slot writes nothing";

  const std::vector<unsigned char> rgb = pattern(12, 9);
  m.get_frame(1)->setData(rgb.data(), 12, frameformat_rgb);
  // The copy has 12 bytes and the destination 16: bytes 0 to 11 are written and 12 to 15 keep
  // their 0xAA.
  EXPECT_TRUE(m.get_frame(1)->unpack(dest.data(), dest.size()));
  EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), dest.begin()));
  EXPECT_EQ(dest[12], 0xAA);
  EXPECT_EQ(dest[15], 0xAA);
  std::vector<unsigned char> small(8, 0);
  // The reverse case: 12 bytes held, room for 8. Only the first 8 may be written, so the copy is
  // bounded by the smaller of both lengths.
  m.get_frame(1)->unpack(small.data(), small.size());
  EXPECT_TRUE(std::equal(small.begin(), small.end(), rgb.begin()));
}

TEST_F(FrameSlotTest, PackedFramesUnpackFromReadFilesAndWindows) {
  const int64_t page = zvr_memcachefile::page_size();
  const std::vector<unsigned char> frame = pattern(48, 20);

  // LZF from a file read whole into a block.
  {
    slot_medium m(3);
    const std::vector<unsigned char> packed = lzf_literal(frame);
    const int fd = make_file("read.zvc", 1000, 333, packed);
    zvr_memcachefile* chunk = make_chunk(m, fd, 1000, 1, 333, static_cast<int32_t>(packed.size()), frameformat_dxt5);
    // With file_data set, the packed bytes are taken from this block at the frame's offset, and
    // the file need not be mapped. The block comes from the heap manager, since the chunk takes it
    // over.
    chunk->file_data = heap_->cachemalloc(1000);
    ASSERT_EQ(pread(fd, chunk->file_data, 1000, 0), 1000);
    std::vector<unsigned char> dest(48, 0);
    EXPECT_TRUE(m.get_frame(1)->unpack(dest.data(), dest.size()));
    EXPECT_EQ(dest, frame);
    EXPECT_EQ(chunk->window.address, nullptr) << "read chunks need no window";
  }
  // A slice stream through a window: the frame starts inside the second page.
  {
    slot_medium m(3);
    // The medium is told that its frames are slice streams; the LZF block above leaves this unset.
    // It has to agree with the encoding of the file.
    m.set_slice_packed(true);
    std::vector<unsigned char> stream(
        static_cast<std::size_t>(blockpack_compress_bound(static_cast<long>(frame.size()), 1)));
    const long n = mt_compress(frame.data(), static_cast<long>(frame.size()), stream.data(),
                               static_cast<long>(stream.size()), 1);
    ASSERT_GT(n, 0);
    stream.resize(static_cast<std::size_t>(n));
    // With pages of 4096 bytes the frame starts at 4196. A mapping can only begin at a multiple of
    // the page size, so the window has to start at 4096 and the frame lies 100 bytes into it.
    const std::size_t offset = static_cast<std::size_t>(page) + 100;
    const std::size_t size = offset + stream.size() + 10;
    const int fd = make_file("window.zvc", size, offset, stream);
    zvr_memcachefile* chunk = make_chunk(m, fd, static_cast<int64_t>(size), 2, static_cast<int32_t>(offset),
                                         static_cast<int32_t>(n), frameformat_raw_sliced);
    std::vector<unsigned char> dest(48, 0);
    EXPECT_TRUE(m.get_frame(2)->unpack(dest.data(), dest.size()));
    EXPECT_EQ(dest, frame);
    EXPECT_EQ(chunk->file.offset, page) << "the window starts at the frame's page";
    void* window = chunk->window.address;
    m.get_frame(2)->unpack(dest.data(), dest.size());
    EXPECT_EQ(chunk->window.address, window) << "the same range reuses the mapping";
  }
}

TEST_F(FrameSlotTest, FilesShorterThanTheirRecordAreRefusedNotFaulted) {
  const int64_t page = zvr_memcachefile::page_size();
  const std::vector<unsigned char> packed = lzf_literal(pattern(32, 5));
  const std::vector<unsigned char> untouched(32, 0x55);

  // The record claims three pages; the file has one.
  {
    slot_medium m(2);
    const int fd = make_file("short.zvc", static_cast<std::size_t>(page), 0, packed);
    // With pages of 4096 bytes the frame is recorded at 8192 while the file ends at 4096. Mapping
    // such a range can succeed, but touching a page wholly past the end of the file raises SIGBUS,
    // so the real size must be checked before reading.
    make_chunk(m, fd, 3 * page, 0, static_cast<int32_t>(2 * page), static_cast<int32_t>(packed.size()),
               frameformat_dxt5);
    std::vector<unsigned char> dest = untouched;
    EXPECT_FALSE(m.get_frame(0)->unpack(dest.data(), dest.size()));
    EXPECT_EQ(dest, untouched);
  }
  // A frame that runs past the end of the recorded file size.
  {
    slot_medium m(2);
    const int fd = make_file("past.zvc", 130, 90, packed);
    // The packed frame has 33 bytes and ends at 90 + 33 = 123. That is within the 130 bytes on
    // disk but past the recorded 100, so the record alone is reason enough to refuse it.
    make_chunk(m, fd, 100, 0, 90, static_cast<int32_t>(packed.size()), frameformat_dxt5);
    std::vector<unsigned char> dest = untouched;
    EXPECT_FALSE(m.get_frame(0)->unpack(dest.data(), dest.size()));
    EXPECT_EQ(dest, untouched);
  }
  // A whole-file mapping whose file is cut short afterwards.
  {
    slot_medium m(2);
    const std::size_t offset = static_cast<std::size_t>(page) + 8;
    const std::size_t size = offset + packed.size();
    const int fd = make_file("mapped.zvc", size, offset, packed);
    zvr_memcachefile* chunk = make_chunk(m, fd, static_cast<int64_t>(size), 1, static_cast<int32_t>(offset),
                                         static_cast<int32_t>(packed.size()), frameformat_dxt5);
    // Imitates a chunk that is mapped as a whole: file_data points at the mapping instead of a
    // heap block, and mapped marks the difference.
    ASSERT_TRUE(chunk->map_window(0, static_cast<int64_t>(size)));
    chunk->file_data = chunk->window.address;
    chunk->mapped = 1;
    std::vector<unsigned char> dest = untouched;
    m.get_frame(1)->unpack(dest.data(), dest.size());
    EXPECT_EQ(dest, pattern(32, 5)) << "whole mapping reads while the file is whole";
    // The mapping stays in place, but the page holding the frame no longer has file bytes behind
    // it. The size therefore has to be looked at on each unpack and not just when the mapping is
    // made.
    ASSERT_EQ(truncate(path_.c_str(), 10), 0);
    dest = untouched;
    EXPECT_FALSE(m.get_frame(1)->unpack(dest.data(), dest.size()));
    EXPECT_EQ(dest, untouched);
  }
}

TEST_F(FrameSlotTest, DamagedPackedFramesAreReportedAndNotShown) {
  const std::vector<unsigned char> frame = pattern(48, 40);
  const auto slice_stream = [](const std::vector<unsigned char>& raw) {
    std::vector<unsigned char> stream(
        static_cast<std::size_t>(blockpack_compress_bound(static_cast<long>(raw.size()), 1)));
    stream.resize(static_cast<std::size_t>(
        mt_compress(raw.data(), static_cast<long>(raw.size()), stream.data(), static_cast<long>(stream.size()), 1)));
    return stream;
  };
  std::vector<unsigned char> garbled_stream = slice_stream(frame);
  // The first and last 16 bytes are kept, so the layout still reads correctly and the damage is
  // met during decoding. The stream must have at least 32 bytes for this range to be valid.
  std::fill(garbled_stream.begin() + 16, garbled_stream.end() - 16, 0xFF);
  std::vector<unsigned char> broken_layout = slice_stream(frame);
  std::fill(broken_layout.begin() + 4, broken_layout.begin() + 8, 0xFF);  // the first slice's raw length
  std::vector<unsigned char> garbled_lzf = lzf_literal(frame);
  // In LZF a control byte of 32 or more is a back reference. 0xFF asks for a distance of more than
  // 7936 bytes while nothing has been written yet.
  garbled_lzf[0] = 0xFF;  // a back reference before the start

  struct frame_case {
    const char* name;
    bool slice_packed;
    std::vector<unsigned char> packed;
    bool shown;
    bool destination_untouched;  // checked when not shown
  };
  const frame_case cases[] = {
      {"whole slice stream", true, slice_stream(frame), true, false},
      {"whole LZF", false, lzf_literal(frame), true, false},
      {"slice stream with garbage", true, garbled_stream, false, false},  // unpacked in place
      {"slice stream with a damaged layout", true, broken_layout, false, true},
      {"slice stream of part of the frame", true, slice_stream(pattern(32, 40)), false, false},
      {"LZF with garbage", false, garbled_lzf, false, false},
      {"LZF of part of the frame", false, lzf_literal(pattern(32, 40)), false, false},
      {"LZF of more than the frame", false, lzf_literal(pattern(64, 40)), false, false},
  };
  int32_t index = 0;
  for (const frame_case& c : cases) {
    ++index;  // each case its own frame, so no report repeats another
    // Frame numbers start at 1, so the medium needs index + 1 frames for the slot to exist.
    slot_medium m(static_cast<uint32_t>(index + 1));
    m.set_slice_packed(c.slice_packed);
    const int fd = make_file("damaged.zvc", 500, 100, c.packed);
    zvr_memcachefile* chunk = make_chunk(m, fd, 500, index, 100, static_cast<int32_t>(c.packed.size()),
                                         c.slice_packed ? frameformat_raw_sliced : frameformat_raw_lzf);
    chunk->file_data = heap_->cachemalloc(500);
    ASSERT_EQ(pread(fd, chunk->file_data, 500, 0), 500);

    zvr_test::log_capture log;
    std::vector<unsigned char> dest(48, 0xAA);
    EXPECT_EQ(m.get_frame(index)->unpack(dest.data(), dest.size()), c.shown) << c.name;
    if (c.shown) {
      EXPECT_EQ(dest, frame) << c.name;
      EXPECT_FALSE(log.contains("ME014")) << c.name;
      EXPECT_EQ(m.get_frame(index)->chunk, chunk) << c.name;
      continue;
    }
    EXPECT_TRUE(log.contains("ME014: Damaged frame " + std::to_string(index) + " in the frame cache")) << c.name;
    if (c.destination_untouched) {
      EXPECT_EQ(dest, std::vector<unsigned char>(48, 0xAA)) << c.name;
    }
    EXPECT_TRUE(m.get_frame(index)->is_empty()) << c.name << ": the slot lets go of the damaged frame";
    log.clear();
    // The slot is empty by now, so this call fails as for a frame that was not loaded, without a
    // second report.
    EXPECT_FALSE(m.get_frame(index)->unpack(dest.data(), dest.size())) << c.name;
    EXPECT_FALSE(log.contains("ME014")) << c.name << ": reported once";
  }
}

TEST_F(FrameSlotTest, ChunkDestructionEmptiesItsSlotsAndLeavesTheIndex) {
  slot_medium m(60);
  const int64_t before = total();
  auto* chunk = new zvr_memcachefile;
  chunk->owner = &m;
  chunk->file_size = 5000;
  for (int32_t f : {50, 51, 52}) {
    chunk->frame_indices.push_back(f);
    chunk->data_offsets.push_back(333 + f);
    chunk->data_lengths.push_back(10);
    m.get_frame(f)->setDataByPointer(chunk, 333 + f, 10, frameformat_dxt5_sliced);
  }
  // Entering the chunk adds its file size of 5000 to the total. The three frame lengths of 10 do
  // not count.
  ASSERT_TRUE(chunk->enter_chunk_index());
  EXPECT_EQ(total(), before + 5000);

  unload_cache_chunk(&m, 0);  // not loaded: nothing happens
  // Frame 51 is in the chunk, but the index knows the chunk by its first frame, 50. Asking for
  // another of its frames must leave it loaded.
  unload_cache_chunk(&m, 51);
  EXPECT_EQ(chunk_index()[&m].count(50), 1u);
  EXPECT_EQ(m.get_frame(51)->chunk, chunk);

  unload_cache_chunk(&m, 50);
  // The medium's own entry disappears with its last chunk, so no key is left that points to a
  // destroyed medium.
  EXPECT_EQ(chunk_index().count(&m), 0u);
  for (int32_t f : {50, 51, 52}) EXPECT_TRUE(m.get_frame(f)->is_empty()) << f;
  EXPECT_EQ(total(), before);
}

TEST_F(FrameSlotTest, AReloadedChunkReplacesItsPredecessor) {
  slot_medium m(50);
  const int64_t before = total();
  auto* first = new zvr_memcachefile;
  first->owner = &m;
  first->file_size = 1000;
  first->frame_indices = {0, 1, 2};
  for (int32_t f : {0, 1, 2}) m.get_frame(f)->setDataByPointer(first, 333 + 10 * f, 10, frameformat_dxt5);
  ASSERT_TRUE(first->enter_chunk_index());
  EXPECT_EQ(total(), before + 1000);

  // The reread found frames 0 and 1 only; frame 2 still points at the first record.
  auto* second = new zvr_memcachefile;
  second->owner = &m;
  second->file_size = 900;
  second->frame_indices = {0, 1};
  for (int32_t f : {0, 1}) m.get_frame(f)->setDataByPointer(second, 333 + 10 * f, 10, frameformat_dxt5);
  // Entering under the same first frame destroys the first record. Frames 0 and 1 were redirected
  // beforehand, so its destruction may empty just those slots that still point to it, here frame
  // 2. The total moves from 1000 to 900.
  ASSERT_TRUE(second->enter_chunk_index());

  // The first record is gone: its bytes left the total and no slot refers to it.
  EXPECT_EQ(chunk_index()[&m][0], second);
  EXPECT_EQ(total(), before + 900);
  EXPECT_EQ(m.get_frame(0)->chunk, second);
  EXPECT_EQ(m.get_frame(1)->chunk, second);
  EXPECT_TRUE(m.get_frame(2)->is_empty());

  // Entering the same record again changes nothing.
  ASSERT_TRUE(second->enter_chunk_index());
  EXPECT_EQ(total(), before + 900);
  unload_cache_chunk(&m, 0);
  EXPECT_TRUE(m.get_frame(1)->is_empty());
  EXPECT_EQ(chunk_index().count(&m), 0u);
  EXPECT_EQ(total(), before);
}

TEST_F(FrameSlotTest, AChunkNeverEnteredLeavesTheTotalAlone) {
  slot_medium m(2);
  const int64_t before = total();
  auto* refused = new zvr_memcachefile;
  refused->owner = &m;
  refused->file_size = 12345;
  // The bytes are added on entering the index, so a chunk destroyed before that must not subtract
  // its 12345.
  delete refused;
  EXPECT_EQ(total(), before);
}

TEST_F(FrameSlotTest, MediumDestructionUnloadsItsChunks) {
  const int64_t before = total();
  {
    slot_medium m(10);
    auto* chunk = new zvr_memcachefile;
    chunk->owner = &m;
    chunk->file_size = 700;
    chunk->frame_indices = {0};
    m.get_frame(0)->setDataByPointer(chunk, 333, 10, frameformat_dxt5);
    chunk->enter_chunk_index();
  }
  EXPECT_EQ(total(), before);
}

TEST_F(FrameSlotTest, TrimFreesOwnCopiesUntilBelowTheBudget) {
  slot_medium folder(4, 1), live(2, 5);
  const std::vector<unsigned char> px = pattern(1000, 1);
  for (int32_t f = 0; f < 4; ++f) folder.get_frame(f)->setData(px.data(), 1000, frameformat_bgra);
  for (int32_t f = 0; f < 2; ++f) live.get_frame(f)->setData(px.data(), 1000, frameformat_bgra);
  folder.get_frame(3)->state = 1;  // being packed by the cache writer
  // The level without the six copies of 1000 bytes made above.
  const int64_t base = total() - 6000;

  // Below the budget already: nothing is freed.
  EXPECT_EQ(zvr_cachedmediaframe::release_own_copies_until_below(static_cast<double>(total() + 1)), 0u);
  // Everything that may go goes, and no more.
  EXPECT_EQ(zvr_cachedmediaframe::release_own_copies_until_below(static_cast<double>(base)), 3u);
  EXPECT_TRUE(folder.get_frame(3)->holds_own_copy()) << "state 1 stays";
  EXPECT_TRUE(live.get_frame(0)->holds_own_copy()) << "live capture stays";
  EXPECT_TRUE(live.get_frame(1)->holds_own_copy());
  EXPECT_EQ(total(), base + 3000);
}

TEST_F(FrameSlotTest, ThreadsSharingOneChunkWindowReadTheirOwnFrames) {
  const int64_t page = zvr_memcachefile::page_size();
  slot_medium m(2);
  const std::vector<unsigned char> a = pattern(64, 1), b = pattern(64, 100);
  const std::vector<unsigned char> pa = lzf_literal(a), pb = lzf_literal(b);
  // Eight pages from the first frame, so the two threads ask for different parts of the file. If
  // one moved the window while the other was still reading, the latter would get wrong bytes or
  // fault.
  const std::size_t off_b = static_cast<std::size_t>(8 * page) + 5;
  std::vector<unsigned char> content(off_b + pb.size(), 0);
  std::copy(pa.begin(), pa.end(), content.begin() + 333);
  std::copy(pb.begin(), pb.end(), content.begin() + static_cast<std::ptrdiff_t>(off_b));
  const int fd = make_file("shared.zvc", content.size(), 0, content);
  auto* chunk = make_chunk(m, fd, static_cast<int64_t>(content.size()), 0, 333, static_cast<int32_t>(pa.size()),
                           frameformat_dxt5);
  chunk->frame_indices.push_back(1);
  m.get_frame(1)->setDataByPointer(chunk, static_cast<int32_t>(off_b), static_cast<int32_t>(pb.size()),
                                   frameformat_dxt5);

  std::atomic<int> wrong{0};
  auto reader = [&](int32_t frame, const std::vector<unsigned char>& expected) {
    std::vector<unsigned char> dest(64);
    for (int i = 0; i < 2000; ++i) {
      // Cleared before each round; otherwise a failed unpack would leave the previous correct
      // result and go unnoticed.
      std::fill(dest.begin(), dest.end(), 0);
      m.get_frame(frame)->unpack(dest.data(), dest.size());
      if (dest != expected) ++wrong;
    }
  };
  // Threads copy their arguments, hence std::cref. Both vectors live until after the joins, and
  // the mismatches are checked only then.
  std::thread t1(reader, 0, std::cref(a)), t2(reader, 1, std::cref(b));
  t1.join();
  t2.join();
  EXPECT_EQ(wrong.load(), 0);
}
