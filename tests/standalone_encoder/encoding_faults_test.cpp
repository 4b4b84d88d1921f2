// compress_video's refusals, its skipping of chunks that exist, and what a
// cancelled or failing job leaves in the cache folder.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "encoder_test_support.h"
#include "standalone_encoder/encoder_movie_source.h"
#include "standalone_encoder/encoding_job_thread.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;
using zvrse_test::le32;

constexpr int k_frames = 120;

// Small clips made once per process: 64 x 48 (120 and 100 frames) and 18 x 12.
std::string clip(const std::string& name, int width, int height, int frames) {
  const std::string dir = zvr_test::scratch_directory() + "clips/";
  fs::create_directories(dir);
  const std::string path = dir + name;
  if (!fs::exists(path) && !zvrse_test::make_clip(path, width, height, frames)) return std::string();
  return path;
}

// Sees every posted event on the thread that posts it, so a test can act in
// the middle of a job.
class watching_handler : public wxEvtHandler {
 public:
  std::function<void(const wxCommandEvent&)> on_event;
  std::vector<wxString> status_texts;
  void QueueEvent(wxEvent* event) override {
    const auto* command = dynamic_cast<wxCommandEvent*>(event);
    if (command && command->GetEventType() == zvrse_evt_status_text) status_texts.push_back(command->GetString());
    if (command && on_event) on_event(*command);
    delete event;
  }
};

class EncodingFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = zvrse_test::fresh_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    state_.running = true;
  }
  void TearDown() override {
    zvrse_movie_source::read_fault() = nullptr;
    zvr_test::remove_config_files();
  }
  // The named small clip copied into the test's folder.
  std::string movie(const std::string& name = "small.mov", int width = 64, int height = 48, int frames = k_frames) {
    const std::string source = clip(name, width, height, frames);
    EXPECT_FALSE(source.empty()) << "ffmpeg could not make " << name;
    fs::copy_file(source, dir_ + name, fs::copy_options::overwrite_existing);
    return dir_ + name;
  }
  // A 64 x 48 clip of 24 frames at a rate, in the test's folder.
  std::string clip_at(const std::string& name, int rate) {
    EXPECT_TRUE(zvrse_test::make_clip(dir_ + name, 64, 48, 24, rate));
    return dir_ + name;
  }
  wxString encode(const std::string& file, int32_t quality = compressiontask::lossless, bool overwrite = false) {
    zvrse_compressthread thread(&events_, state_);
    job_ = compressiontask(wxString::FromUTF8(file));
    job_.quality = quality;
    job_.overwrite = overwrite;
    return thread.compress_video(job_);
  }
  // What the cache folder holds, by name.
  std::vector<std::string> listing(const std::string& folder) const {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  SingletonAccessor<zvr_config> cfg_;
  SingletonAccessor<zvr_heapmanager> heap_;
  zvrse_job_state state_;
  watching_handler events_;
  compressiontask job_;
  std::string dir_;
};

}  // namespace

TEST_F(EncodingFaultsTest, RefusalsLeaveTheJobInError) {
  struct t_case {
    const char* why;
    std::string file;
    int32_t quality;
    bool running;
    const char* result;
  };
  const std::string odd = movie("odd.mov", 18, 12, 10);
  const std::string fast = clip_at("fast.mov", 120);
  const std::string hundred = clip_at("rate100.mov", 100);
  const t_case cases[] = {
      {"a file that is not there", dir_ + "missing.mov", compressiontask::fast, true,
       "FFMPeg open error: file cannot be opened"},
      {"a picture that cannot be loaded", dir_ + "missing.png", compressiontask::fast, true, "FreeImage open error"},
      {"18 x 12 is no multiple of 4 for DXT5", odd, compressiontask::fast, true,
       "Compressed media must be multiple of four in width and height.\nUse 'Lossless' or rescale media."},
      {"paused before the pre-run ends", odd, compressiontask::lossless, false, "User canceled first decoding loop"},
      {"120 frames per second over 200 ms and 24 frames: 8 ms", fast, compressiontask::fast, true,
       "Detected video framerate above 100 FPS / suspect damaged video"},
  };
  for (const t_case& c : cases) {
    state_.running = c.running;
    EXPECT_EQ(encode(c.file, c.quality), c.result) << c.why;
    EXPECT_EQ(job_.state, compressiontask::error) << c.why;
  }
  state_.running = true;
  EXPECT_EQ(encode(odd, compressiontask::lossless), "No error") << "Lossless takes any size";
  EXPECT_EQ(job_.state, compressiontask::ready);
  EXPECT_EQ(encode(hundred, compressiontask::fast), "No error") << "100 frames per second: 10 ms, accepted";
  EXPECT_EQ(le32(zvrse_test::read_file(dir_ + "cache/rate100mov/__0.zvc"), 64), 10000);
}

