// The cache writer thread against a medium whose frames the test delivers:
// chunk files read back by a reader of the test's own, packing and
// encoders, suspension, failures, progress rows and the OSC status replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <oscpack/osc/OscReceivedElements.h>
#include <wx/log.h>

#include "../net/udp_listener.h"
#include "blockpack.h"
#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "log_capture.h"
#include "media/cache_writer.h"
#include "media/cached_media.h"
#include "media/chunk_file.h"
#include "media/compression_progress.h"
#include "media/frame_slot.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

namespace fs = std::filesystem;

// A picture folder whose frames the test makes: loadFrame fills the slot at
// once, later (frames behind the gate) or never.
class test_medium : public zvr_cached_media {
 public:
  // Fills the medium's fields directly instead of opening a picture. The cache folder made here
  // has the same path that chunk_path() of the fixture builds, so the two must change together.
  test_medium(const std::string& folder, uint32_t frames, uint32_t w, uint32_t h, bool raw) {
    filename = wxFileName(folder + "shot_0001.png");
    cache_folder = wxFileName::DirName(folder + "cache/shot_0001png/");
    fs::create_directories(folder + "cache/shot_0001png/");
    width = w;
    height = h;
    frame_count = frames;
    frame_time = 40.0f;
    set_dxt5(true);
    set_slice_packed(true);
    set_lossless(raw);
  }
  int32_t get_type() const override { return 1; }
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t&, const zvr_wptr<zvr_widget>&, int32_t) override {}
  void set_cache_complete(bool on) override {
    // Complete means every chunk is on disk: none may still be locked for writing.
    if (on) lock_when_completed = std::string(cache_writelock_path().utf8_str());
    // The atomic is stored after the string is written, so a test thread that has seen `complete`
    // turn true can read lock_when_completed without a mutex.
    complete = on;
  }
  std::string lock_when_completed;  // written before `complete`, read after it

  // Notes the request first, so was_asked() is true even for a frame that is held at the gate or
  // never delivered. A frame in `never` returns with its slot unfilled, which is how a test makes
  // the writer run into its frame timeout.
  void loadFrame(int32_t frame, int32_t) override {
    {
      std::unique_lock<std::mutex> lock(gate_mutex);
      asked.insert(frame);
      if (never.count(frame)) return;
      gate_changed.notify_all();
      // The wait gives gate_mutex up while it blocks, so the test thread can still call
      // was_asked() and open_gate(). With gate_frame 10, frames 0 to 9 pass at once and frame 10
      // stays here until the gate opens.
      gate_changed.wait(lock, [&] { return frame < gate_frame || gate_open; });
    }
    // The lock has ended by now, so making the pixels and filling the slot do not hold up the
    // test's queries.
    const std::vector<uint8_t> bgra = pixels(frame);
    get_frame(frame)->setData(bgra.data(), static_cast<int32_t>(bgra.size()), frameformat_bgra);
  }
  // BGRA noise with a smooth part, different for every frame.
  std::vector<uint8_t> pixels(int32_t frame) const {
    std::vector<uint8_t> p(static_cast<std::size_t>(width) * height * 4);
    // The seed depends on nothing but the frame number, so a test can call pixels() again and
    // compare the result with what the writer stored. It must not be 0, since the xorshift below
    // would then give zeros for ever.
    uint32_t s = 2463534242u + static_cast<uint32_t>(frame) * 7919u;
    for (std::size_t i = 0; i < p.size(); ++i) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      // Byte 0 of a pixel is the smooth part: the pixel index modulo 256, so pixel 1 gives 1 and
      // pixel 256 gives 0 again. The other three bytes, alpha included, take the low byte of the
      // generator, which steps on for the smooth bytes too.
      p[i] = static_cast<uint8_t>((i % 4 == 0 ? (i / 4) % 256 : s) & 0xFF);
    }
    return p;
  }
  // loadFrame may be inserting on another thread at this moment, so the set is read under the
  // gate's mutex.
  bool was_asked(int32_t frame) {
    std::lock_guard<std::mutex> lock(gate_mutex);
    return asked.count(frame) != 0;
  }
  int32_t highest_asked() {
    std::lock_guard<std::mutex> lock(gate_mutex);
    // The set is ordered, so its last element is the highest frame. -1 stands for no request at
    // all, which 0 could not express because it is a valid frame.
    return asked.empty() ? -1 : *asked.rbegin();
  }
  // Nothing closes the gate again: once it is open, later frames pass without waiting. The flag
  // changes under the mutex, so a loadFrame between its test and its sleep cannot miss the
  // wake-up.
  void open_gate() {
    std::lock_guard<std::mutex> lock(gate_mutex);
    gate_open = true;
    gate_changed.notify_all();
  }

  std::atomic<bool> complete{false};
  std::mutex gate_mutex;
  std::condition_variable gate_changed;
  std::set<int32_t> asked;       // guarded by gate_mutex
  std::set<int32_t> never;       // set before the writer starts
  int32_t gate_frame = 1 << 30;  // frames from here wait for open_gate
  bool gate_open = false;
};

