/*
 * Checks that a numbered run of pictures opens and plays as one medium, from listing and sorting
 * the files to the texture a clip draws. The tests write PNGs of one solid colour worked out from
 * the frame number, open them through openVerifyInit, ask for frames through get_texture and read
 * a texel back from GL, so the colour tells which file was decoded. The fixture sets up the media
 * kinds, cache and registry, and resets the process-wide question hooks afterwards. Log records,
 * progress lines and queued modal answers show what the operator is told or asked.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <wx/filename.h>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/modal_answers.h"
#include "core/progress_lines.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "gl_test_window.h"
#include "log_capture.h"
#include "media_cache_test.h"
#include "media/cached_pic.h"
#include "media/frame_slot.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "media/picture_folder.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

namespace fs = std::filesystem;
using pool = zvr_globalmediacache;

struct t_rgb {
  int r, g, b;
};

// The colour of frame n of the test sequences.
t_rgb frame_colour(int n) { return {n % 256, 255 - n % 256, (n * 37) % 256}; }

// PNG is lossless, so the colour can be compared exactly after decoding. A failed ASSERT returns
// from this helper alone: the failure is recorded, but the calling test goes on.
void write_png(const std::string& path, int w, int h, t_rgb colour) {
  FIBITMAP* bitmap = FreeImage_Allocate(w, h, 24);
  ASSERT_NE(bitmap, nullptr);
  RGBQUAD c{};
  c.rgbRed = static_cast<BYTE>(colour.r);
  c.rgbGreen = static_cast<BYTE>(colour.g);
  c.rgbBlue = static_cast<BYTE>(colour.b);
  FreeImage_FillBackground(bitmap, &c, 0);
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0)) << path;
  FreeImage_Unload(bitmap);
}

void write_text(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Drops the folder part, so lists can be compared whatever the scratch directory is.
std::vector<std::string> names_of(const wxArrayString& files) {
  std::vector<std::string> names;
  for (const wxString& f : files) names.push_back(wxFileName(f).GetFullName().ToStdString());
  return names;
}

// Stands for the clip that asks for a frame. The folder keeps a texture for each clip, so two
// instances are two separate viewers.
class clip_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 58; }
};

class PictureFolderTest : public zvr_mtest::media_cache_test {
 protected:
  void SetUp() override {
    media_cache_test::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so without this
    // check the lines below would run on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure()) return;
    // Both kinds are needed because the factory test opens the same sort of path once as a folder,
    // type 1, and once as a single picture, type 3.
    install_still_picture_kind();
    install_picture_folder_kind();
    make_cache();
    make_registry();
  }
  void TearDown() override {
    // The asker and the queued answers outlive the test object. An asker left behind would answer
    // for the next test, and the factory test's preset cases leave an answer in the queue.
    compression_settings_asker() = nullptr;
    zvr_modal_answers::clear();
    media_cache_test::TearDown();
  }

  // shot_0001.png .. shot_<count>.png in `folder` (made when missing), frame n in frame_colour(n).
  std::string sequence(const std::string& folder, int count, int w = 8, int h = 8) const {
    // Ends in a slash, and callers append file names to the returned path directly.
    const std::string at = dir_ + folder + "/";
    fs::create_directories(at);
    for (int i = 1; i <= count; ++i) {
      char name[32];
      // Files count from 1 and frames from 0, so shot_0001.png is frame 0. Four digits last up to
      // 9999; a longer run would get names of another length, which the sequence pattern does not
      // match.
      std::snprintf(name, sizeof name, "shot_%04d.png", i);
      write_png(at + name, w, h, frame_colour(i - 1));
    }
    return at;
  }
  static uint32_t texture(zvr_cachedpicturefolder& f, int32_t frame, zvr_widget* clip) {
    // The argument goes both ways: it enters as the frame number and comes back as the texture
    // name, or as pool::default_texture when there is no picture to show.
    uint32_t t = static_cast<uint32_t>(frame);
    f.get_texture(t, zvr_wptr<zvr_widget>(clip), 1);
    return t;
  }
  // The first texel as RGB.
  static t_rgb texel(uint32_t texture, uint32_t w, uint32_t h) {
    // glGetTexImage writes the whole image, four bytes a texel, so w and h must be the texture's
    // real size or the buffer is overrun. One texel is enough to identify a frame because the
    // pictures are one solid colour.
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return {px[0], px[1], px[2]};
  }
  static void expect_colour(t_rgb got, t_rgb want) {
    EXPECT_EQ(got.r, want.r);
    EXPECT_EQ(got.g, want.g);
    EXPECT_EQ(got.b, want.b);
  }

};

}  // namespace

// The picked file supplies just the name pattern, not the start: opened from shot_0050.png, frame
// 0 is still shot_0001.png.
TEST_F(PictureFolderTest, OpenedFromTheFiftiethGives120FramesInNumericOrder) {
  const std::string at = sequence("shots", 120);
  zvr_cachedpicturefolder folder;
  ASSERT_TRUE(folder.openVerifyInit(wxString::FromUTF8(at + "shot_0050.png"))) << folder.error_text;
  EXPECT_EQ(folder.get_type(), 1);
  EXPECT_TRUE(folder.supports_slow_motion());
  EXPECT_EQ(folder.frame_count, 120u);
  EXPECT_FLOAT_EQ(folder.frame_time, 40.0f);
  EXPECT_EQ(folder.width, 8u);
  EXPECT_EQ(folder.height, 8u);
  EXPECT_EQ(folder.dxt5, 1);
  ASSERT_EQ(folder.files.size(), 120u);
  for (int i = 0; i < 120; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "shot_%04d.png", i + 1);
    ASSERT_EQ(wxFileName(folder.files[i]).GetFullName(), name);
  }
  EXPECT_TRUE(folder.get_frame(0)->is_empty()) << "nothing but the first file is decoded at open";

  clip_widget clip;
  // First, middle and last frame. Frame 74 comes from shot_0075.png and must read 74, 181, 178; a
  // file too early or too late would already change the red.
  for (int frame : {0, 74, 119}) {
    SCOPED_TRACE(frame);
    const uint32_t t = texture(folder, frame, &clip);
    ASSERT_NE(t, pool::default_texture);
    expect_colour(texel(t, 8, 8), frame_colour(frame));
  }
}

// What the open load-progress window is told: the second line and the item gauge.
class recorded_progress : public zvr_load_progress_lines {
 public:
  // Keeps the second line and drops the others. Text and gauge are recorded apart, so equal counts
  // in the test show that the two move together.
  void set_progress_status_line(int line, const wxString& text) override {
    if (line == 2) lines.push_back(text.ToStdString());
  }
  void set_progress_gauge_fraction(double fraction) override { fractions.push_back(fraction); }
  std::vector<std::string> lines;
  std::vector<double> fractions;
};

// Every 400 files the window names the file and its item gauge moves: the
// listing at its 400th and 800th file, the open at frames 0, 400 and 800.
TEST_F(PictureFolderTest, AThousandPicturesMoveTheItemGaugeEvery400Files) {
  const std::string at = sequence("thousand", 1000, 2, 2);
  recorded_progress window;
  set_load_progress_lines(&window);
  zvr_cachedpicturefolder folder;
  const bool opened = folder.openVerifyInit(wxString::FromUTF8(at + "shot_0001.png"));
  // Cleared before the first ASSERT, which may return from the test and would leave the global
  // pointer on a destroyed window.
  set_load_progress_lines(nullptr);
  ASSERT_TRUE(opened) << folder.error_text;
  // The listing reports files seen so far, 400 and 800 of 1000. The open reports at frames 0, 400
  // and 800 but counts 400 ahead, giving 0.4, 0.8 and 1.2, so its last step goes past 1.
  const std::vector<double> fractions = {0.4, 0.8, 0.4, 0.8, 1.2};
  ASSERT_EQ(window.fractions.size(), fractions.size());
  for (std::size_t i = 0; i < fractions.size(); ++i) EXPECT_NEAR(window.fractions[i], fractions[i], 1e-5) << i;
  ASSERT_EQ(window.lines.size(), fractions.size());
  // The listing runs before the files are sorted, in whatever order the directory gives, so just
  // the start of the text is known. The open runs over the sorted list and its names are exact.
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(window.lines[i].rfind("Check File: shot_", 0), 0u) << window.lines[i];
  EXPECT_EQ(window.lines[2], "Check File Time: shot_0001.png");
  EXPECT_EQ(window.lines[3], "Check File Time: shot_0401.png");
  EXPECT_EQ(window.lines[4], "Check File Time: shot_0801.png");
}

TEST_F(PictureFolderTest, FrameTimeFollowsTheCompressionSetting) {
  sequence("shots", 3);
  const struct {
    // An index into a list of rates, not a rate: 0 to 5 give 25, 30, 50, 60, 75 and 100 frames a
    // second, and 1000 divided by the rate is the frame time. Both neighbours of that range, 6 and
    // -1, must fail the open.
    int index;
    float ms;  // 0: the open fails
  } cases[] = {{0, 40.0f}, {1, 33.333332f}, {2, 20.0f}, {3, 16.666666f}, {4, 13.333333f}, {5, 10.0f}, {6, 0}, {-1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // Set before the open, which is where the rate is read; each case therefore uses a new folder.
    cfg().set_int("/compression/", "framespersecond", c.index);
    zvr_cachedpicturefolder folder;
    const bool opened = folder.openVerifyInit(wxString::FromUTF8(path("shots/shot_0002.png")));
    if (c.ms == 0) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(folder.error_text, "Wrong FPS");
    } else {
      ASSERT_TRUE(opened) << folder.error_text;
      EXPECT_FLOAT_EQ(folder.frame_time, c.ms);
    }
  }
}

TEST_F(PictureFolderTest, SequencePatternTakesAnyCharacterPerDigitAndIgnoresCase) {
  const std::string at = sequence("mixed", 2);
  // Two of these belong to the sequence: shot_00a1.png, as any character may stand in a digit's
  // place, and SHOT_0003.PNG, as case is ignored. The others differ in the number of digits, the
  // extension or the stem, or lack digits or an extension.
  for (const char* name : {"shot_00a1.png", "SHOT_0003.PNG", "shot_00001.png", "shot_0004.jpg", "take_0001.png",
                           "logo.png", "shot_0009"})
    write_png(at + name, 4, 4, {1, 2, 3});
  fs::create_directories(at + "shot_0005.png");  // a folder of a matching name is not entered
  write_png(at + "shot_0005.png/shot_0006.png", 4, 4, {1, 2, 3});

  wxArrayString files;
  // The result is the number of trailing digits, not of files. Here both happen to be 4, but the
  // call for shot_0009 below returns 4 with an empty list.
  EXPECT_EQ(collect_image_sequence(wxString::FromUTF8(at + "shot_0001.png"), files), 4);
  std::vector<std::string> names = names_of(files);
  // The listing promises no order, so the names are sorted before comparing. This sort goes by
  // character code, which puts the capital SHOT first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>({"SHOT_0003.PNG", "shot_0001.png", "shot_0002.png", "shot_00a1.png"}));

  // No trailing digits: nothing, and the list is left as it was.
  wxArrayString untouched;
  untouched.Add("kept");
  EXPECT_EQ(collect_image_sequence(wxString::FromUTF8(at + "logo.png"), untouched), 0);
  EXPECT_EQ(names_of(untouched), std::vector<std::string>({"kept"}));
  // No extension: the pattern ends in "." and matches no file without one.
  wxArrayString none;
  EXPECT_EQ(collect_image_sequence(wxString::FromUTF8(at + "shot_0009"), none), 4);
  EXPECT_TRUE(none.empty());

  zvr_cachedpicturefolder logo;
  EXPECT_FALSE(logo.openVerifyInit(wxString::FromUTF8(at + "logo.png")));
  EXPECT_EQ(logo.error_text, "Fileslist is empty for: " + wxString::FromUTF8(at + "logo.png"));
}

// A case-sensitive sort would put Shot_0002 before shot_0001.
TEST_F(PictureFolderTest, FramesAreOrderedByTheirNumberWhateverTheLetterCase) {
  const std::string at = dir_ + "cases/";
  fs::create_directories(at);
  write_png(at + "shot_0001.png", 4, 4, frame_colour(0));
  write_png(at + "Shot_0002.png", 4, 4, frame_colour(1));
  write_png(at + "SHOT_0010.png", 4, 4, frame_colour(9));
  write_png(at + "shot_0003.png", 4, 4, frame_colour(2));
  zvr_cachedpicturefolder folder;
  ASSERT_TRUE(folder.openVerifyInit(wxString::FromUTF8(at + "shot_0003.png"))) << folder.error_text;
  // The numbers set the order but not the frame index: the gap from 3 to 10 closes, and
  // SHOT_0010.png becomes frame 3.
  EXPECT_EQ(names_of(folder.files),
            std::vector<std::string>({"shot_0001.png", "Shot_0002.png", "shot_0003.png", "SHOT_0010.png"}));
  clip_widget clip;
  expect_colour(texel(texture(folder, 1, &clip), 4, 4), frame_colour(1));
}

TEST_F(PictureFolderTest, ChunkTimesAreTheNewestFileOfEachFiftyFrames) {
  const std::string at = sequence("timed", 120, 2, 2);
  // All files get one time in the past, so the single newer file is the only thing that can make a
  // chunk differ.
  const auto base = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (int i = 1; i <= 120; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "shot_%04d.png", i);
    fs::last_write_time(at + name, base);
  }
  fs::last_write_time(at + "shot_0061.png", base + std::chrono::hours(1));  // frame 60, chunk 50

  zvr_cachedpicturefolder folder;
  ASSERT_TRUE(folder.openVerifyInit(wxString::FromUTF8(at + "shot_0001.png"))) << folder.error_text;
  const int64_t old_time = folder.get_chunk_time(0);
  EXPECT_GT(old_time, 0);
  // Any frame of a chunk may be asked for: frame 49 still belongs to the chunk starting at 0,
  // frame 50 opens the next. Times are in seconds, so the hour added above shows as 3600.
  EXPECT_EQ(folder.get_chunk_time(49), old_time);
  EXPECT_EQ(folder.get_chunk_time(50), old_time + 3600);
  EXPECT_EQ(folder.get_chunk_time(99), old_time + 3600);
  EXPECT_EQ(folder.get_chunk_time(100), old_time);
  EXPECT_EQ(folder.get_chunk_time(150), 0) << "a chunk past the end has no time";
  // 120 frames make chunks at 0, 50 and 100. Checked after the question for frame 150, so it also
  // shows that asking past the end adds no entry.
  EXPECT_EQ(folder.chunk_times.size(), 3u);
}

// Other sizes are still scaled to the first's, but said once per file; a
// picture that does not decode leaves its frame empty and is said once too.
TEST_F(PictureFolderTest, OtherSizesAndUndecodablePicturesAreReportedOnce) {
  const std::string at = dir_ + "odd/";
  fs::create_directories(at);
  write_png(at + "shot_0001.png", 8, 8, frame_colour(0));
  write_png(at + "shot_0002.png", 16, 4, frame_colour(1));
  write_text(at + "shot_0003.png", "not a picture");
  zvr_cachedpicturefolder folder;
  ASSERT_TRUE(folder.openVerifyInit(wxString::FromUTF8(at + "shot_0001.png"))) << folder.error_text;

  // Capturing starts after the open, so the counts below cover what drawing the frames reports.
  zvr_test::log_capture log;
  clip_widget clip, other_clip;
  // The second round meets both pictures again; a report made per decode instead of per file would
  // be counted twice.
  for (int round = 0; round < 2; ++round) {
    const uint32_t scaled = texture(folder, 1, &clip);
    ASSERT_NE(scaled, pool::default_texture);
    pool::t_texture record;
    ASSERT_TRUE(pool::find_pooled_texture(scaled, record));
    EXPECT_EQ(record.width, 8u);
    EXPECT_EQ(record.height, 8u);
    expect_colour(texel(scaled, 8, 8), frame_colour(1));
    // This frame's texture for `clip` still holds frame 1 of this folder; a clip without one gets the placeholder.
    EXPECT_EQ(texture(folder, 2, &clip), scaled);
    EXPECT_EQ(texture(folder, 2, &other_clip), pool::default_texture);
    EXPECT_TRUE(folder.get_frame(2)->is_empty());
    // With its data gone, frame 1 has to be decoded and scaled again in the second round, which
    // gives the size message its chance to repeat.
    folder.get_frame(1)->setData(nullptr, 0, frameformat_none);  // as the memory trim does
    pool::service_pools();
    folder.service();
  }
  // wxWidgets holds back messages logged on other threads until the main thread flushes them, so
  // the records are not complete before this call.
  wxLog::FlushActive();
  int rescaled = 0;
  int undecodable = 0;
  for (const auto& record : log.records()) {
    if (record.text.find("ME023") != std::string::npos) {
      ++rescaled;
      EXPECT_NE(record.text.find(at + "shot_0002.png"), std::string::npos) << record.text;
    }
    if (record.text.find("ME024") != std::string::npos) {
      ++undecodable;
      EXPECT_NE(record.text.find(at + "shot_0003.png"), std::string::npos) << record.text;
    }
  }
  EXPECT_EQ(rescaled, 1);
  EXPECT_EQ(undecodable, 1);
}

TEST_F(PictureFolderTest, TwoClipsGetTwoTexturesOfOneFrame) {
  const std::string at = sequence("two", 10, 4, 4);
  zvr_cachedpicturefolder folder;
  ASSERT_TRUE(folder.openVerifyInit(wxString::FromUTF8(at + "shot_0001.png"))) << folder.error_text;
  clip_widget first, second;
  const uint32_t a = texture(folder, 3, &first);
  const uint32_t b = texture(folder, 7, &second);
  EXPECT_NE(a, b);
  for (const uint32_t t : {a, b}) {
    pool::t_texture record;
    ASSERT_TRUE(pool::find_pooled_texture(t, record));
    EXPECT_EQ(record.tag, 1);
  }
  // Both textures are looked up and read after both draws, so the second clip's frame 7 cannot
  // have replaced the first clip's frame 3 unnoticed.
  EXPECT_EQ(folder.access_pattern_texture(&first), a);
  EXPECT_EQ(folder.access_pattern_texture(&second), b);
  expect_colour(texel(a, 4, 4), frame_colour(3));
  expect_colour(texel(b, 4, 4), frame_colour(7));
}

TEST_F(PictureFolderTest, CompressionSettingsCanCancelAndACompleteCacheDecodesNothing) {
  const std::string at = sequence("asked", 3);
  const wxString first = wxString::FromUTF8(at + "shot_0001.png");
  // The hook answers through its bool reference; false makes the open fail with its own error
  // text.
  compression_settings_asker() = [](zvr_cached_media*, bool& ok, int32_t) { ok = false; };
  zvr_cachedpicturefolder cancelled;
  EXPECT_FALSE(cancelled.openVerifyInit(first));
  EXPECT_EQ(cancelled.error_text, "User Canceled");

  // Complete: frames come from the chunks only, the frame rate setting is not read.
  cfg().set_int("/compression/", "framespersecond", 9);
  compression_settings_asker() = [](zvr_cached_media* m, bool& ok, int32_t) {
    ok = true;
    m->set_cache_complete(true);
  };
  zvr_cachedpicturefolder complete;
  ASSERT_TRUE(complete.openVerifyInit(first)) << complete.error_text;
  EXPECT_FLOAT_EQ(complete.frame_time, 40.0f);
  // Asking for the frame outright must still decode nothing, so it stays empty although its file
  // is there and readable.
  complete.loadFrame(0, 4);
  EXPECT_TRUE(complete.get_frame(0)->is_empty());
}

// The cache writer decodes frames on its thread while the main thread draws.
TEST_F(PictureFolderTest, FramesDecodeOnTheWriterThreadWhileTheMainThreadDraws) {
  const std::string at = sequence("threads", 40, 4, 4);
  zvr_cachedpicturefolder folder;
  ASSERT_TRUE(folder.openVerifyInit(wxString::FromUTF8(at + "shot_0001.png"))) << folder.error_text;
  // The writer goes down from 39 while the main thread goes up from 0, so the two cross and can
  // want the same frame at about the same time.
  std::thread writer([&folder] {
    for (int i = 39; i >= 0; --i) folder.loadFrame(i, 4);
  });
  clip_widget clip;
  for (int i = 0; i < 40; ++i) {
    const uint32_t t = texture(folder, i, &clip);
    ASSERT_NE(t, pool::default_texture);
    expect_colour(texel(t, 4, 4), frame_colour(i));
  }
  writer.join();
  // Read after the join, when no other thread touches the frames. Each must hold its data,
  // whichever thread decoded it.
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(folder.get_frame(i)->is_empty());
}

// A frame too large to decode within a frame is decoded by the folder's
// own thread: the frame that asks gets the placeholder, a later one the
// picture; a folder going away during such a decode waits for it.
TEST_F(PictureFolderTest, ALargeFrameIsDecodedOffTheAskingThread) {
  // 3000 x 3000: 72 MB to decode.
  const std::string at = sequence("large", 3, 3000, 3000);
  // Declared before both folders and so destroyed after them, as they are asked for textures on
  // its behalf.
  clip_widget clip;
  {
    zvr_cachedpicturefolder folder;
    ASSERT_TRUE(folder.openVerifyInit(wxString::FromUTF8(at + "shot_0001.png"))) << folder.error_text;
    EXPECT_EQ(texture(folder, 0, &clip), pool::default_texture) << "not decoded within the asking frame";
    uint32_t t = pool::default_texture;
    const auto started = std::chrono::steady_clock::now();
    // Asking again is how the finished picture is picked up. The limit of 60 seconds turns a
    // decode that never arrives into a failed test instead of a hang.
    while (t == pool::default_texture && std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      t = texture(folder, 0, &clip);
    }
    ASSERT_NE(t, pool::default_texture);
    expect_colour(texel(t, 3000, 3000), frame_colour(0));
  }
  zvr_cachedpicturefolder leaving;
  ASSERT_TRUE(leaving.openVerifyInit(wxString::FromUTF8(at + "shot_0001.png"))) << leaving.error_text;
  // Nothing waits for this request: the test ends here, and the folder is destroyed while frame 1
  // may still be decoding. The check is that the destructor returns without a crash or a hang.
  texture(leaving, 1, &clip);
}

// The factory's question goes through the modal-answer seam, and the stored
// answer (or a preset one) decides without asking.
TEST_F(PictureFolderTest, FactoryOpensANumberedPictureAsAFolderWhenTheOperatorAgrees) {
  struct {
    const char* folder;
    const char* preset;  // "internal_externalcodec" of the folder, or none
    // In the preset rows the queued answer contradicts the preset, so a question asked by mistake
    // would also show in the type.
    int answer;          // queued modal answer; left queued when nobody asks
    int32_t type;
    const char* stored;
  } cases[] = {
      {"yes", nullptr, wxID_YES, 1, "read_as_img_sequence"},
      {"no", nullptr, wxID_NO, 3, "read_as_pic"},
      {"preset_sequence", "read_as_img_sequence", wxID_NO, 1, "read_as_img_sequence"},
      {"preset_picture", "read_as_pic", wxID_YES, 3, "read_as_pic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string at = sequence(c.folder, 3);
    const wxString folder_path = wxFileName(wxString::FromUTF8(at + "shot_0002.png")).GetPath();
    // The choice is stored under the folder's path, not the picture's, so it holds for every file
    // in it. Each case has a folder of its own and cannot inherit an earlier answer.
    const wxString section = "/media/mediafilesettings/" + make_config_key(folder_path) + "/";
    if (c.preset) cfg().set_string(section, "internal_externalcodec", c.preset);
    // A preset case leaves its answer unused; without clearing, it would be the first one the next
    // case takes.
    zvr_modal_answers::clear();
    zvr_modal_answers::queue_result(c.answer);

    zvr_cached_media* medium = cache_->get_media(wxString::FromUTF8(at + "shot_0002.png"));
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->get_type(), c.type);
    // A question takes its answer from the queue, so one still pending means that nobody asked.
    EXPECT_EQ(zvr_modal_answers::pending_results(), c.preset ? 1u : 0u) << "asked exactly when undecided";
    EXPECT_EQ(cfg().get_string(to_bytes(section).c_str(), "internal_externalcodec", "unknown"), c.stored);
    if (c.type == 1) {
      EXPECT_EQ(medium->frame_count, 3u);
    }
    // A single picture loads on a thread of its own, so that is waited for before the next case.
    // For a folder the cast gives null and there is nothing to wait for.
    if (auto* pic = dynamic_cast<zvr_cached_pic*>(medium)) pic->wait_for_loader();
  }
}