TEST_F(EncodingFaultsTest, PreRunCountsEveryFifthFrameAndTheEncodeEveryTenth) {
  ASSERT_EQ(encode(movie(), compressiontask::fast), "No error");
  std::vector<wxString> expected;
  for (int n = 5; n <= k_frames; n += 5) expected.push_back(wxString::Format("Prerun, Frame %d", n));
  for (int n = 10; n <= k_frames; n += 10) expected.push_back(wxString::Format("Compress, Frame %d", n));
  EXPECT_EQ(events_.status_texts, expected);
}

TEST_F(EncodingFaultsTest, AMovieOfWholeChunksEndsWithAnEmptyChunk) {
  const std::string file = movie("hundred.mov", 64, 48, 100);
  ASSERT_EQ(encode(file), "No error");
  const std::vector<uint8_t> last = zvrse_test::read_file(dir_ + "cache/hundredmov/__100.zvc");
  ASSERT_EQ(last.size(), 332u) << "a header and no record";
  EXPECT_EQ(le32(last, 44), 0);
  EXPECT_EQ(le32(zvrse_test::read_file(dir_ + "cache/hundredmov/__50.zvc"), 44), 50);
}

TEST_F(EncodingFaultsTest, ExistingChunksAreSkippedUnlessOverwritten) {
  const std::string file = movie();
  const std::string cache = dir_ + "cache/smallmov/";
  fs::create_directories(cache);
  { std::ofstream(cache + "__50.zvc") << "kept"; }
  ASSERT_EQ(encode(file), "No error");
  EXPECT_EQ(fs::file_size(cache + "__50.zvc"), 4u) << "skipped";
  // The chunk after the skipped one still holds its own frames: the skip read past 50 of them.
  zvrse_test::chunk_medium medium(64, 48, k_frames, cache);
  std::vector<uint8_t> frame(64 * 48 * 4), reference(64 * 48 * 4);
  zvrse_test::ffmpeg_frames source(file, 64, 48);
  for (int f = 0; f <= 100; ++f) ASSERT_TRUE(source.next(reference));
  ASSERT_TRUE(medium.frame(100, frame));
  EXPECT_EQ(std::memcmp(frame.data(), reference.data() + 47 * 64 * 4, 64 * 4), 0) << "bottom row of frame 100";

  ASSERT_EQ(encode(file, compressiontask::lossless, true), "No error");
  EXPECT_GT(fs::file_size(cache + "__50.zvc"), 333u) << "written again";
}

TEST_F(EncodingFaultsTest, ADecoderErrorWhileSkippingIsAFailure) {
  const std::string file = movie();
  const std::string cache = dir_ + "cache/smallmov/";
  fs::create_directories(cache);
  { std::ofstream(cache + "__0.zvc") << "kept"; }
  // The second open is the encode loop's: its 10th read fails inside the skipped chunk.
  zvrse_movie_source::read_fault() = [](int32_t opens, int32_t reads) { return opens == 2 && reads == 10 ? 12 : 0; };
  EXPECT_EQ(encode(file), "FFMPeg decoding error: decoding failed");
  EXPECT_EQ(job_.state, compressiontask::error);
  EXPECT_FALSE(fs::exists(cache + "zvrvideoinfo.zvrvideoinfo"));
}

