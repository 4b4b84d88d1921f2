// Image sequences: the file pattern, the frames found, and a sequence encoded.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "encoder_test_support.h"
#include "standalone_encoder/encoding_job_thread.h"
#include "standalone_encoder/image_sequence.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;
using zvrse_test::le32;

}  // namespace

// Each trailing digit becomes one question mark and the folder is dropped, so the pattern keeps
// the count of digits: 0007 gives four marks, and a name made only of digits keeps nothing but
// marks and its extension.
TEST(ImageSequence, PatternReplacesTheTrailingDigits) {
  const struct {
    const char* file;
    const char* pattern;
  } cases[] = {
      {"/a/shot_0007.png", "shot_????.png"},
      {"/a/clip.png", "clip.png"},   // no digits: the picture alone
      {"/a/take-12.tif", "take???.tif"},  // a sign passes the number test too
      {"/a/0042.jpg", "????.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(zvrse_sequence_pattern(wxFileName(c.file)), c.pattern) << c.file;
}

TEST(ImageSequence, EncodesEveryMatchingFileInNameOrder) {
  SingletonAccessor<zvr_config> cfg;
  SingletonAccessor<zvr_heapmanager> heap;
  const std::string dir = zvrse_test::fresh_folder("sequence");
  ASSERT_TRUE(zvrse_test::run("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=32x32:rate=25 -frames:v 6 "
                              "-start_number 1 '" + dir + "shot_%04d.png'"));
  // A picture of another size is rescaled; other names and folders are not frames.
  ASSERT_TRUE(zvrse_test::run("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=64x48 -frames:v 1 '" + dir +
                              "shot_0007.png'"));
  fs::copy_file(dir + "shot_0001.png", dir + "shot_01.png");
  fs::create_directories(dir + "shot_0009.png");

  // The list starts at shot_0001 although shot_0003 is passed: any frame of the sequence stands
  // for all of it. Six generated pictures and the 64x48 one make seven.
  const wxArrayString files = zvrse_sequence_files(wxFileName(wxString::FromUTF8(dir + "shot_0003.png")));
  ASSERT_EQ(files.size(), 7u);
  EXPECT_EQ(files[0], wxString::FromUTF8(dir + "shot_0001.png"));
  EXPECT_EQ(files[6], wxString::FromUTF8(dir + "shot_0007.png"));

  zvrse_job_state state;
  state.running = true;
  zvrse_compressthread thread(nullptr, state);
  // Microseconds made from whole milliseconds: 1000 / 30 is 33.3, cut to 33, hence 33000.
  const int32_t usec[6] = {40000, 33000, 20000, 16000, 13000, 10000};  // 1000 / rate, truncated
  for (int32_t index = 0; index < 6; ++index) {
    compressiontask job(wxString::FromUTF8(dir + "shot_0003.png"));
    job.quality = compressiontask::lossless;
    job.fps_index = index;
    // Every pass writes the same __0.zvc, so each must replace the file of the rate before it for
    // the check at offset 64 to hold.
    job.overwrite = true;
    ASSERT_EQ(thread.compress_video(job), "No error");
    // The cache folder is named after the picture passed in, without its dot, not after the first
    // frame.
    const std::vector<uint8_t> chunk = zvrse_test::read_file(dir + "cache/shot_0003png/__0.zvc");
    ASSERT_GT(chunk.size(), 333u);
    EXPECT_EQ(le32(chunk, 44), 7);
    EXPECT_EQ(le32(chunk, 56), 32);
    EXPECT_EQ(le32(chunk, 64), usec[index]) << "rate index " << index;
  }

  // The frames in name order, pixel for pixel as decoded, bottom row first.
  zvrse_test::chunk_medium medium(32, 32, 7, dir + "cache/shot_0003png/");
  std::vector<uint8_t> frame(32 * 32 * 4);
  // Only the six 32x32 pictures can be compared byte for byte; the seventh was rescaled and is
  // merely read.
  for (int f = 0; f < 6; ++f) {
    const std::string png = dir + "shot_000" + std::to_string(f + 1) + ".png";
    zvrse_test::ffmpeg_frames decoded(png, 32, 32);
    std::vector<uint8_t> reference;
    ASSERT_TRUE(decoded.next(reference));
    ASSERT_TRUE(medium.frame(f, frame)) << f;
    for (int y = 0; y < 32; ++y)
      ASSERT_EQ(std::memcmp(frame.data() + y * 32 * 4, reference.data() + (31 - y) * 32 * 4, 32 * 4), 0)
          << "frame " << f << " row " << y;
  }
  EXPECT_TRUE(medium.frame(6, frame)) << "the rescaled picture";

  // The thread was built on this same state object, so clearing the flag here reaches it and the
  // next call reports a cancel.
  state.running = false;
  compressiontask paused(wxString::FromUTF8(dir + "shot_0003.png"));
  paused.quality = compressiontask::lossless;
  EXPECT_EQ(thread.compress_video(paused), "User canceled second encoding loop") << "a sequence has no pre-run";
}