// One "/zvr/reply" status as a listener decodes it.
struct t_status {
  std::string word, path;
  float value = 0.0f;
  bool well_formed = false;
};

// Accepts one shape: a bundle with the immediate time tag 1 that holds one message of four
// arguments, namely time tag, word, path and value. Anything else leaves well_formed false, also
// an argument of another type, for which oscpack throws. Word and path may already be filled in
// that case, so the flag decides.
t_status decode_status(const char* data, std::size_t size) {
  t_status s;
  try {
    osc::ReceivedPacket packet(data, static_cast<osc::osc_bundle_element_size_t>(size));
    if (!packet.IsBundle()) return s;
    osc::ReceivedBundle bundle(packet);
    if (bundle.TimeTag() != 1 || bundle.ElementCount() != 1) return s;
    osc::ReceivedMessage m(*bundle.ElementsBegin());
    if (std::string(m.AddressPattern()) != "/zvr/reply" || m.ArgumentCount() != 4) return s;
    auto arg = m.ArgumentsBegin();
    if ((arg++)->AsTimeTag() != 1) return s;
    s.word = (arg++)->AsString();
    s.path = (arg++)->AsString();
    s.value = (arg++)->AsFloat();
    s.well_formed = true;
  } catch (const osc::Exception&) {
  }
  return s;
}

// The test's own chunk reader, by plain offsets.
struct t_chunk {
  bool read = false;
  std::vector<uint8_t> bytes;
  // Reads a little-endian 32-bit number whatever the byte order of the machine: 4D 01 00 00 gives
  // 0x14D, which is 333. The offset is not checked, so `read` or the size has to be tested first.
  int32_t at(std::size_t offset) const {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[offset + static_cast<std::size_t>(i)];
    return static_cast<int32_t>(v);
  }
  // The length is explicit, so zero bytes inside the range are kept and can be compared.
  std::string text(std::size_t offset, std::size_t n) const {
    return std::string(reinterpret_cast<const char*>(&bytes[offset]), n);
  }
  // Payloads of the records from offset 333 on, each up to its `next`.
  std::vector<std::vector<uint8_t>> records() const {
    std::vector<std::vector<uint8_t>> out;
    std::size_t p = 333;
    while (p + 4 <= bytes.size()) {
      // `next` is an absolute file offset, not a length: with 433 stored at 333, the payload is
      // bytes 337 to 432 and the next record starts at 433.
      const std::size_t next = static_cast<std::size_t>(at(p));
      // Stops at a bad link instead of reading past the end; a negative value turns into a huge
      // size_t and fails the second test. The walk reports no error, so a caller has to check the
      // number of records or where the last one ends.
      if (next < p + 4 || next > bytes.size()) break;
      out.emplace_back(bytes.begin() + static_cast<long>(p + 4), bytes.begin() + static_cast<long>(next));
      p = next;
    }
    return out;
  }
};

