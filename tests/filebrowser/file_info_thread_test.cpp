/*
 * Checks how zvr_filebrowser answers requests for file records: the first answer is pending, and a
 * later one holds a finished record or a failure. The shared fixtures come from media(), built on
 * first use, and every test but the seek test empties the cache folder before it makes a browser,
 * because a left-over cache file could turn a probe into a read. The tests then poll get_fileinfo
 * until the record settles and look at its fields, its thumbnail bytes and the cache file on disk.
 * Since the movies brighten with time, a thumbnail's mean grey tells which second it shows.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include "core/text_codec.h"
#include "filebrowser/file_browser.h"
#include "filebrowser/file_info.h"
#include "filebrowser/file_info_cache.h"
#include "fileinfo_test_support.h"
#include "crafted_picture.h"
#include "log_capture.h"
#include "platform/lazy_library.h"

extern "C" {
#include <libavformat/version.h>
}

#include <FreeImage.h>

namespace fs = std::filesystem;

namespace {

// A folder with a PNG, a 40 s movie whose brightness is five times its
// time in seconds, a WAV and a text file, made once per process.
struct t_media_folder {
  std::string folder, png, movie, wav, txt;
  // Turns true only when the PNG was saved and both ffmpeg runs exited with 0. The constructor has
  // no other way to report a failure, so tests assert this before they use the paths.
  bool made = false;

  t_media_folder() {
    folder = zvr_fbtest::fresh_folder("media");
    png = folder + "/Still.PNG";
    movie = folder + "/ramp.mp4";
    wav = folder + "/tone.wav";
    txt = folder + "/notes.txt";
    FIBITMAP* picture = FreeImage_Allocate(64, 48, 24);
    RGBQUAD red{0, 0, 255, 0};  // blue, green, red
    FreeImage_FillBackground(picture, &red);
    const bool saved = FreeImage_Save(FIF_PNG, picture, png.c_str(), 0);
    FreeImage_Unload(picture);
    zvr_fbtest::write_bytes(txt, {'h', 'i'});
    // The chain stops at the first failure. Brightness is min(255, T*5), so at 40 s it has only
    // reached 200 and the ramp stays unclipped. The backslash keeps ffmpeg's filter parser from
    // taking the comma inside min() as the end of the filter.
    made = saved &&
           zvr_fbtest::run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                           "'nullsrc=s=160x120:r=25,format=gray,geq=lum=min(255\\,T*5)' -t 40 -pix_fmt yuv420p "
                           "-c:v mpeg4 -q:v 3 '" + movie + "'") &&
           zvr_fbtest::run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                           "'sine=frequency=440:duration=2' -c:a pcm_s16le '" + wav + "'");
  }
};

// The static is built on the first call and shared by the later tests of the process, so a test
// must leave these files as they are.
const t_media_folder& media() {
  static const t_media_folder folder;
  return folder;
}

wxString wide(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

void clear_cache_folder() {
  // With an error code, a cache folder that is missing or cannot be opened gives an empty range
  // instead of an exception, so this also works before anything has been cached.
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(to_bytes(fileinfo_cache_folder()), ec))
    fs::remove_all(e.path(), ec);
}

// Asks as a browser entry does, every 20 ms, until the record is finished.
zvr_fileinfo wait_for_record(zvr_filebrowser& browser, const std::string& path, int timeout_ms = 60000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  zvr_fileinfo r;
  while (std::chrono::steady_clock::now() < end) {
    r = browser.get_fileinfo(wide(path));
    if (r.valid) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // On a timeout the caller gets the last unfinished answer, with valid still 0. Tests that expect
  // no record rely on this and pass a short timeout.
  return r;
}

// Averages the raw bytes of the three colour channels. For a grey picture these are about equal,
// so the mean is its brightness. The record must have pixels: a sound's record would be a null
// pointer here.
int mean_grey(const zvr_fileinfo& r) {
  long long sum = 0;
  for (size_t i = 0; i < zvr_fileinfo::k_pixel_bytes; ++i) sum += r.pixels[i];
  return static_cast<int>(sum / static_cast<long long>(zvr_fileinfo::k_pixel_bytes));
}

// The name is worked out from the path and the file's present modification time, so call this only
// once the media file has been written.
std::string cache_file_of(const std::string& path) {
  return to_bytes(fileinfo_cache_file(wide(path), fileinfo_modified(wide(path))));
}

}  // namespace

// Two browsers run one after the other over the same cache folder. The first one must probe; the
// second must find what the first one left, which from_cache tells apart.
TEST(FileInfoThread, ProbesPicturesMoviesAndSoundsThenReadsThemBackFromTheirCacheFiles) {
  const t_media_folder& m = media();
  ASSERT_TRUE(m.made) << "ffmpeg or FreeImage could not make the fixtures";
  clear_cache_folder();
  {
    zvr_filebrowser browser;
    const zvr_fileinfo first = browser.get_fileinfo(wide(m.movie));
    EXPECT_EQ(first.valid, 0u) << "the first answer comes before the probe";
    EXPECT_EQ(first.pending, 1u);

    const zvr_fileinfo png = wait_for_record(browser, m.png);
    ASSERT_EQ(png.valid, 1u);
    EXPECT_EQ(png.width, 64u);
    EXPECT_EQ(png.height, 48u);
    EXPECT_EQ(png.fps, 1u);
    EXPECT_EQ(png.frames, 1u);
    EXPECT_EQ(png.format, "PNG") << "the extension in the letter case of the name";
    EXPECT_EQ(png.from_cache, 0u);
    EXPECT_EQ(png.owns_pixels, 0u);
    ASSERT_TRUE(png.pixels);
    // The picture is pure red, so byte 0 (blue) is 0 and byte 2 (red) is 255. A swap of the
    // channels would exchange the two values.
    EXPECT_EQ(png.pixels[0], 0);
    EXPECT_EQ(png.pixels[2], 255) << "blue, green, red order";
    EXPECT_FALSE(png.size_text.empty());

    const zvr_fileinfo movie = wait_for_record(browser, m.movie);
    ASSERT_EQ(movie.valid, 1u);
    EXPECT_EQ(movie.width, 160u);
    EXPECT_EQ(movie.height, 120u);
    EXPECT_EQ(movie.fps, 25u);
    // 40 s at 25 frames a second make 1000 frames.
    EXPECT_EQ(movie.frames, 1000u);
    EXPECT_EQ(movie.format, "mpeg4");
    EXPECT_EQ(movie.audio_format, "");
    ASSERT_TRUE(movie.pixels);
    // 30 percent of 40 s is 12 s, and 12 * 5 gives grey 60. The tolerance of 8 allows for lossy
    // coding and about 1.6 s of seek error.
    EXPECT_NEAR(mean_grey(movie), 60, 8) << "a 40 s movie is sought to 12000 ms";

    const zvr_fileinfo wav = wait_for_record(browser, m.wav);
    ASSERT_EQ(wav.valid, 1u);
    EXPECT_EQ(wav.width, 0u);
    EXPECT_EQ(wav.format, "");
    EXPECT_EQ(wav.audio_format, "pcm_s16le");
    EXPECT_FALSE(wav.pixels);

    // Hidden files and folders never get a record.
    EXPECT_EQ(wait_for_record(browser, m.txt, 600).valid, 0u);
    // This wait and the one before it run for their full 600 ms, because valid stays 0; the
    // default timeout would cost a minute each.
    EXPECT_EQ(wait_for_record(browser, m.folder, 600).valid, 0u);
  }
  for (const std::string& p : {m.png, m.movie, m.wav}) EXPECT_TRUE(zvr_fbtest::exists(cache_file_of(p))) << p;
  EXPECT_FALSE(zvr_fbtest::exists(cache_file_of(m.txt)));

  // A second run reads every record back from its cache file.
  zvr_filebrowser browser;
  // Compared with the first run only from_cache differs: the format, the frame count and the
  // pixels must survive the trip through the file.
  const zvr_fileinfo png = wait_for_record(browser, m.png);
  EXPECT_EQ(png.from_cache, 1u);
  EXPECT_EQ(png.format, "PNG");
  ASSERT_TRUE(png.pixels);
  EXPECT_EQ(png.pixels[2], 255);
  const zvr_fileinfo movie = wait_for_record(browser, m.movie);
  EXPECT_EQ(movie.from_cache, 1u);
  EXPECT_EQ(movie.frames, 1000u);
  EXPECT_NEAR(mean_grey(movie), 60, 8);
  // A sound has no thumbnail in its file, so it is probed again.
  const zvr_fileinfo wav = wait_for_record(browser, m.wav);
  EXPECT_EQ(wav.from_cache, 0u);
  EXPECT_EQ(wav.audio_format, "pcm_s16le");
}

TEST(FileInfoThread, DropsOldCollidingAndStaleCacheFiles) {
  const t_media_folder& m = media();
  ASSERT_TRUE(m.made);
  clear_cache_folder();
  const std::string png_cache = cache_file_of(m.png);
  const std::string movie_cache = cache_file_of(m.movie);
  const std::string stale = to_bytes(fileinfo_cache_folder()) + "42.thumbnail";
  // Version 3221 under the picture's name; under the movie's name a file
  // written for another existing file whose name hashes alike (the clean-up
  // keeps it); and a file of a media file that is gone.
  const std::vector<unsigned char> pixels(zvr_fileinfo::k_pixel_bytes, 7);
  // Takes the fields by value, so the pixels are added to a copy. Their number has to agree with
  // the pixel count in the header, or the file would be malformed for a second reason and the test
  // would no longer show the intended one.
  auto with_pixels = [&](zvr_fbtest::t_fields f) {
    f.bytes.insert(f.bytes.end(), pixels.begin(), pixels.end());
    return zvr_fbtest::zlib_packed(f.bytes);
  };
  // Path, cache name and modification time all fit the picture, so the old version number is the
  // only thing that can have this file turned down.
  zvr_fbtest::write_bytes(png_cache, with_pixels(zvr_fbtest::t_fields::header(
                                         3221, m.png, png_cache, fileinfo_modified(wide(m.png)))));
  // Here the version is the current one and the WAV exists; only the path stored inside differs
  // from the movie that is asked for.
  zvr_fbtest::write_bytes(movie_cache, with_pixels(zvr_fbtest::t_fields::header(
                                           3222, m.wav, movie_cache, fileinfo_modified(wide(m.wav)))));
  zvr_fbtest::write_bytes(stale, with_pixels(zvr_fbtest::t_fields::header(3222, m.folder + "/gone.mov", stale, 5)));

  zvr_filebrowser browser;
  const zvr_fileinfo png = wait_for_record(browser, m.png);
  EXPECT_EQ(png.from_cache, 0u) << "probed again";
  EXPECT_EQ(png.width, 64u);
  const zvr_fileinfo movie = wait_for_record(browser, m.movie);
  EXPECT_EQ(movie.from_cache, 0u) << "another path's file is not this movie's record";
  EXPECT_EQ(movie.path, wide(m.movie));
  EXPECT_EQ(movie.format, "mpeg4");
  EXPECT_FALSE(zvr_fbtest::exists(stale));
  // Both files now hold this run's records.
  const std::vector<unsigned char> png_content = zvr_fbtest::zlib_unpacked(png_cache);
  // The version is the first field and takes eight bytes, so this also guards the indexing below.
  ASSERT_GE(png_content.size(), 8u);
  // The field is stored low byte first: 3222 is 150 + 12 * 256, so the bytes are 150 and 12. The
  // planted file began with 149 and 12.
  EXPECT_EQ(png_content[0] | png_content[1] << 8, 3222);
}

// The media server asks from its own thread while entries ask on the main
// thread and the thread probes; the browser goes away under the asking.
TEST(FileInfoThread, AnswersEveryThreadWhileItProbesAndWhileTheBrowserGoes) {
  const t_media_folder& m = media();
  ASSERT_TRUE(m.made);
  clear_cache_folder();
  std::atomic<bool> done{false};
  std::atomic<int> valid_answers{0};
  // The thread holds references to the locals of this test and must be joined before they go. Up
  // to the join only EXPECT is used: an ASSERT that returned early would destroy a running
  // std::thread, which ends the process.
  std::thread server([&] {
    while (!done) {
      for (const std::string& p : {m.png, m.movie, m.wav}) {
        zvr_fileinfo r = browser_fileinfo(wide(p));
        if (r.valid) {
          ++valid_answers;
          // The text picture is the fallback for a record left without pixels, as a sound can be.
          // Whichever way is taken, the record must own its pixels afterwards, since the browser
          // may go away while this thread still uses them.
          if (!zvr_fileinfo::load_thumbnail(r) && !r.pixels) make_text_thumbnail(r, "No\nMedia");
          EXPECT_EQ(r.owns_pixels, 1u);
        }
        EXPECT_FALSE(is_hidden_file(wide(p)));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  {
    zvr_filebrowser browser;
    for (const std::string& p : {m.png, m.movie, m.wav}) EXPECT_EQ(wait_for_record(browser, p).valid, 1u) << p;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Keeps the browser alive until the server thread has had three valid answers, with a limit of
    // 20 s so that a fault shows as a failed count and not as a hang.
    while (valid_answers < 3 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The server thread is still asking at this point, as done is set only afterwards; so the
  // browser's destruction overlapped with live requests.
  EXPECT_EQ(browser_fileinfo(wide(m.png)).valid, 0u) << "no browser, no record";
  done = true;
  server.join();
  EXPECT_GE(valid_answers.load(), 3);
}

// The rows lie on both sides of the rule. 30 percent of 10 s would be 3 s and grey 15, outside 0
// plus or minus 8; 30 percent of 100 s would be 30 s and grey 150, while the 15 s limit gives 75.
TEST(FileInfoThread, TakesTheThumbnailAtThirtyPercentButNoFurtherThanFifteenSeconds) {
  const std::string folder = zvr_fbtest::fresh_folder("seek");
  struct row {
    int seconds;
    int grey;  // five times the second the thumbnail shows
    const char* why;
  } rows[] = {{10, 0, "10 s is not sought: the second frame"}, {100, 75, "100 s is sought to 15000 ms"}};
  zvr_filebrowser browser;
  for (const row& r : rows) {
    const std::string movie = folder + "/ramp" + std::to_string(r.seconds) + ".mp4";
    ASSERT_TRUE(zvr_fbtest::run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                "'nullsrc=s=64x48:r=25,format=gray,geq=lum=min(255\\,T*5)' -t " +
                                std::to_string(r.seconds) + " -pix_fmt yuv420p -c:v mpeg4 -q:v 3 '" + movie + "'"));
    const zvr_fileinfo info = wait_for_record(browser, movie);
    ASSERT_TRUE(info.pixels) << r.why;
    EXPECT_EQ(info.frames, static_cast<uint64_t>(25 * r.seconds)) << r.why;
    EXPECT_NEAR(mean_grey(info), r.grey, 8) << r.why;
  }
}

// A picture whose header claims 25000 x 25000 (a CITP footage folder is
// thumbnailed at every start): refused from its header with its coded
// message, answered as failed, and no cache file is written for it.
TEST(FileInfoThread, APictureClaimingMoreThanTheMemoryBoundIsRefusedFromItsHeader) {
  const std::string folder = zvr_fbtest::fresh_folder("claims");
  const std::string png = folder + "/claims_25000.png";
  ASSERT_TRUE(zvr_test::write_bytes(png, zvr_test::crafted_png(25000, 25000)));
  clear_cache_folder();
  zvr_test::log_capture log;
  zvr_filebrowser browser;
  zvr_fileinfo r = browser.get_fileinfo(wide(png));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Loops on pending and not through wait_for_record(), which waits for valid and would spend its
  // whole minute on a refused picture.
  while (r.pending && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    r = browser.get_fileinfo(wide(png));
  }
  EXPECT_EQ(r.pending, 0u) << "answered";
  EXPECT_EQ(r.valid, 0u);
  EXPECT_FALSE(r.pixels);
  // wxLog holds messages from other threads back until the main thread flushes them, so without
  // this the search could miss the probe's message.
  wxLog::FlushActive();
  // 25000 * 25000 pixels at four bytes each are the 2500000000 bytes in the message.
  EXPECT_TRUE(log.contains("ME016: Picture refused: " + png + " is 25000 x 25000 pixels (2500000000 bytes decoded)"));
  EXPECT_FALSE(zvr_fbtest::exists(cache_file_of(png)));
}

// With the movie libraries found broken (the start-up probe's finding), a
// movie's probe fails with the coded message and a picture is still probed.
TEST(FileInfoThread, AMovieFailsWithItsCodeWhileTheMovieLibrariesCannotBeLoaded) {
  if (lazy_library_sonames().empty()) GTEST_SKIP() << "built without the stubs: the libraries are linked";
  const t_media_folder& m = media();
  ASSERT_TRUE(m.made);
  clear_cache_folder();
  const std::string avformat = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
  // Set before the browser exists, so that its first movie probe already meets the broken library.
  lazy_library_mark_broken(avformat, "invalid ELF header");
  zvr_test::log_capture log;
  {
    zvr_filebrowser browser;
    zvr_fileinfo movie = browser.get_fileinfo(wide(m.movie));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (movie.pending && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      movie = browser.get_fileinfo(wide(m.movie));
    }
    EXPECT_EQ(movie.pending, 0u) << "answered";
    EXPECT_EQ(movie.valid, 0u);
    // The same browser goes on to probe the picture after the movie has failed, so one failure
    // does not stop the later work.
    EXPECT_EQ(wait_for_record(browser, m.png).valid, 1u);
  }
  // The checks above use EXPECT, so a failing one cannot skip this second call and leave the error
  // text set for later tests.
  lazy_library_mark_broken(avformat, "");
  wxLog::FlushActive();
  EXPECT_TRUE(log.contains("LZ001: cannot load library " + avformat +
                           ": invalid ELF header: the file browser cannot read movies"));
  EXPECT_FALSE(zvr_fbtest::exists(cache_file_of(m.movie)));
}
