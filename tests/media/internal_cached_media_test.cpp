/*
 * Checks a medium that plays solely from a finished frame cache. The tests create small movies
 * with the ffmpeg command, which must be installed, and open them through a helper that compares
 * the result with the expected one. A refused medium still carries its size, frame count and cache
 * folder, and the main test uses these to write the missing chunks before it opens the movie
 * again. The other tests cover the rounding of the frame time, the message for each kind of
 * unusable file and the registered factory.
 */
#include <gtest/gtest.h>

#include <blockpack.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "media/chunk_file.h"
#include "media/internal_cached_media.h"
#include "media/media_kinds.h"
#include "media_cache_test.h"

namespace {

namespace fs = std::filesystem;

class InternalCachedMediaTest : public zvr_mtest::media_cache_test {
 protected:
  // The file name is quoted for the shell, so a path must not contain a single quote. A failed
  // assertion leaves just this helper and the calling test goes on.
  void make_movie(const std::string& file, const std::string& args) {
    const std::string cmd = "ffmpeg -nostdin -v error -y " + args + " '" + path(file) + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  // 262 pictures (10.48 s) at 25 per second with 10.5 s of sound: the movie lasts 10.5 s.
  void make_ten_and_a_half_seconds() {
    make_movie("pictures.mp4", "-f lavfi -i testsrc=size=64x48:rate=25 -frames:v 262 -c:v libx264 -preset ultrafast");
    make_movie("movie.mov", "-i '" + path("pictures.mp4") +
                                "' -f lavfi -i sine=frequency=1000:sample_rate=8000:duration=10.5 -c:v copy -c:a pcm_s16le");
  }
  std::unique_ptr<zvr_internal_cached_media> open(const std::string& file, bool expected) {
    auto medium = std::make_unique<zvr_internal_cached_media>();
    // The medium is returned even when opening fails, because the tests read its error text and
    // dimensions.
    EXPECT_EQ(medium->openVerifyInit(wxString::FromUTF8(path(file))), expected) << medium->error_text;
    return medium;
  }
  // A chunk as the standalone encoder writes it: DXT5 frames in slice streams.
  static void write_chunk(const zvr_cached_media& medium, int32_t first) {
    // The last chunk is shorter: with 262 frames and first = 250 it gets 12 frames.
    const int32_t frames = std::min<int32_t>(k_chunk_frames, static_cast<int32_t>(medium.frame_count) - first);
    std::vector<uint8_t> bytes = encode_cache_header(make_cache_header(
        k_chunk_build_encoder, 0, frames, "zvr6", static_cast<int32_t>(medium.width),
        static_cast<int32_t>(medium.height), 40000, medium.filename.GetFullName().ToStdString()));
    bytes.resize(k_chunk_first_record, 0);
    // DXT5 stores 16 bytes for a block of 4 x 4 pixels, one byte per pixel, so a 64 x 48 picture
    // takes 3072 bytes. The same packed picture serves for every frame.
    const std::vector<uint8_t> dxt(static_cast<std::size_t>(medium.width * medium.height), 0x5a);
    std::vector<uint8_t> packed(static_cast<std::size_t>(blockpack_compress_bound(static_cast<long>(dxt.size()), 1)));
    const long n = mt_compress(dxt.data(), static_cast<long>(dxt.size()), packed.data(),
                               static_cast<long>(packed.size()), 1);
    ASSERT_GT(n, 0);
    for (int32_t i = 0; i < frames; ++i) {
      // Each record starts with the absolute position of the next one, low byte first. It is
      // computed before the four bytes are appended: a record at 1000 with n = 200 gets 1204,
      // stored as B4 04 00 00.
      const auto next = static_cast<uint32_t>(bytes.size() + 4 + static_cast<std::size_t>(n));
      for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(next >> (8 * b)));
      bytes.insert(bytes.end(), packed.begin(), packed.begin() + n);
    }
    wxFileName chunk = medium.cache_folder;
    make_cache_chunk_name(chunk, first);
    std::ofstream out(chunk.GetFullPath().ToStdString(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string chunk_path(const zvr_cached_media& medium, int32_t first) {
    // Works on a copy, as make_cache_chunk_name changes the name it is given and the medium must
    // keep its folder.
    wxFileName chunk = medium.cache_folder;
    make_cache_chunk_name(chunk, first);
    return chunk.GetFullPath().ToStdString();
  }
};

TEST_F(InternalCachedMediaTest, OpensOnlyWithACompleteCache) {
  make_ten_and_a_half_seconds();
  std::vector<int32_t> chunks;
  {
    auto uncached = open("movie.mov", false);
    EXPECT_NE(uncached->error_text.Find("ME013: Internal cached media must be cache complete. Please cache with "
                                        "the standalone encoder."),
              wxNOT_FOUND);
    EXPECT_EQ(uncached->frame_count, 262u);  // 262.5 truncated
    EXPECT_FLOAT_EQ(uncached->frame_time.load(), 40.0f);
    EXPECT_EQ(uncached->width, 64u);
    EXPECT_EQ(uncached->height, 48u);
    for (int32_t first = 0; first < 262; first += k_chunk_frames) {
      write_chunk(*uncached, first);
      chunks.push_back(first);
    }
  }
  EXPECT_EQ(chunks, (std::vector<int32_t>{0, 50, 100, 150, 200, 250}));

  auto cached = open("movie.mov", true);
  EXPECT_TRUE(cached->error_text.empty()) << cached->error_text;
  EXPECT_TRUE(cached->cache_complete);
  EXPECT_EQ(cached->get_type(), 0);
  EXPECT_TRUE(cached->supports_slow_motion());

  // The first chunk and the short last one are taken away in turn, so a check that looks at one
  // end of the cache is not enough. Each is put back before the next round, which leaves one gap
  // at a time.
  for (const int32_t gone : {0, 250}) {
    const std::string chunk = chunk_path(*cached, gone);
    const std::string aside = chunk + ".aside";
    fs::rename(chunk, aside);
    auto incomplete = open("movie.mov", false);
    EXPECT_NE(incomplete->error_text.Find("ME013:"), wxNOT_FOUND) << gone;
    EXPECT_FALSE(incomplete->cache_complete);
    fs::rename(aside, chunk);
  }
}

TEST_F(InternalCachedMediaTest, WholeMillisecondsPerFrame) {
  make_movie("ntsc.mp4", "-f lavfi -i testsrc=size=64x48:rate=30000/1001 -t 2 -c:v libx264 -preset ultrafast");
  auto medium = open("ntsc.mp4", false);  // no cache yet
  // 1001 / 30000 s is 33.37 ms per frame, cut to 33.
  EXPECT_FLOAT_EQ(medium->frame_time.load(), 33.0f);
  EXPECT_EQ(medium->frame_count, 60u);  // 29.97 x 2.002 s
}

TEST_F(InternalCachedMediaTest, RefusedFiles) {
  make_movie("tone.wav", "-f lavfi -i sine=frequency=1000:duration=1");
  // One picture in a stream without a stated duration: measured by its one
  // packet it lasts a frame, and it has no frame cache.
  make_movie("one.h264", "-f lavfi -i testsrc=size=64x48:rate=25 -frames:v 1 -c:v libx264");
  std::ofstream(path("text.mov")) << "no movie here\n";
  struct {
    const char* file;
    const char* message;
    uint32_t frames;
  } const cases[] = {
      {"tone.wav", "ME012: Internal cached media cannot set dimensions", 0},
      {"one.h264", "ME013: Internal cached media must be cache complete", 1},
      {"text.mov", "ME011: Internal cached media cannot be checked with ffmpeg", 0},
      {"nothing.mov", "ME011: Internal cached media cannot be checked with ffmpeg", 0},
  };
  for (const auto& c : cases) {
    auto medium = open(c.file, false);
    EXPECT_NE(medium->error_text.Find(c.message), wxNOT_FOUND) << c.file << ": " << medium->error_text;
    EXPECT_EQ(medium->frame_count, c.frames) << c.file;
  }
}

TEST_F(InternalCachedMediaTest, InstalledAsKindZero) {
  // The factory is filled in by this call, so it must come before the lookup. The factory hands
  // out a raw pointer, which the caller owns.
  install_internal_cached_kind();
  ASSERT_TRUE(media_kinds().internal_cached);
  std::unique_ptr<zvr_cached_media> medium(media_kinds().internal_cached());
  EXPECT_EQ(medium->get_type(), 0);
}

}  // namespace