// A missing file leaves `bytes` empty, and records() then returns an empty list. `read` asks for
// the full 333 bytes in front of the first record, so the header offsets are valid once a test has
// asserted it.
t_chunk read_chunk(const std::string& path) {
  t_chunk c;
  std::ifstream in(path, std::ios::binary);
  if (!in) return c;
  c.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  c.read = c.bytes.size() >= 333;
  return c;
}

// `raw` is the size expected after unpacking and bounds the output. The result is cut to the
// length mt_decompress returns, a negative one counting as 0, so a bad payload can show up as a
// wrong size in the caller's comparison.
std::vector<uint8_t> unpack(const std::vector<uint8_t>& payload, std::size_t raw) {
  std::vector<uint8_t> out(raw);
  const long n = mt_decompress(payload.data(), payload.size(), out.data(), static_cast<long>(raw), 1);
  out.resize(static_cast<std::size_t>(std::max(0L, n)));
  return out;
}

// Polls on the calling thread every 5 ms. The condition is tested before the deadline, so one that
// already holds succeeds with any timeout. `done` runs while the writer works, so it has to read
// shared state through atomics or locking accessors.
bool wait_for(const std::function<bool()>& done, int timeout_ms = 30000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Gives a test its own folder and collects the status messages sent while it runs. Locals of a
// test body, the writer among them, are destroyed before the fixture, so the status list outlives
// them.
class CacheWriterTest : public ::testing::Test {
 protected:
  CacheWriterTest() {
    // The files go before the accessor is made, so no settings of an earlier test lie on disk when
    // the config is first used.
    zvr_test::remove_config_files();
    cfg = std::make_unique<SingletonAccessor<zvr_config>>();
    g_widgetregistry = new zvr_widgetregistry;
    // gtest sets the current test info before it builds the fixture, so the name is already
    // available in this constructor.
    folder = zvr_test::scratch_directory() + "writer-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The lambda keeps `this` and runs on whichever thread sends, while the test thread reads the
    // list; both sides take status_mutex.
    set_cache_status_sender([this](const char* data, std::size_t size) {
      std::lock_guard<std::mutex> lock(status_mutex);
      statuses.push_back(decode_status(data, size));
    });
    set_cache_writer_editor_exists(true);
  }
  ~CacheWriterTest() override {
    // The sender goes first because it points into this fixture, whose list is about to be
    // destroyed.
    set_cache_status_sender(nullptr);
    set_cache_writer_editor_exists(false);
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
    // Released before the files are removed, so that a config file written up to this point goes
    // too.
    cfg.reset();
    zvr_test::remove_config_files();
  }
  // Hands out a copy, so a test can walk through the statuses while more of them arrive.
  std::vector<t_status> status_copy() {
    std::lock_guard<std::mutex> lock(status_mutex);
    return statuses;
  }
  std::size_t status_count(const char* word) {
    std::lock_guard<std::mutex> lock(status_mutex);
    return static_cast<std::size_t>(
        std::count_if(statuses.begin(), statuses.end(), [&](const t_status& s) { return s.word == word; }));
  }
  // A chunk is named after its first frame: 50 gives "__50.zvc" for frames 50 to 99.
  std::string chunk_path(int first) const {
    return folder + "cache/shot_0001png/__" + std::to_string(first) + ".zvc";
  }
  static bool has_text(const zvr_test::log_capture& log, const std::string& text) {
    wxLog::FlushActive();  // records of the writer thread wait for the main thread
    return log.contains(text);
  }

  std::unique_ptr<SingletonAccessor<zvr_config>> cfg;
  // Held for the whole test as the program holds it: frames and buffers go back to it.
  SingletonAccessor<zvr_heapmanager> heap;
  std::string folder;
  std::mutex status_mutex;
  std::vector<t_status> statuses;  // guarded by status_mutex
};

TEST_F(CacheWriterTest, A120FrameMediumGivesChunksOf50_50_20AndEndsDone) {
  test_medium m(folder, 120, 32, 16, false);
  zvr_compressthread writer;
  zvr_compressionprogress progress;
  writer.queue_frames(&m, {0, 49, 50, 119, 119, -1, 120});  // three chunks, each once
  // Frames 0 and 49 fall into chunk 0, 50 into chunk 50, and both 119s into chunk 100. -1 and 120
  // lie outside the medium and are dropped. The total counts whole chunks, 50 + 50 + 20, not the
  // frames that were named.
  EXPECT_EQ(writer.tasks().at(&m).total, 120);
  EXPECT_EQ(writer.tasks().at(&m).chunks, (std::set<long>{0, 50, 100}));
  // The rows exist before the thread starts, so they can follow the task from its first frame.
  progress.fill_jobs(writer);
  ASSERT_TRUE(writer.start());
  ASSERT_TRUE(wait_for([&] { return m.complete.load(); }));

  const int expected[3][2] = {{0, 50}, {50, 50}, {100, 20}};
  for (const auto& e : expected) {
    const t_chunk c = read_chunk(chunk_path(e[0]));
    ASSERT_TRUE(c.read) << e[0];
    // The explicit length of 10 keeps the closing zero byte in the expected string; without it the
    // constructor would stop after nine letters.
    EXPECT_EQ(c.text(0, 10), std::string("zorvander\0", 10));
    EXPECT_EQ(c.at(32), 5);
    EXPECT_EQ(c.at(36), 3222);
    EXPECT_EQ(c.at(44), e[1]);
    // The offset of the first record, the same 333 at which records() starts to walk.
    EXPECT_EQ(c.at(48), 333);
    EXPECT_EQ(c.text(52, 4), "zvr6");
    EXPECT_EQ(c.at(56), 32);
    EXPECT_EQ(c.at(60), 16);
    // The medium's frame time of 40.0 ms times 1000.
    EXPECT_EQ(c.at(64), 40000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c.bytes[68])), "shot_0001.png");
    EXPECT_EQ(c.text(324, 4), std::string("osx\0", 4));
    EXPECT_EQ(c.bytes[332], 0);
    const auto records = c.records();
    EXPECT_EQ(records.size(), static_cast<std::size_t>(e[1]));
    // records() stops silently at a bad link, so the count alone would not show bytes left over.
    // Adding 4 bytes of link and the payload for each record has to land exactly on the file size.
    std::size_t end = 333;
    for (const auto& r : records) end += 4 + r.size();
    EXPECT_EQ(end, c.bytes.size()) << "the last record ends the file";
    // DXT5 takes 16 bytes for 4 x 4 pixels: 8 x 4 blocks give 512 bytes, the same as 32 * 16.
    for (const auto& r : records) EXPECT_EQ(unpack(r, 32 * 16).size(), 32u * 16u) << "DXT5 blocks of a 32x16 frame";
  }

  // The statuses count up to 1.0, one per frame.
  std::vector<t_status> s = status_copy();
  // The list was copied right after `complete` was seen, so the status of the last frame has to be
  // sent before the medium is marked complete.
  ASSERT_EQ(s.size(), 120u);
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_TRUE(s[i].well_formed);
    EXPECT_EQ(s[i].word, "compressionstatus");
    EXPECT_EQ(s[i].path, std::string(m.filename.GetFullPath().mb_str()));
    EXPECT_FLOAT_EQ(s[i].value, static_cast<float>(i + 1) / 120.0f);
  }
  const t_compressionjob& row = *progress.rows_by_media.at(&m);
  {
    // The rows are shared with the writer's thread, so their texts and counts are read under the
    // panel's mutex.
    std::lock_guard<std::recursive_mutex> lock(progress.mutex);
    EXPECT_EQ(row.progress_button.text, " 120/120");
    EXPECT_EQ(row.status_button.text, "Done");
    EXPECT_EQ(row.done, 120);
    EXPECT_EQ(row.total, 120);
  }
  EXPECT_EQ(cache_writelock_path(), "nowritelockedfile");
  EXPECT_EQ(m.lock_when_completed, "nowritelockedfile") << "completed only once the last chunk was closed";
  for (int32_t f = 0; f < 120; ++f) EXPECT_EQ(m.get_frame(f)->state.load(), 0) << f;
  // Polled, because the task may leave the map a little after `complete` is set.
  EXPECT_TRUE(wait_for([&] { return writer.tasks().empty(); })) << "a finished task goes";

  // From the task map, not from the job list: a panel filled now shows it
  // done, until the list changes.
  uint64_t number = 0;
  ASSERT_EQ(writer.job_list(number).count(&m), 1u);
  zvr_compressionprogress late;
  late.fill_jobs(writer);
  {
    std::lock_guard<std::recursive_mutex> lock(late.mutex);
    ASSERT_EQ(late.rows.size(), 1u);
    EXPECT_EQ(late.rows[0]->status_button.text, "Done");
    EXPECT_EQ(late.rows[0]->progress_button.text, " 120/120");
  }
  writer.forget(&m);
  uint64_t next = 0;
  EXPECT_TRUE(writer.job_list(next).empty());
  // forget() is what takes the finished medium off the job list. The number changes along with the
  // list, so two equal numbers stand for an unchanged list.
  EXPECT_NE(next, number);
}

