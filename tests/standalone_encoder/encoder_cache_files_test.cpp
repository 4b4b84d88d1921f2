// Chunk names, the cache folder rule, the chunk header bytes and the
// partial-file discipline of the encoder's cache files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/replacing_file.h"
#include "core/singleton.h"
#include "encoder_test_support.h"
#include "standalone_encoder/encoder_cache_files.h"
#include "standalone_encoder/compression_task.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;
using zvrse_test::le32;

// Writes cache files into a folder made for each test and checks their names, bytes and sizes on
// disk. A chunk goes through zvrse_chunk_output in a fixed order: open, then the header or
// records, then commit, after which the file can be read under its final name. The configuration
// accessor is held for the whole test because the cache folder rule reads its relpath from there.
class EncoderCacheFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests append file names directly to dir_, so it has to end in a slash.
    dir_ = zvrse_test::fresh_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    // The accessor is let go before the configuration files are removed.
    cfg_.reset();
    zvr_test::remove_config_files();
  }
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
  std::string dir_;
};

}  // namespace

TEST(EncoderChunkNames, FramesMapToTheirChunk) {
  const struct {
    int32_t frame, start;
    const char* name;
  } cases[] = {{0, 0, "__0.zvc"}, {49, 0, "__0.zvc"}, {50, 50, "__50.zvc"}, {137, 100, "__100.zvc"}};
  // The chunk start is the frame rounded down to a multiple of 50: 137 / 50 is 2, and 2 * 50 is
  // 100. Frames 49 and 50 sit on either side of a boundary.
  for (const auto& c : cases) {
    EXPECT_EQ(zvrse_chunk_start(c.frame), c.start) << c.frame;
    EXPECT_EQ(zvrse_chunk_file_name(c.frame), c.name) << c.frame;
  }
}

TEST_F(EncoderCacheFilesTest, TheCacheFolderFollowsRelpathAndIsMade) {
  // The folder is named after the file with its dot left out, so clip.mov gives clipmov.
  EXPECT_EQ(zvrse_cache_folder(wxFileName(wxString::FromUTF8(dir_ + "clip.mov"))).GetFullPath(),
            wxString::FromUTF8(dir_ + "cache/clipmov/"));
  EXPECT_TRUE(fs::is_directory(dir_ + "cache/clipmov"));
  (**cfg_).set_string("/filecache/", "relpath", "cache2");
  EXPECT_EQ(zvrse_cache_folder(wxFileName(wxString::FromUTF8(dir_ + "b.mov"))).GetFullPath(),
            wxString::FromUTF8(dir_ + "cache2/bmov/"));
  EXPECT_EQ(zvrse_cache_folder(wxFileName(wxString::FromUTF8(dir_ + "shot_0007.png"))).GetFullPath(),
            wxString::FromUTF8(dir_ + "cache2/shot_0007png/"));
}

TEST_F(EncoderCacheFilesTest, HeaderBytesPerQualityAndFrameCount) {
  const struct {
    int32_t quality, total, first, frames;
    const char* codec;
  } cases[] = {
      {compressiontask::lossless, 120, 100, 20, "zvr5"},
      {compressiontask::fast, 120, 50, 50, "zvr6"},
      {compressiontask::ultra_quality, 100, 100, 0, "zvr6"},
  };
  // The frame count is what remains after the first frame, capped at 50: 120 - 100 gives 20, 120 -
  // 50 = 70 gives 50, and 100 - 100 gives 0.
  for (const auto& c : cases) {
    const wxString path = wxString::FromUTF8(dir_ + "__" + std::to_string(c.first) + ".zvc");
    zvrse_chunk_output out;
    ASSERT_TRUE(out.open(path));
    EXPECT_EQ(zvrse_write_chunk_header(out, path, 1920, 1080, c.total, 40, c.first, c.quality), 333);
    ASSERT_TRUE(out.commit());
    const std::vector<uint8_t> bytes = zvrse_test::read_file(path.utf8_string());
    ASSERT_EQ(bytes.size(), 332u) << "byte 332 is left to the first record";
    EXPECT_EQ(le32(bytes, 44), c.frames) << c.first;
    EXPECT_EQ(std::string(bytes.begin() + 52, bytes.begin() + 56), c.codec);
    // The frame time goes in as 40 and is stored times 1000.
    EXPECT_EQ(le32(bytes, 64), 40000);
  }
}

