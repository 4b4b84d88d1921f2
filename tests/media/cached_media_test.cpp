/*
 * Checks what a cached medium does without a cache writer: building frame slots, computing sizes,
 * warning about frame rates, tracking clips and choosing its cache folder. The tests drive a small
 * subclass that opens no file and records the clip counts reported to it. Settings written through
 * the fixture's config steer the folder tests, which make real directories under the scratch
 * directory. Dialog answers are queued before the call that needs them, and TearDown drops the
 * answers, the config and its files so that nothing reaches the next test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "core/weak_pointer.h"
#include "log_capture.h"
#include "media/cache_folder.h"
#include "media/cached_media.h"
#include "media/frame_slot.h"
#include "fake_clip.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;

class test_medium : public zvr_cached_media {
 public:
  // Type 6 gets no cache folder from set_filename(), as a test below shows, so tests that do not
  // ask for another type leave no directories behind.
  explicit test_medium(int32_t type = 6) : type_(type) {}
  int32_t get_type() const override { return type_; }
  bool openVerifyInit(const wxString& name) override {
    set_filename(wxFileName(name));
    return true;
  }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override { texture = 0; }
  void on_clip_count_changed(std::size_t count) override { reported.push_back(count); }

  std::vector<std::size_t> reported;

 private:
  int32_t type_;
};

class CachedMediaTest : public ::testing::Test {
 protected:
  // Leftover dialog answers are global and would be used up by a later test. The config is
  // released before its files are removed, so that a file written up to then goes too.
  void TearDown() override {
    zvr_modal_answers::clear();
    cfg_.reset();
    zvr_test::remove_config_files();
  }
  // The first star gives the accessor and the second the config itself. Not to be used after
  // TearDown, which empties cfg_.
  zvr_config& cfg() { return **cfg_; }

  std::unique_ptr<SingletonAccessor<zvr_config>> cfg_ = std::make_unique<SingletonAccessor<zvr_config>>();
  SingletonAccessor<zvr_heapmanager> heap_;
};

// Makes the directory and returns it with a trailing slash, so callers can append a file name
// directly.
std::string scratch(const std::string& sub) {
  const std::string dir = zvr_test::scratch_directory() + sub + "/";
  fs::create_directories(dir);
  return dir;
}

}  // namespace

TEST_F(CachedMediaTest, GetFrameClampsToTheLastSlotAndBuildsOnce) {
  test_medium m;
  EXPECT_EQ(m.get_frame(0), nullptr) << "no frames, no slot";
  ASSERT_TRUE(m.setDimensions(4, 4, 3, 40.0f, false));
  zvr_cachedmediaframe* last = m.get_frame(2);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->frame_index, 2);
  EXPECT_EQ(last->owner, &m);
  // Three slots were built, so index 5 is clamped to slot 2.
  EXPECT_EQ(m.get_frame(5), last);
  EXPECT_EQ(m.get_frame(-1), last) << "-1 compares as a huge unsigned index";
  EXPECT_EQ(m.get_frame(0)->frame_index, 0);
  EXPECT_TRUE(m.get_frame(1)->is_empty());

  // A later, larger frame count does not rebuild the slots.
  ASSERT_TRUE(m.setDimensions(4, 4, 10, 40.0f, false));
  // The clamp goes by the slots that exist, not by the new frame count of 10, so get_frame(9)
  // still gives slot 2.
  EXPECT_EQ(m.frames.size(), 3u);
  EXPECT_EQ(m.get_frame(9), last);
}

TEST_F(CachedMediaTest, SetDimensionsRejectsZeroFramesAndKeepsTheGeometry) {
  test_medium m;
  ASSERT_TRUE(m.setDimensions(640, 480, 1, 40.0f, true));
  // The zero length has to be noticed before any field is set: size, count and the DXT5 flag all
  // keep the values of the first call, although this one passes others.
  EXPECT_FALSE(m.setDimensions(320, 240, 0, 40.0f, false));
  EXPECT_EQ(m.error_text, "Cannot open media. Media has zero length\n");
  EXPECT_EQ(m.width, 640u);
  EXPECT_EQ(m.height, 480u);
  EXPECT_EQ(m.frame_count, 1u);
  EXPECT_TRUE(m.is_dxt5());
}

TEST_F(CachedMediaTest, DxtFrameSizeCoversWholeBlocks) {
  // DXT1 takes 8 bytes and DXT5 16 bytes per 4 x 4 block. 5 x 5 needs 2 x 2 blocks, so 32 and 64
  // bytes; 1922 x 1080 needs 481 x 270 blocks, so 129870 * 8 = 1038960. The last row would
  // overflow if the product were taken in 32 bits.
  struct row {
    uint32_t w, h;
    int64_t dxt1, dxt5;
  } rows[] = {
      {1, 1, 8, 16},  // one block at least
      {5, 5, 32, 64},  // padded to 8 x 8
      {1920, 1080, 1036800, 2073600},
      {1922, 1080, 1038960, 2077920},  // width padded to 1924
      {65536, 65536, 2147483648LL, 4294967296LL},  // past 32 bits
  };
  for (const row& r : rows) {
    test_medium m;
    ASSERT_TRUE(m.setDimensions(r.w, r.h, 1, 40.0f, false));
    EXPECT_EQ(m.dxt_frame_size, r.dxt1) << r.w << "x" << r.h;
    // Switching the format has to compute the size again, without another setDimensions().
    m.set_dxt5(true);
    EXPECT_EQ(m.dxt_frame_size, r.dxt5) << r.w << "x" << r.h;
  }
}

TEST_F(CachedMediaTest, FrameRateWarningOnlyForPeriodsThatDoNotDivideTheEngines) {
  // 25 frames per second make an engine period of 40 ms, which 20 and 10 divide evenly and 33.37
  // does not.
  cfg().set_int("/performance/", "framerate", 25);
  struct row {
    float ms;
    uint32_t frames;
    bool warned;
  } rows[] = {
      {40.0f, 10, false}, {20.0f, 10, false}, {10.0f, 10, false},
      {33.3667f, 10, true},  // rounded to 33.37
      {33.3667f, 1, false},  // a single frame is never checked
  };
  for (const row& r : rows) {
    zvr_test::log_capture log;
    test_medium m;
    m.set_filename(wxFileName("/show/clip.mov"));
    ASSERT_TRUE(m.setDimensions(8, 8, r.frames, r.ms, false));
    EXPECT_EQ(log.contains("Quality Warning: Media Frame Rate of "), r.warned) << r.ms;
    if (r.warned) {
      EXPECT_TRUE(log.contains("Quality Warning: Media Frame Rate of clip.mov ( 33.37 ms per frame ) is not a "
                               "multiple of the video engine framerate ( 40 ms per frame )"));
    }
  }
  // With this setting at 0, the same mismatch that was warned about above stays silent.
  cfg().set_int("/performance/", "warn_media_framerate_mismatch", 0);
  zvr_test::log_capture log;
  test_medium m;
  ASSERT_TRUE(m.setDimensions(8, 8, 10, 33.3667f, false));
  EXPECT_FALSE(log.contains("Quality Warning"));
}

TEST_F(CachedMediaTest, RegisterClipKeepsOneEntryPerClipAndReportsTheCount) {
  test_medium m;
  zvr_clip a, b;
  m.register_clip(true, zvr_wptr<zvr_clip>(&a));
  m.register_clip(true, zvr_wptr<zvr_clip>(&a));
  m.register_clip(false, zvr_wptr<zvr_clip>(&b));  // not registered: still reported
  m.register_clip(true, zvr_wptr<zvr_clip>(&b));
  m.register_clip(false, zvr_wptr<zvr_clip>(&a));
  // Step by step: a is added (1), added again (still 1), b is removed without being there (1), b
  // is added (2), a is removed (1).
  EXPECT_EQ(m.reported, (std::vector<std::size_t>{1, 1, 1, 2, 1}));
  EXPECT_EQ(m.registered_clip_count(), 1u);
}

TEST_F(CachedMediaTest, ClipSetEntriesKeepTheirPlaceWhenTheClipGoes) {
  test_medium m;
  auto gone = std::make_unique<zvr_clip>();
  zvr_clip kept;
  m.register_clip(true, zvr_wptr<zvr_clip>(gone.get()));
  m.register_clip(true, zvr_wptr<zvr_clip>(&kept));
  gone.reset();
  ASSERT_EQ(m.registered_clips.size(), 2u);
  std::size_t emptied = 0;
  // The entry of a destroyed clip stays in the map, but its weak pointer has become null, so
  // whoever walks the map has to test the pointer first.
  for (const auto& entry : m.registered_clips) emptied += entry.second ? 0 : 1;
  EXPECT_EQ(emptied, 1u);
  m.register_clip(false, zvr_wptr<zvr_clip>(&kept));
  EXPECT_EQ(m.registered_clips.count(&kept), 0u);
}

TEST_F(CachedMediaTest, AClipAtTheAddressOfAGoneOneIsHeld) {
  test_medium m;
  // Building both clips in the same storage makes their addresses equal for certain, which two
  // heap allocations would not.
  alignas(zvr_clip) unsigned char storage[sizeof(zvr_clip)];
  auto* gone = new (storage) zvr_clip;
  m.register_clip(true, zvr_wptr<zvr_clip>(gone));
  gone->~zvr_clip();
  auto* next = new (storage) zvr_clip;
  m.register_clip(true, zvr_wptr<zvr_clip>(next));
  ASSERT_EQ(m.registered_clips.size(), 1u);
  // The map is keyed by address, so the new clip meets the old entry. An insert that leaves an
  // existing key alone would keep the null pointer of the first clip; the entry has to be
  // overwritten.
  EXPECT_EQ(m.registered_clips.begin()->second.get(), next);
  m.register_clip(false, zvr_wptr<zvr_clip>(next));
  // Placement new has no matching delete, so the destructor is called by hand, after the clip was
  // unregistered.
  next->~zvr_clip();
}

TEST_F(CachedMediaTest, DisplayNameIsTheFileNameWithItsExtension) {
  test_medium m;
  m.set_filename(wxFileName("/x/y/pic.png"));
  EXPECT_EQ(m.get_display_name(), "pic.png");
}

TEST_F(CachedMediaTest, CacheFolderNextToTheMediaDropsOnlyTheExtensionDot) {
  struct row {
    const char* media;
    int32_t mode;
    const char* folder;
  } rows[] = {
      {"/show/clip.mov", 1, "/show/cache/clipmov/"},
      {"/a/b/c.d.mov", 1, "/a/b/cache/c.dmov/"},
      {"/a/b/c.d.mov", 0, "/a/b/cache/c.dmov/"},  // "usecache" 1 by default
      {"/a/b/c.d.mov", 2, "/a/b/cache/"},
  };
  for (const row& r : rows)
    EXPECT_EQ(zvr_cached_media::get_cache_folder(wxFileName(r.media), r.mode).GetFullPath(), r.folder) << r.media;
  cfg().set_string("/filecache/", "relpath", "frames");
  EXPECT_EQ(zvr_cached_media::get_cache_folder(wxFileName("/show/clip.mov"), 1).GetFullPath(),
            "/show/frames/clipmov/");
}

TEST_F(CachedMediaTest, AbsoluteCacheFolderIsCreatedUnderAbspath) {
  const std::string base = zvr_test::scratch_directory() + "abs/cache/";
  // The setting "usecache" 2 selects the absolute folder for mode 0, still with a subfolder for
  // the medium. That differs from passing mode 2 as the argument.
  cfg().set_int("/filecache/", "usecache", 2);
  cfg().set_string("/filecache/", "abspath", base);
  EXPECT_EQ(zvr_cached_media::get_cache_folder(wxFileName("/show/clip.mov"), 0).GetFullPath(),
            base + "clipmov/");
  EXPECT_TRUE(fs::is_directory(base)) << "the base folder is made with its parents";
  // Mode 1 ignores the setting.
  EXPECT_EQ(zvr_cached_media::get_cache_folder(wxFileName("/show/clip.mov"), 1).GetFullPath(),
            "/show/cache/clipmov/");
}

TEST_F(CachedMediaTest, DefaultCacheFolderLiesInTheHomeFolder) {
  wxString saved;
  // The variable belongs to the whole process, so it is put back at the end. `had` tells an unset
  // variable from an empty one.
  const bool had = wxGetEnv("XDG_CACHE_HOME", &saved);
  wxUnsetEnv("XDG_CACHE_HOME");
  EXPECT_EQ(default_cache_folder(), wxGetHomeDir() + "/.cache/zorvander/cache/");
  wxSetEnv("XDG_CACHE_HOME", "relative/cache");  // not absolute: ignored
  EXPECT_EQ(default_cache_folder(), wxGetHomeDir() + "/.cache/zorvander/cache/");
  const std::string xdg = scratch("xdg");
  wxSetEnv("XDG_CACHE_HOME", xdg);
  EXPECT_EQ(default_cache_folder(), wxString(xdg) + "zorvander/cache/");
  if (had)
    wxSetEnv("XDG_CACHE_HOME", saved);
  else
    wxUnsetEnv("XDG_CACHE_HOME");
  EXPECT_EQ(filecache_abspath_key(), "abspath");
}

TEST_F(CachedMediaTest, UnusableAbsoluteFolderAsksOnTheMainThread) {
  const std::string blocker = scratch("blocked") + "file";
  { std::FILE* f = std::fopen(blocker.c_str(), "w"); std::fclose(f); }
  // No directory can be made below a plain file, whatever rights the test runs with, so the
  // failure is certain.
  const std::string impossible = blocker + "/cache/";  // below a plain file: cannot be made
  const std::string chosen = scratch("chosen");
  cfg().set_int("/filecache/", "usecache", 0);
  cfg().set_string("/filecache/", "abspath", impossible);

  // The answer is given without its last slash, to show that the stored setting gets one.
  zvr_modal_answers::queue_file(chosen.substr(0, chosen.size() - 1));
  EXPECT_EQ(zvr_cached_media::get_cache_folder(wxFileName("/m/a.mov"), 0).GetFullPath(), chosen + "amov/");
  EXPECT_EQ(cfg().get_string("/filecache/", "abspath", ""), chosen) << "stored with a trailing separator";

  // Cancel keeps the configured folder although it does not exist.
  cfg().set_string("/filecache/", "abspath", impossible);
  zvr_modal_answers::queue_file("");
  EXPECT_EQ(zvr_cached_media::get_cache_folder(wxFileName("/m/a.mov"), 2).GetFullPath(), impossible);
}

TEST_F(CachedMediaTest, UnusableAbsoluteFolderOffTheMainThreadFallsBackToTheDefault) {
  const std::string blocker = scratch("blocked2") + "file";
  { std::FILE* f = std::fopen(blocker.c_str(), "w"); std::fclose(f); }
  cfg().set_int("/filecache/", "usecache", 2);
  cfg().set_string("/filecache/", "abspath", blocker + "/cache/");
  zvr_test::log_capture log;
  wxString folder;
  std::thread worker([&] {
    // Messages of a worker thread would otherwise be buffered for the main thread. The target is
    // taken away again before the thread ends, and the join makes `folder` and the log readable
    // here.
    wxLog::SetThreadActiveTarget(&log);
    folder = zvr_cached_media::get_cache_folder(wxFileName("/m/a.mov"), 2).GetFullPath();
    wxLog::SetThreadActiveTarget(nullptr);
  });
  worker.join();
  EXPECT_EQ(folder, default_cache_folder());
  EXPECT_TRUE(log.contains("does not exist anymore. / cannot handle under remote control. serve default path. "
                           "performance warning"));
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u);
}

TEST_F(CachedMediaTest, SetFilenameMakesTheCacheFolderOnlyForCachedKinds) {
  const std::string show = scratch("show");
  for (int32_t type : {0, 1, 3, 6}) {
    test_medium m(type);
    // A name of its own for each type, so the folder made for one type cannot be mistaken for that
    // of another.
    const std::string media = show + "clip" + std::to_string(type) + ".mov";
    m.set_filename(wxFileName(media));
    const bool cached = type <= 1;
    EXPECT_EQ(fs::is_directory(show + "cache/clip" + std::to_string(type) + "mov"), cached) << type;
    EXPECT_EQ(m.cache_folder.GetFullPath().empty(), !cached) << type;
  }
}

TEST_F(CachedMediaTest, MediaCodecSettingIsReadUnderTheFilesKey) {
  wxString key;
  EXPECT_EQ(zvr_cached_media::read_media_codec_setting(wxFileName("/m/My Clip.MOV"), key), "unknown");
  // The path is put in lower case, and slashes, blanks and dots become underscores, so it can
  // serve as one config section name.
  EXPECT_EQ(key, "_m_my_clip_mov");
  const char* section = "/media/mediafilesettings/_m_my_clip_mov/";
  // Reading is enough to store the file's real name in the section, since the key alone cannot
  // give it back.
  EXPECT_EQ(cfg().get_string(section, "filename", ""), "/m/My Clip.MOV");
  cfg().set_string(section, "internal_externalcodec", "internal");
  EXPECT_EQ(zvr_cached_media::read_media_codec_setting(wxFileName("/m/My Clip.MOV"), key), "internal");
}

TEST_F(CachedMediaTest, DestroyingAMediumGivesItsOwnCopiesBack) {
  // The totals count all media in the process, so they are compared with their values before the
  // test and not with 0.
  const int64_t before = zvr_cachedmediaframe::frame_bytes_total().load();
  const std::size_t loaded_before = zvr_cachedmediaframe::loaded_frame_count();
  {
    test_medium m;
    ASSERT_TRUE(m.setDimensions(2, 2, 3, 40.0f, false));
    const unsigned char px[16] = {};
    m.get_frame(0)->setData(px, 16, 0x80E1);
    m.get_frame(2)->setData(px, 12, 0x1907);
    // 2 x 2 pixels at 4 bytes and at 3 bytes: 16 + 12 = 28. Frame 1 was never filled and adds
    // nothing.
    EXPECT_EQ(zvr_cachedmediaframe::frame_bytes_total().load(), before + 28);
  }
  EXPECT_EQ(zvr_cachedmediaframe::frame_bytes_total().load(), before);
  EXPECT_EQ(zvr_cachedmediaframe::loaded_frame_count(), loaded_before);
}
