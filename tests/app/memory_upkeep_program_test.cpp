// A long picture folder, written into frame-cache chunks by the program's
// own cache writer, played by a clip on a layer of the running program with
// a low memory budget: the memory upkeep keeps only the chunks around the
// playhead loaded, and the frames ahead of it are neither thrown away nor
// read again, so every frame is still shown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "clips/clip.h"
#include "core/modal_answers.h"
#include "media/cache_loader.h"
#include "media/cache_reader.h"
#include "media/cached_media.h"
#include "media/chunk_file.h"
#include "media/frame_slot.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "media/memcachefile.h"
#include "program_test.h"
#include "show/layer.h"
#include "show/track_manager.h"
#include "test_environment.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZVR_ADDRESS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZVR_ADDRESS_SANITIZED 1
#endif

namespace {

namespace fs = std::filesystem;

// Small pictures, many of them: 20 chunks of about 1.5 MB each.
constexpr int k_width = 256, k_height = 192, k_frames = 1000;
constexpr int k_chunks = k_frames / k_chunk_frames;
constexpr int k_budget_mb = 2;
// The default look-ahead of 8 seconds at 25 frames a second spans at most
// five chunks; the loader may have read one more in the second between two
// upkeeps. Two more for slack, and still far from the whole movie.
constexpr int k_most_chunks_loaded = 8;

// Frame n shows its number as the colour of a box in the middle (steps that
// JPEG and DXT5 keep apart) on colour noise, which the chunks cannot pack
// away, so each chunk holds close to its full DXT5 size.
std::array<int, 3> colour_of(int n) { return {n % 10 * 24, n / 10 % 15 * 16, n / 150 * 24}; }

bool make_pictures(const fs::path& folder) {
  fs::create_directories(folder);
  // The box lies on whole JPEG and DXT blocks.
  const std::string size = std::to_string(k_width) + "x" + std::to_string(k_height);
  const std::string box_at = std::to_string(k_width / 2 - 16) + ":" + std::to_string(k_height / 2 - 16);
  const std::string command =
      "ffmpeg -nostdin -v error -y -f lavfi -i 'color=c=gray:s=" + size +
      ":r=25,format=rgb24,noise=alls=100:allf=t+u' -f lavfi -i "
      "\"nullsrc=s=32x32:r=25,format=rgb24,geq=r='mod(N\\,10)*24':g='mod(trunc(N/10)\\,15)*16':b='trunc(N/150)*24'\" "
      "-filter_complex '[0][1]overlay=" + box_at + ":format=rgb' -frames:v " + std::to_string(k_frames) +
      " -q:v 4 -start_number 0 '" + (folder / "shot_%04d.jpg").string() + "'";
  char last[32];
  std::snprintf(last, sizeof last, "shot_%04d.jpg", k_frames - 1);
  return std::system(command.c_str()) == 0 && fs::exists(folder / last);
}

// The resident set of this process in bytes.
int64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
}

struct t_loaded {
  std::set<int32_t> starts;
  int64_t bytes = 0;
};
t_loaded loaded_chunks(const zvr_cached_media* medium) {
  t_loaded loaded;
  std::lock_guard<std::recursive_mutex> lock(chunk_index_mutex());
  const auto found = chunk_index().find(medium);
  if (found == chunk_index().end()) return loaded;
  for (const auto& chunk : found->second) {
    loaded.starts.insert(chunk.first);
    loaded.bytes += chunk.second->file_size;
  }
  return loaded;
}

// How often the loader thread read each chunk file; set before the program
// starts and cleared after it ended, so the hook never changes under the loader.
class read_counter {
 public:
  read_counter() {
    cache_reader_before_read() = [this](const wxString& path) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++reads_[std::string(path.utf8_str())];
    };
  }
  ~read_counter() { cache_reader_before_read() = nullptr; }
  read_counter(const read_counter&) = delete;
  read_counter& operator=(const read_counter&) = delete;
  std::map<std::string, int> reads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, int> reads_;  // mutex_; written by the loader thread
};

class MemoryUpkeepProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    folder_ = fs::path(zvr_test::scratch_directory()) / "long-shots";
    ASSERT_TRUE(make_pictures(folder_)) << "ffmpeg cannot make the pictures";
    reads_ = std::make_unique<read_counter>();
    start_program(k_width, k_height, {{"/memory/", "scheme", "fixed"},
                                      {"/memory/fixed/", "amount", std::to_string(k_budget_mb)},
                                      // Ticks every 10 ms of real time; each frame still steps the clock 40 ms.
                                      {"/performance/", "framerate", "100"},
                                      // Less to draw each frame.
                                      {"/windows/main/", "sizeX", "400"},
                                      {"/windows/main/", "sizeY", "300"},
                                      {"/windows/out/", "showoutwin", "0"}});
  }
  void TearDown() override {
    program_test::TearDown();
    reads_.reset();  // the loader thread is gone with the program
  }
  void drop_test_objects() override { clip_.reset(); }

  fs::path folder_;
  std::unique_ptr<read_counter> reads_;
  std::unique_ptr<zvr_clip> clip_;
};