TEST_F(CacheWriterTest, LosslessPayloadsUnpackToTheFramesAndBigFramesAreLetGo) {
  struct row {
    uint32_t w, h, frames;
    // Whether the slots must be empty after writing. A 24 x 10 frame has 960 bytes and is kept; a
    // 1024 x 520 frame has 2129920 bytes and is let go.
    bool released;
  } rows[] = {{24, 10, 60, false}, {1024, 520, 2, true}};
  for (const row& r : rows) {
    // Both rows use the same folder, so the chunks of the first must not be there when the second
    // is written.
    fs::remove_all(folder + "cache");
    test_medium m(folder, r.frames, r.w, r.h, true);
    zvr_compressthread writer;
    writer.queue_medium(&m);
    ASSERT_TRUE(writer.start());
    ASSERT_TRUE(wait_for([&] { return m.complete.load(); })) << r.w;
    // 60 frames give chunks 0 and 50, the second with min(60 - 50, 50) = 10 records. `first` stays
    // below r.frames inside the loop, so the unsigned difference cannot wrap.
    for (uint32_t first = 0; first < r.frames; first += 50) {
      const t_chunk c = read_chunk(chunk_path(static_cast<int>(first)));
      ASSERT_TRUE(c.read);
      EXPECT_EQ(c.text(52, 4), "zvr5");
      const auto records = c.records();
      ASSERT_EQ(records.size(), std::min<std::size_t>(r.frames - first, 50));
      // Lossless payloads hold the BGRA bytes just as the medium delivered them, so no channel
      // swap is needed before the comparison.
      for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(unpack(records[i], r.w * r.h * 4), m.pixels(static_cast<int32_t>(first + i))) << first + i;
    }
    for (uint32_t f = 0; f < r.frames; ++f)
      EXPECT_EQ(m.get_frame(static_cast<int32_t>(f))->is_empty(), r.released) << r.w << " frame " << f;
  }
}

