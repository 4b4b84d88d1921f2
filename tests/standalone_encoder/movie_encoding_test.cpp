// A real movie through compress_video into its cache folder, read back by
// the main program's chunk reader.
#include <gtest/gtest.h>

#include <blockpack.h>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "dxt5_block_decoder.h"
#include "encoder_test_support.h"
#include "media/chunk_file.h"
#include "standalone_encoder/encoder_cache_files.h"
#include "standalone_encoder/encoding_job_thread.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;
using zvrse_test::le32;

constexpr int k_width = 1920;
constexpr int k_height = 1080;
constexpr int k_frames = 120;

// The 1080p clip, made once per test process.
const std::string& hd_clip() {
  // The static initialiser runs at the first call only. If ffmpeg fails it leaves an empty path,
  // which SetUp turns into a failure.
  static const std::string path = [] {
    const std::string dir = zvr_test::scratch_directory() + "clips/";
    fs::create_directories(dir);
    const std::string file = dir + "clip.mov";
    if (!zvrse_test::make_clip(file, k_width, k_height, k_frames)) return std::string();
    return file;
  }();
  return path;
}

// A copy of a clip in a folder of the test's own, so each test has its own cache folder.
std::string clip_in(const std::string& folder, const std::string& name = "clip.mov") {
  const std::string path = folder + name;
  fs::copy_file(hd_clip(), path, fs::copy_options::overwrite_existing);
  return path;
}

// Keeps the job as the encode left it, so its state can be checked after the thread object is
// gone.
struct t_encoded {
  wxString result;
  compressiontask job;
};

// Calls compress_video directly, so the cache is finished when this returns. The running flag has
// to be set first, or the job counts as cancelled.
t_encoded encode(const std::string& file, int32_t quality, bool overwrite = false) {
  zvrse_job_state state;
  state.running = true;
  zvrse_compressthread thread(nullptr, state);
  t_encoded out{wxString(), compressiontask(wxString::FromUTF8(file))};
  out.job.quality = quality;
  out.job.overwrite = overwrite;
  out.result = thread.compress_video(out.job);
  return out;
}

// The accessors are members, so the config and the heap exist before SetUp and outlast TearDown,
// which removes the config files.
class MovieEncodingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(hd_clip().empty()) << "ffmpeg could not make the clip";
    // The name of a parameterised test ends in its case's suffix, so each quality works in a
    // folder of its own.
    dir_ = zvrse_test::fresh_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { zvr_test::remove_config_files(); }
  // The folder is the movie's name without its dot, clip.mov giving clipmov. Callers append file
  // names directly, so the closing slash is needed.
  std::string cache() const { return dir_ + "cache/clipmov/"; }

  SingletonAccessor<zvr_config> cfg_;
  SingletonAccessor<zvr_heapmanager> heap_;
  std::string dir_;
};

struct t_quality_case {
  int32_t quality;
  const char* codec;
  double min_psnr;  // DXT5 only: the worst frame of testsrc2 measured 38.6 dB
};

class MovieEncodingQualities : public MovieEncodingTest, public ::testing::WithParamInterface<t_quality_case> {};

}  // namespace