TEST_F(MemoryUpkeepProgram, ALongCachedMovieKeepsOnlyTheChunksAroundThePlayheadLoaded) {
  make_current();
  zvr_modal_answers::queue_result(wxID_YES);  // "an image sequence?"
  zvr_modal_answers::queue_result(wxID_OK);   // "Compress To Hardware": Import
  zvr_cached_media* medium = g_globalmediacache->get_media(wxString::FromUTF8((folder_ / "shot_0000.jpg").string()));
  ASSERT_NE(medium, nullptr);
  ASSERT_EQ(medium->get_type(), media_kind::picture_folder);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the compression question was asked";
  ASSERT_EQ(medium->frame_count, static_cast<uint32_t>(k_frames));

  // The program's writer makes the chunks while the frames go on.
  const auto writing_ends = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (medium->cache_complete.load() == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), writing_ends) << "the cache writer does not finish";
    ASSERT_TRUE(frame());
  }
  const int64_t chunk_bytes = static_cast<int64_t>(
      fs::file_size(fs::path(std::string(medium->cache_folder.GetPath().utf8_str())) / "__50.zvc"));
  // DXT5 is a byte a pixel; the noise keeps the packing from taking much of it.
  ASSERT_GT(chunk_bytes, static_cast<int64_t>(k_width * k_height * k_chunk_frames / 2))
      << "the chunks pack their frames away";

  clip_ = std::make_unique<zvr_clip>();
  clip_->set_media(medium, true);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0).get());

  // A time and a quarter through the movie, a frame at a time.
  const int plays = k_frames * 5 / 4;
  int shown = 0, most_loaded = 0;
  int64_t most_bytes = 0, resident_start = 0, resident_most = 0;
  std::set<int32_t> unloaded_behind;  // chunks seen loaded, then gone
  std::set<int32_t> seen_loaded;
  for (int i = 0; i < plays; ++i) {
    ASSERT_TRUE(frame());
    const int n = static_cast<int>(std::lround(clip_->sync_values.current_frame.load()));
    const std::array<int, 3> seen = output_centre();
    for (int d = -1; d <= 1; ++d)
      if (near_rgb(seen, colour_of((n + d + k_frames) % k_frames), 10)) {
        ++shown;
        break;
      }
    const t_loaded loaded = loaded_chunks(medium);
    for (const int32_t start : seen_loaded)
      if (!loaded.starts.count(start)) unloaded_behind.insert(start);
    seen_loaded.insert(loaded.starts.begin(), loaded.starts.end());
    // The first seconds settle: what the writer left and the first read-ahead.
    if (i == 250) resident_start = resident_bytes();
    if (i < 250) continue;
    most_loaded = std::max(most_loaded, static_cast<int>(loaded.starts.size()));
    most_bytes = std::max(most_bytes, loaded.bytes);
    resident_most = std::max(resident_most, resident_bytes());
  }

  // Bounded: a few chunks around the playhead, never the whole movie.
  EXPECT_EQ(seen_loaded.size(), static_cast<std::size_t>(k_chunks)) << "the playback went through every chunk";
  EXPECT_GE(unloaded_behind.size(), static_cast<std::size_t>(k_chunks - k_most_chunks_loaded));
  EXPECT_LE(most_loaded, k_most_chunks_loaded);
  EXPECT_LE(most_bytes, k_most_chunks_loaded * chunk_bytes);
  EXPECT_GE(most_loaded, 2) << "the loader reads ahead of the playhead";
  const int64_t resident_growth = resident_most - resident_start;
  RecordProperty("resident_growth_kb", static_cast<int>(resident_growth / 1024));
  RecordProperty("most_chunks_loaded", most_loaded);
#if !defined(ZVR_ADDRESS_SANITIZED)
  // Every chunk kept would be about 20 MB more. (The sanitizer holds freed
  // blocks back for a while: there only the chunks are counted.)
  EXPECT_LT(resident_growth, k_chunks / 3 * chunk_bytes) << "resident memory grows with the movie";
#endif

  // What stays loaded is what the clip asks for, through the collector the
  // program installed: the chunks of its look-ahead, and hardly more.
  std::vector<int32_t> wanted;
  ASSERT_TRUE(collect_clip_chunks(clip_.get(), wanted, -1)) << "the program's collector does not ask the clip";
  std::set<int32_t> wanted_starts;
  for (const int32_t frame : wanted) wanted_starts.insert(chunk_first_frame(frame));
  const auto has_wanted = [&] {
    const t_loaded now = loaded_chunks(medium);
    for (const int32_t start : wanted_starts)
      if (!now.starts.count(start)) return false;
    return true;
  };
  // The loader thread runs at a low priority: on a machine busy with other
  // work it may get no time for seconds. The bound only ends a hang.
  EXPECT_TRUE(zvr_test::pump_until(has_wanted, 30000)) << "a chunk the clip needs is not loaded";
  EXPECT_LE(loaded_chunks(medium).starts.size(), wanted_starts.size() + 2);

  // No thrash: a chunk still ahead is not thrown away, so the frames keep
  // coming and each chunk is read about once per time through.
  EXPECT_GE(shown, plays * 98 / 100) << "frames not shown while playing";
  int most_reads = 0;
  for (const auto& entry : reads_->reads()) most_reads = std::max(most_reads, entry.second);
  EXPECT_LE(most_reads, 3) << "a chunk is read again and again";
}

}  // namespace