TEST_F(CacheWriterTest, QualityChoosesTheDxt5Encoder) {
  constexpr int w = 16, h = 8;
  using t_encoder = void (*)(const unsigned char*, unsigned char*, int, int);
  // Qualities 1 and 3 share the stb encoder: four entries, three different functions.
  const t_encoder by_quality[4] = {mt_compress_dxt5_fastdxtc, mt_compress_dxt5_stb, mt_compress_dxt5_squish_fast,
                                   mt_compress_dxt5_stb};
  for (int quality = 0; quality < 4; ++quality) {
    (*cfg)->set_int("/compression/", "quality", quality);
    // Without this, the second quality would find the good chunks of the first and encode nothing.
    fs::remove_all(folder + "cache");
    test_medium m(folder, 2, w, h, false);
    zvr_compressthread writer;
    writer.queue_medium(&m);
    ASSERT_TRUE(writer.start());
    ASSERT_TRUE(wait_for([&] { return m.complete.load(); }));
    const auto records = read_chunk(chunk_path(0)).records();
    ASSERT_EQ(records.size(), 2u);
    for (int32_t f = 0; f < 2; ++f) {
      // The medium makes BGRA, but the encoders are fed RGBA, so the copy is converted in place
      // first.
      std::vector<uint8_t> rgba = m.pixels(f);
      mt_flip_it_bgra(rgba.data(), static_cast<long>(rgba.size()));
      // One byte per pixel is enough for DXT5: 16 x 8 pixels are 8 blocks of 16 bytes, 128 in all.
      std::vector<std::vector<uint8_t>> blocks(3, std::vector<uint8_t>(w * h));
      mt_compress_dxt5_fastdxtc(rgba.data(), blocks[0].data(), w, h);
      mt_compress_dxt5_stb(rgba.data(), blocks[1].data(), w, h);
      mt_compress_dxt5_squish_fast(rgba.data(), blocks[2].data(), w, h);
      ASSERT_NE(blocks[0], blocks[1]);  // the frames tell the encoders apart
      ASSERT_NE(blocks[1], blocks[2]);
      ASSERT_NE(blocks[0], blocks[2]);
      std::vector<uint8_t> expected(w * h);
      by_quality[quality](rgba.data(), expected.data(), w, h);
      EXPECT_EQ(unpack(records[static_cast<std::size_t>(f)], w * h), expected) << "quality " << quality;
    }
  }
}