TEST_F(EncoderCacheFilesTest, APathOf256BytesOrMoreIsCutWithoutItsNul) {
  // Pads the folder path to 300 bytes, so dir_ must not be longer than that or the subtraction
  // wraps. With the slash and the 7 bytes of the name the path has 308 bytes.
  const std::string folder = dir_ + std::string(300 - dir_.size(), 'p') + "/";
  fs::create_directories(folder);
  const wxString path = wxString::FromUTF8(folder + "__0.zvc");
  zvrse_chunk_output out;
  ASSERT_TRUE(out.open(path));
  zvrse_write_chunk_header(out, path, 4, 4, 1, 40, 0, 0);
  ASSERT_TRUE(out.commit());
  const std::vector<uint8_t> bytes = zvrse_test::read_file(path.utf8_string());
  // The path field runs from byte 68 to 323. A long path fills all 256 bytes, and the next field
  // follows without a terminator between them.
  EXPECT_EQ(std::string(bytes.begin() + 68, bytes.begin() + 324), (folder + "__0.zvc").substr(0, 256));
  EXPECT_EQ(std::string(bytes.begin() + 324, bytes.begin() + 327), "osx");
}

TEST_F(EncoderCacheFilesTest, AChunkTakesItsNameOnlyWhenCommitted) {
  const wxString path = wxString::FromUTF8(dir_ + "__0.zvc");
  // Counts the files in dir_ that are partial files of this chunk, adding 1 for each match.
  const auto partials = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) n += zvr_is_partial_of(e.path().filename().string(), "__0.zvc");
    return n;
  };
  {
    // Leaving this block without a commit destroys the output, which has to delete its partial
    // file.
    zvrse_chunk_output out;
    ASSERT_TRUE(out.open(path));
    ASSERT_TRUE(out.write_at(333, "abcd", 4));
    EXPECT_FALSE(fs::exists(dir_ + "__0.zvc"));
    EXPECT_EQ(partials(), 1);
  }
  EXPECT_EQ(partials(), 0) << "dropped unfinished";
  EXPECT_FALSE(fs::exists(dir_ + "__0.zvc"));

  // The partial file of a run that was killed goes at the next writing of its chunk.
  std::ofstream(dir_ + "__0.zvc.zvr-partial.999999.1", std::ios::binary) << "cut";
  zvrse_chunk_output out;
  ASSERT_TRUE(out.open(path));
  ASSERT_TRUE(out.write_at(333, "abcd", 4));
  ASSERT_TRUE(out.commit());
  // Four bytes written at offset 333 end at 337, so the unwritten gap before them counts in the
  // size.
  EXPECT_EQ(fs::file_size(dir_ + "__0.zvc"), 337u);
  // Neither the planted leftover nor this run's own partial file may remain.
  EXPECT_EQ(partials(), 0);

  // Opening does not make missing folders; it reports failure.
  zvrse_chunk_output nowhere;
  EXPECT_FALSE(nowhere.open(wxString::FromUTF8(dir_ + "no/such/folder/__0.zvc")));
}

TEST_F(EncoderCacheFilesTest, VideoInfoIsWrittenWithoutDeclarationAndReplaced) {
  const wxString folder = wxString::FromUTF8(dir_);
  ASSERT_TRUE(zvrse_write_videoinfo(folder, 1, 2, 3, 4));
  // The second call must replace the first file whole, since the comparison below covers every
  // byte.
  ASSERT_TRUE(zvrse_write_videoinfo(folder, 640, 480, 250, 33));
  const std::vector<uint8_t> info = zvrse_test::read_file(dir_ + "zvrvideoinfo.zvrvideoinfo");
  EXPECT_EQ(std::string(info.begin(), info.end()),
            "<ZVRVideoinfo zvrversion=\"3202\">\n    <videoinfo width=\"640\" height=\"480\" length=\"250\" "
            "millisperframe=\"33\" />\n</ZVRVideoinfo>\n");
  EXPECT_FALSE(zvrse_write_videoinfo(wxString::FromUTF8(dir_ + "missing/"), 1, 2, 3, 4));
}