TEST_F(EncodingFaultsTest, ACancelledJobLeavesNoChunkThatClaimsMissingFrames) {
  const std::string file = movie();
  const std::string cache = dir_ + "cache/smallmov/";
  // Paused once frame 70 is written: chunk 0 is whole, chunk 50 holds 20 of its 50 frames.
  events_.on_event = [this](const wxCommandEvent& e) {
    if (e.GetString() == "Compress, Frame 70") state_.running = false;
  };
  EXPECT_EQ(encode(file), "User canceled second encoding loop");
  EXPECT_EQ(job_.state, compressiontask::error);
  EXPECT_EQ(listing(cache), std::vector<std::string>{"__0.zvc"});
  EXPECT_EQ(le32(zvrse_test::read_file(cache + "__0.zvc"), 44), 50);

  // Run again without overwrite: chunk 0 is read past, the rest is written.
  events_.on_event = nullptr;
  state_.running = true;
  ASSERT_EQ(encode(file), "No error");
  EXPECT_EQ(listing(cache), (std::vector<std::string>{"__0.zvc", "__100.zvc", "__50.zvc", "zvrvideoinfo.zvrvideoinfo"}));
  zvrse_test::chunk_medium medium(64, 48, k_frames, cache);
  zvrse_test::ffmpeg_frames source(file, 64, 48);
  std::vector<uint8_t> frame(64 * 48 * 4), reference;
  for (int f = 0; f < k_frames; ++f) {
    ASSERT_TRUE(source.next(reference));
    ASSERT_TRUE(medium.frame(f, frame)) << f;
    ASSERT_EQ(std::memcmp(frame.data(), reference.data() + 47 * 64 * 4, 64 * 4), 0) << "frame " << f;
  }
}

TEST_F(EncodingFaultsTest, WritesThatFailEndTheJobInError) {
  const std::string file = movie();
  const std::string cache = dir_ + "cache/smallmov/";

  // A full disk: files may not grow past 64 KiB, so the first chunk's
  // records fail (EFBIG, as ENOSPC would) and nothing is left under a chunk's name.
  {
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const wxString result = encode(file);
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_EQ(result, "Cannot write cache files");
    EXPECT_EQ(job_.state, compressiontask::error);
    EXPECT_TRUE(listing(cache).empty());
  }
  // The video-information file cannot replace a folder of its name.
  {
    fs::create_directories(cache + "zvrvideoinfo.zvrvideoinfo");
    EXPECT_EQ(encode(file), "Cannot write video info file");
    EXPECT_EQ(job_.state, compressiontask::error);
    fs::remove_all(cache);
  }
  // A file where the cache folder belongs: no chunk can be created.
  {
    fs::remove_all(dir_ + "cache");
    { std::ofstream(dir_ + "cache") << "in the way"; }
    EXPECT_EQ(encode(file), "Cannot create cache files");
    EXPECT_EQ(job_.state, compressiontask::error);
  }
}

TEST_F(EncodingFaultsTest, AMovieThatEndsEarlierThanItsPreRunCountedKeepsNoShortChunk) {
  const std::string file = movie();
  const std::string cache = dir_ + "cache/smallmov/";
  // The encode loop's stream ends after 109 frames: chunk 100 would announce 20 and hold 9.
  zvrse_movie_source::read_fault() = [](int32_t opens, int32_t reads) { return opens == 2 && reads >= 110 ? 5 : 0; };
  EXPECT_EQ(encode(file), "FFMPeg decoding error: fewer frames than the first pass counted");
  EXPECT_EQ(job_.state, compressiontask::error);
  EXPECT_EQ(listing(cache), (std::vector<std::string>{"__0.zvc", "__50.zvc"}));
}