TEST_F(CacheWriterTest, SuspendingLetsTheChunkFinishAndHoldsTheNext) {
  test_medium m(folder, 120, 8, 8, false);
  m.gate_frame = 10;
  zvr_compressthread writer;
  zvr_compressionprogress progress;
  writer.queue_medium(&m);
  progress.fill_jobs(writer);
  ASSERT_TRUE(writer.start());
  // The request for frame 10 proves that chunk 0 is under way, and the closed gate keeps it from
  // finishing before the button is pressed.
  ASSERT_TRUE(wait_for([&] { return m.was_asked(10); }));

  // Pressed while chunk 0 is being written.
  t_compressionjob& row = *progress.rows_by_media.at(&m);
  // The press goes through the panel, which has to find the row by its child index and pass the
  // change on; the next line checks the writer's own flag.
  progress.child_changed(static_cast<float>(row.status_button.child_index), 0.0f, 0.0f, 1.0f);
  EXPECT_TRUE(writer.tasks().at(&m).suspended);
  m.open_gate();
  ASSERT_TRUE(wait_for([&] { return status_count("compressionstatus") == 50; }));
  // Nothing signals that a thread stays idle, so the test allows 300 ms in which chunk 50 could
  // wrongly be started.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(status_count("compressionstatus"), 50u);
  EXPECT_EQ(m.highest_asked(), 49) << "the next chunk waits";
  EXPECT_TRUE(fs::exists(chunk_path(0)));
  EXPECT_FALSE(fs::exists(chunk_path(50)));

  // The same press on a suspended job resumes it.
  progress.child_changed(static_cast<float>(row.status_button.child_index), 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(row.status_button.text, "Running");
  ASSERT_TRUE(wait_for([&] { return m.complete.load(); }));
  // 50 statuses from before the pause and 70 after it: no frame is reported twice.
  EXPECT_EQ(status_count("compressionstatus"), 120u);
}

// Suspended while its last chunk is written, the job has nothing left to
// hold: it leaves the list once that chunk is done.
TEST_F(CacheWriterTest, AJobSuspendedDuringItsLastChunkLeavesTheList) {
  // 20 frames make a single chunk, so a suspension during frame 10 falls into the last one.
  test_medium m(folder, 20, 8, 8, false);
  m.gate_frame = 10;
  zvr_compressthread writer;
  writer.queue_medium(&m);
  ASSERT_TRUE(writer.start());
  ASSERT_TRUE(wait_for([&] { return m.was_asked(10); }));
  writer.set_suspended(&m, true);
  m.open_gate();
  ASSERT_TRUE(wait_for([&] { return m.complete.load(); }));
  EXPECT_TRUE(wait_for([&] { return writer.tasks().empty(); })) << "a suspended job without chunks stays listed";
}

TEST_F(CacheWriterTest, AFrameWithoutDataFailsItsChunkAndTheFileGoes) {
  // Declared before the writer, so it is destroyed after it and can take log records until the
  // writer has gone.
  zvr_test::log_capture log;
  test_medium m(folder, 60, 8, 8, false);
  m.never = {3};
  zvr_compressthread writer(300);  // the program waits k_frame_wait_ms
  EXPECT_EQ(zvr_compressthread::k_frame_wait_ms, 5000);
  writer.queue_medium(&m);
  ASSERT_TRUE(writer.start());
  // Frames 0 to 2 were written before the chunk failed, then the 10 of chunk 50.
  ASSERT_TRUE(wait_for([&] { return status_count("compressionstatus") == 13; }));
  ASSERT_TRUE(wait_for([&] { return writer.tasks().empty(); }));

  EXPECT_FALSE(fs::exists(chunk_path(0))) << "the partly written chunk is removed";
  EXPECT_EQ(read_chunk(chunk_path(50)).records().size(), 10u) << "the next chunk is written";
  // Chunk 50 is good, but the medium stays incomplete while chunk 0 is missing.
  EXPECT_FALSE(m.complete.load());
  EXPECT_TRUE(has_text(log, "no frame data during compression of frame 3" + chunk_path(0)));
  EXPECT_TRUE(has_text(log,
                       "Compression of shot_0001 frames 0-49 failed.\n"
                       "Built in encoder failed. Please use the standalone encoder."));
  // A chunk fails once, however many of its frames are left: here 47 of 50 were not written.
  EXPECT_EQ(status_count("compressionfailed"), 1u);
  for (int32_t f = 0; f < 60; ++f) EXPECT_EQ(m.get_frame(f)->state.load(), 0) << f;
  EXPECT_FALSE(m.was_asked(4)) << "the failed chunk stops at its missing frame";
}

TEST_F(CacheWriterTest, AChunkThatCannotBeOpenedIsReportedAndTheWriterGoesOn) {
  zvr_test::log_capture log;
  test_medium m(folder, 120, 8, 8, false);
  fs::create_directories(chunk_path(50));  // a folder where the chunk file should go
  zvr_compressthread writer;
  writer.queue_medium(&m);
  ASSERT_TRUE(writer.start());
  // Waits for the task to go and not for `complete`, which cannot come while chunk 50 is missing.
  ASSERT_TRUE(wait_for([&] { return writer.tasks().empty(); }));
  EXPECT_EQ(read_chunk(chunk_path(100)).records().size(), 20u) << "the chunk after it is written";
  EXPECT_EQ(status_count("compressionfailed"), 1u);
  // 50 frames of chunk 0 and 20 of chunk 100.
  EXPECT_EQ(status_count("compressionstatus"), 70u);
  EXPECT_TRUE(has_text(log, "compressor: cannot write cache file " + chunk_path(50)));
  EXPECT_TRUE(has_text(log, "Compression of shot_0001 frames 50-99 failed."));

  // And the thread still takes new work.
  fs::remove(chunk_path(50));
  // Frame 75 stands for all of chunk 50. Writing this one chunk completes the medium, since chunks
  // 0 and 100 are on disk from the first round.
  writer.queue_frames(&m, {75});
  ASSERT_TRUE(wait_for([&] { return m.complete.load(); }));
  EXPECT_EQ(read_chunk(chunk_path(50)).records().size(), 50u);
}

TEST_F(CacheWriterTest, ChunksAlreadyGoodCountAsDoneAndCompleteTheMedium) {
  {
    // This medium and its writer are gone before the second run starts, so the second pair has to
    // learn from the disk that the chunks are good.
    test_medium first(folder, 120, 8, 8, false);
    zvr_compressthread writer;
    writer.queue_medium(&first);
    ASSERT_TRUE(writer.start());
    ASSERT_TRUE(wait_for([&] { return first.complete.load(); }));
  }
  const auto written = fs::last_write_time(chunk_path(50));
  const std::size_t before = status_copy().size();

  test_medium again(folder, 120, 8, 8, false);
  zvr_compressthread writer;
  zvr_compressionprogress progress;
  writer.queue_medium(&again);
  progress.fill_jobs(writer);
  ASSERT_TRUE(writer.start());
  ASSERT_TRUE(wait_for([&] { return again.complete.load(); }));
  EXPECT_EQ(again.highest_asked(), -1) << "no frame is loaded to rewrite a good chunk";
  EXPECT_EQ(fs::last_write_time(chunk_path(50)), written);
  // Declared after the writer and the panel, so the lock is released before either of them is
  // destroyed.
  std::lock_guard<std::recursive_mutex> lock(progress.mutex);
  const t_compressionjob& row = *progress.rows_by_media.at(&again);
  EXPECT_EQ(row.status_button.text, "Done");
  EXPECT_EQ(row.progress_button.text, " 120/120");
  const std::vector<t_status> s = status_copy();
  // A chunk that is skipped sends one status instead of one per frame, so three chunks add three.
  ASSERT_EQ(s.size(), before + 3);
  EXPECT_FLOAT_EQ(s.back().value, 1.0f);
}

TEST_F(CacheWriterTest, RowsClearedOrRebuiltWhileWritingAreNeverUsed) {
  test_medium m(folder, 120, 8, 8, false);
  m.gate_frame = 20;
  zvr_compressthread writer;
  // Held by pointer so that it can be destroyed in the middle of the test while the writer goes
  // on.
  auto progress = std::make_unique<zvr_compressionprogress>();
  writer.queue_medium(&m);
  progress->fill_jobs(writer);
  ASSERT_TRUE(writer.start());
  ASSERT_TRUE(wait_for([&] { return m.was_asked(20); }));

  progress->clear_jobs();     // the writer is between frames of this medium
  progress->fill_jobs(writer);  // new rows, of which the writer knows nothing yet
  m.open_gate();
  // 60 lies beyond the gate and beyond chunk 0, so the writer has moved on to chunk 50 with the
  // new rows in place.
  ASSERT_TRUE(wait_for([&] { return status_count("compressionstatus") >= 60; }));
  {
    std::lock_guard<std::recursive_mutex> lock(progress->mutex);
    // The check follows the status at once, so the row has to count a frame before that frame's
    // status goes out.
    EXPECT_GE(progress->rows_by_media.at(&m)->done, 60) << "the new row follows the task";
  }
  progress.reset();  // gone while the writer still writes
  ASSERT_TRUE(wait_for([&] { return m.complete.load(); }));
}

TEST_F(CacheWriterTest, StatusRepliesReachARealListener) {
  zvr_test::udp_listener listener;
  ASSERT_TRUE(listener.ok());
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(listener.port()));
  // As the start-up wires it to the OSC module's reply sender: the bundle goes out as it is.
  set_cache_status_sender([&](const char* data, std::size_t size) {
    ::sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  });
  test_medium m(folder, 30, 8, 8, false);
  zvr_compressthread writer;
  writer.queue_medium(&m);
  ASSERT_TRUE(writer.start());
  ASSERT_TRUE(wait_for([&] { return m.complete.load(); }));
  std::vector<float> values;
  // An empty packet means that nothing came within the timeout, and ends the loop. The later waits
  // can be short because the writer has finished and its datagrams are already queued.
  for (std::vector<char> p = listener.receive(2000); !p.empty(); p = listener.receive(500)) {
    const t_status s = decode_status(p.data(), p.size());
    EXPECT_TRUE(s.well_formed);
    EXPECT_EQ(s.word, "compressionstatus");
    values.push_back(s.value);
  }
  // The thread has to stop before the sender is cleared and the socket closed, because the lambda
  // uses `fd` and `to` by reference.
  writer.stop();
  set_cache_status_sender(nullptr);
  ::close(fd);
  ASSERT_EQ(values.size(), 30u);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_FLOAT_EQ(values.back(), 1.0f);
}

}  // namespace