// Checks the cache in three steps: the raw bytes of each chunk, the info file, then every frame
// through the reader against ffmpeg's decoding of the same movie.
TEST_P(MovieEncodingQualities, ThreeChunksWithTheirHeadersAndFramesTheReaderTakes) {
  const t_quality_case c = GetParam();
  const std::string movie = clip_in(dir_);
  const t_encoded run = encode(movie, c.quality);
  ASSERT_EQ(run.result, "No error");
  EXPECT_EQ(run.job.state, compressiontask::ready);

  // Three chunks of 50, 50 and 20 frames, headed byte by byte as the encoder heads them.
  const int32_t expected_frames[] = {50, 50, 20};
  for (int k = 0; k < 3; ++k) {
    // A chunk is named after its first frame: __0, __50 and __100.
    const std::string path = cache() + "__" + std::to_string(k * 50) + ".zvc";
    const std::vector<uint8_t> bytes = zvrse_test::read_file(path);
    // The header takes 333 bytes, so this must hold before the fixed offsets below are read.
    ASSERT_GT(bytes.size(), 333u) << path;
    // Ten bytes are the nine letters and their terminating zero; the loop after it covers the rest
    // of the 32-byte field.
    EXPECT_EQ(std::memcmp(bytes.data(), "zorvander\0", 10), 0);
    for (std::size_t b = 10; b < 32; ++b) EXPECT_EQ(bytes[b], 0) << "magic padding " << b;
    EXPECT_EQ(le32(bytes, 32), 5);
    EXPECT_EQ(le32(bytes, 36), 3202);
    EXPECT_EQ(le32(bytes, 44), expected_frames[k]);
    EXPECT_EQ(le32(bytes, 48), 333);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[52]), 4), c.codec);
    EXPECT_EQ(le32(bytes, 56), k_width);
    EXPECT_EQ(le32(bytes, 60), k_height);
    EXPECT_EQ(le32(bytes, 64), 40000) << "25 frames per second";
    // The path is stored as zero-terminated text between offsets 68 and 324, which leaves it 256
    // bytes.
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[68]), path.c_str());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[324]), 3), "osx");
    for (std::size_t b = 327; b <= 332; ++b) EXPECT_EQ(bytes[b], 0) << "byte " << b;
    // The records follow each other to the file's end, one per frame.
    int64_t at = 333;
    int32_t records = 0;
    while (at < static_cast<int64_t>(bytes.size())) {
      // A record opens with the absolute file offset of the next one, not with its own length; the
      // last points at the file's end. Requiring more than at + 4 leaves room for data behind the
      // link and makes the loop advance, so a bad link cannot keep it running.
      const int32_t next = le32(bytes, static_cast<std::size_t>(at));
      ASSERT_GT(next, at + 4);
      at = next;
      ++records;
    }
    // Fails if the last link points past the end, which the loop condition alone would accept.
    EXPECT_EQ(at, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(records, expected_frames[k]);
  }
  EXPECT_FALSE(fs::exists(cache() + "__150.zvc"));
  // The duration is in milliseconds here, 40, while the chunk headers hold 40000 microseconds.
  const std::vector<uint8_t> info = zvrse_test::read_file(cache() + "zvrvideoinfo.zvrvideoinfo");
  EXPECT_EQ(std::string(info.begin(), info.end()),
            "<ZVRVideoinfo zvrversion=\"3202\">\n    <videoinfo width=\"1920\" height=\"1080\" length=\"120\" "
            "millisperframe=\"40\" />\n</ZVRVideoinfo>\n");

  // The main program's reader takes every chunk; the frames are the source's.
  zvrse_test::chunk_medium medium(k_width, k_height, k_frames, cache());
  zvrse_test::ffmpeg_frames source(movie, k_width, k_height);
  const bool lossless = c.quality == compressiontask::lossless;
  // Lossless frames take four bytes a pixel; the others stay DXT5 blocks and are decoded before
  // they are measured.
  std::vector<uint8_t> unpacked(lossless ? k_width * k_height * 4 : blockpack_dxt5_size(k_width, k_height));
  std::vector<uint8_t> original;
  double worst = 99.0;
  // ffmpeg's frames come in sequence and the reader's by index, so exactly one next() per turn
  // keeps the two in step.
  for (int32_t f = 0; f < k_frames; ++f) {
    ASSERT_TRUE(source.next(original)) << "ffmpeg frame " << f;
    ASSERT_TRUE(medium.frame(f, unpacked)) << "frame " << f;
    if (lossless) {
      // B, G, R, A as decoded, bottom row first.
      for (int y = 0; y < k_height; ++y)
        ASSERT_EQ(std::memcmp(unpacked.data() + static_cast<std::size_t>(y) * k_width * 4,
                              original.data() + static_cast<std::size_t>(k_height - 1 - y) * k_width * 4, k_width * 4),
                  0)
            << "frame " << f << " row " << y;
    } else {
      const std::vector<uint8_t> rgba = blockpack::decode_dxt5_image(unpacked.data(), k_width, k_height);
      // Keeps the lowest value of all frames, so one bad frame fails the test where an average
      // could hide it.
      worst = std::min(worst, zvrse_test::psnr_rgb(rgba, original, k_width, k_height));
    }
  }
  EXPECT_FALSE(source.next(original)) << "the source has more frames than the cache";
  if (!lossless) {
    EXPECT_GE(worst, c.min_psnr);
  }
  std::printf("quality %d: worst PSNR %.2f dB\n", c.quality, worst);
}

// The suffix is the quality number, and gtest needs unique names, so a quality can appear only
// once in this list.
INSTANTIATE_TEST_SUITE_P(
    Qualities, MovieEncodingQualities,
    ::testing::Values(t_quality_case{compressiontask::fast, "zvr6", 35.0},
                      t_quality_case{compressiontask::good, "zvr6", 35.0},
                      t_quality_case{compressiontask::high_quality, "zvr6", 35.0},
                      t_quality_case{compressiontask::ultra_quality, "zvr6", 35.0},
                      t_quality_case{compressiontask::lossless, "zvr5", 0.0}),
    [](const ::testing::TestParamInfo<t_quality_case>& info) { return "quality" + std::to_string(info.param.quality); });
