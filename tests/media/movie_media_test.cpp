/*
 * Checks movie media from opening to the end of their decoder threads, against real files made by
 * ffmpeg. The suite makes the files once; each test then opens media through the fixture, which
 * holds them until TearDown. Decoders work on threads of their own, so tests poll for their
 * effects with a time limit instead of expecting them at once. Widgets are locals of a test and
 * are gone before TearDown releases the media, which is why tests detach them first. Codec choices
 * travel through the configuration, under a key made from the movie's full path.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "core/config.h"
#include "core/modal_answers.h"
#include "fake_clip.h"
#include "log_capture.h"
#include "media/globalmediacache.h"
#include "media/internal_cached_media.h"
#include "media/media_kinds.h"
#include "media/movie_decoder.h"
#include "media/movie_codec_dialog.h"
#include "media/movie_media.h"
#include "media/streaming_texture_ring.h"
#include "media_cache_test.h"
#include "movie_fixtures.h"
#include "movie_sync_widget.h"

namespace zvr_mtest {
namespace {

using steady = std::chrono::steady_clock;

// The first row must stay the 25 frames a second movie of 4 s: the frame count test checks
// media_[0] against 100 frames of 40 ms. A null rate marks the sound file, for which the tests
// expect a picture of 1 x 1.
const t_movie_fixture k_movies[] = {
    {"m25.mp4", "25", 64, 48, true, 4.0},
    {"m2997.mp4", "30000/1001", 64, 48, true, 2.0},
    {"silent.mp4", "25", 64, 48, false, 2.0},
    {"odd.mp4", "25", 66, 50, true, 2.0},
    {"tone10.wav", nullptr, 0, 0, true, 10.0},
};

// Takes a fraction or a plain number: "30000/1001" gives about 29.97, "25" gives 25. The newline
// that ends ffprobe's output does no harm, since stod stops at the first character that is not
// part of the number.
double parse_rate(const std::string& text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return std::stod(text);
  return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

// Returns the bare value of one entry of the first video stream, without its key or section lines.
// -count_frames makes ffprobe decode the stream, so nb_read_frames is a real count and not a
// number from the file's header.
std::string probe(const std::string& file, const std::string& entry) {
  return command_output("ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=" + entry +
                        " -of default=nw=1:nk=1 '" + movie_path(file) + "'");
}

// Maps the media's declared clips onto sync widgets, as the clip's unit does.
std::map<zvr_clip*, zvr_widget*>& clip_widgets() {
  // Static, because clip_view is handed over as a plain function pointer and can carry no state.
  // The entries point to locals of a test, so TearDown empties the table.
  static std::map<zvr_clip*, zvr_widget*> table;
  return table;
}
zvr_widget* clip_view(zvr_clip* clip) {
  const auto found = clip_widgets().find(clip);
  return found != clip_widgets().end() ? found->second : nullptr;
}

// Linux lists one directory for each thread of the process here, so threads started by libraries
// such as the codecs count too.
std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Tests the condition before the deadline, so it runs at least once, and then about every 5 ms on
// the calling thread. A condition may therefore do work itself, such as drawing a frame with
// get_texture.
bool eventually(const std::function<bool()>& done, int timeout_ms = 5000) {
  const auto deadline = steady::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (steady::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class MovieMediaTest : public media_cache_test {
 protected:
  static void SetUpTestSuite() {
    for (const t_movie_fixture& m : k_movies) ASSERT_TRUE(make_movie(m)) << m.file;
    ASSERT_TRUE(make_movie("cover.m4a", "-f lavfi -i sine=frequency=1000:duration=1 -c:a aac"));
    // This file exists but holds no container, so opening it fails for another cause than a
    // missing file does.
    std::ofstream(movie_path("junk.mp4")) << "no movie in here";
  }
  void SetUp() override {
    media_cache_test::SetUp();
    // A fatal assertion or a skip in the base's SetUp returns only from that function, so it has
    // to be asked about here before anything is built on it.
    if (HasFatalFailure() || IsSkipped()) return;
    make_registry();
    make_cache();
    set_clip_widget_view(&clip_view);
  }
  // The order matters: media are released first, with the window current if there is one, then the
  // decoders get 5 s to end. Only after that are the clip view and its table taken away, so no
  // decoder is left running that could still ask for a widget.
  void TearDown() override {
    if (win_) win_->make_current();
    media_.clear();
    EXPECT_TRUE(t_decoder::wait_until_all_ended(5000)) << "every released decoder ends and frees itself";
    set_clip_widget_view(nullptr);
    clip_widgets().clear();
    zvr_modal_answers::clear();
    media_cache_test::TearDown();
  }
  // The reference stays valid when further media are opened: the vector may move its pointers, but
  // the media stay where they are on the heap. A failed medium is kept as well, so that its
  // error_text can be read.
  zvr_ffmpegmedia& open(const std::string& file, bool expect_success = true) {
    media_.push_back(std::make_unique<zvr_ffmpegmedia>());
    zvr_ffmpegmedia& m = *media_.back();
    EXPECT_EQ(m.openVerifyInit(wxString(movie_path(file))), expect_success) << file << ": " << m.error_text;
    return m;
  }
  // The key is built from the full path, so a choice belongs to one file. stored_choice finds the
  // entry again from the same path.
  void store_choice(const std::string& file, const char* choice) {
    const wxString key = make_config_key(wxFileName(movie_path(file)).GetFullPath());
    cfg().set_string("/media/mediafilesettings/" + key + "/", "internal_externalcodec", choice);
  }
  wxString stored_choice(const std::string& file) {
    wxString key;
    return zvr_cached_media::read_media_codec_setting(wxFileName(movie_path(file)), key);
  }

  std::vector<std::unique_ptr<zvr_ffmpegmedia>> media_;  // before the widgets: they go first
};

TEST_F(MovieMediaTest, FrameCountAndFrameTimeFollowTheMovieAndAgreeWithFfprobe) {
  for (const t_movie_fixture& fixture : k_movies) {
    SCOPED_TRACE(fixture.file);
    zvr_ffmpegmedia& m = open(fixture.file);
    ASSERT_EQ(m.preloaded_count(), 1) << "verification leaves its decoder in the pool";
    if (!fixture.rate) {
      // Sound only: 30 frames a second and 15 more, of one pixel.
      EXPECT_EQ(m.frame_count, 315u);
      EXPECT_FLOAT_EQ(m.frame_time.load(), 33.333334f);
      EXPECT_EQ(m.width, 1u);
      EXPECT_EQ(m.height, 1u);
      EXPECT_FALSE(m.is_yuv420());
      continue;
    }
    // ffprobe gives this rate as a fraction, such as 30000/1001, from which a frame time of about
    // 33.367 ms follows.
    const double rate = parse_rate(probe(fixture.file, "r_frame_rate"));
    const int counted = std::stoi(probe(fixture.file, "nb_read_frames"));
    EXPECT_FLOAT_EQ(m.frame_time.load(), static_cast<float>(1000.0 / rate));
    // One frame of tolerance: 2 s at 30000/1001 are 59.94 frames, so a count taken from the length
    // need not equal the number of decoded pictures.
    EXPECT_NEAR(static_cast<double>(m.frame_count), counted, 1.0);
    EXPECT_EQ(m.width, static_cast<uint32_t>(fixture.width));
    EXPECT_EQ(m.height, static_cast<uint32_t>(fixture.height));
    EXPECT_EQ(m.video_codec_name, "h264");
    EXPECT_EQ(m.pixel_format_label, "YUV420p");
    EXPECT_TRUE(m.is_yuv420());
    EXPECT_EQ(m.get_display_shader(), "sys_yuv420bgra");
    EXPECT_EQ(m.get_slow_motion_shader(), "sys_yuv420bgra_slomo");
    if (fixture.sound) {
      EXPECT_TRUE(m.audio_codec_name.Contains("AAC")) << m.audio_codec_name;
      EXPECT_EQ(m.channel_count, 1u);
      EXPECT_EQ(m.sample_rate, 44100u);
    } else {
      EXPECT_TRUE(m.audio_codec_name.empty());
    }
  }
  // 4000 ms at 25 frames a second.
  EXPECT_EQ(media_[0]->frame_count, 100u);
  EXPECT_FLOAT_EQ(media_[0]->frame_time.load(), 40.0f);
}

TEST_F(MovieMediaTest, VerificationFailuresLeaveTheirReason) {
  EXPECT_EQ(open("absent.mp4", false).error_text,
            "FFMPEG Media/openVerifyInit: Cannot open Video absent.mp4:cannot open video");
  EXPECT_EQ(open("junk.mp4", false).error_text,
            "FFMPEG Media/openVerifyInit: Cannot open Video junk.mp4:cannot open video");
  // The reason follows the last colon, and after a success nothing stands there.
  EXPECT_EQ(open("m25.mp4").error_text, "FFMPEG Media/openVerifyInit: Cannot open Video m25.mp4:")
      << "the prefix stays after a success";
}

// A movie path reaches the reader as UTF-8 whatever the locale: under the C
// locale a name with a letter beyond ASCII opens like any other.
TEST_F(MovieMediaTest, APathBeyondAsciiOpensUnderTheCLocale) {
  // The literal is split because a hex escape takes in as many hex digits as follow: unsplit, the
  // "be" of the name would become part of \x9c.
  const std::string name = movie_path("\xc3\x9c" "berblick.mp4");
  std::filesystem::copy_file(movie_path("m25.mp4"), name, std::filesystem::copy_options::overwrite_existing);
  // Copied into a string, since the next setlocale call may overwrite the buffer this pointer
  // refers to.
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  // Opened without the fixture's open(), which builds its wxString from a std::string by way of
  // the current locale. FromUTF8 does not depend on the locale.
  media_.push_back(std::make_unique<zvr_ffmpegmedia>());
  const bool opened = media_.back()->openVerifyInit(wxString::FromUTF8(name));
  std::setlocale(LC_CTYPE, previous.c_str());
  EXPECT_TRUE(opened) << media_.back()->error_text;
  EXPECT_EQ(media_.back()->frame_count, 100u);
}

// Goes through the sources of a choice in turn: a stored one, then the preferences, then the
// question to the operator. Each part stores its own starting value, because an answered question
// changes what is stored.
TEST_F(MovieMediaTest, CodecChoice) {
  // Stored choices are answered without the preference settings.
  cfg().set_bool("/media/avi/", "prefer_external", false);
  cfg().set_bool("/media/quicktime/", "prefer_external", false);
  const struct {
    const char* stored;
    bool external;
  } stored_cases[] = {{"external", true}, {"internal", false}, {"read_as_pic", true}};
  for (const auto& c : stored_cases) {
    store_choice("m25.mp4", c.stored);
    EXPECT_EQ(zvr_ffmpegmedia::choose_external_codec(movie_path("m25.mp4")), c.external) << c.stored;
  }
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  EXPECT_FALSE(zvr_ffmpegmedia::choose_external_codec(movie_path("junk.mp4"))) << "no movie: the frame cache";

  // Unknown, neither preference: off the main thread nobody is asked and nothing is stored.
  store_choice("m25.mp4", "unknown");
  bool off_main = false;
  // Joined at once, so off_main is written before it is read below.
  std::thread([&] { off_main = zvr_ffmpegmedia::choose_external_codec(movie_path("m25.mp4")); }).join();
  EXPECT_TRUE(off_main);
  EXPECT_EQ(stored_choice("m25.mp4"), "unknown");

  // A movie with pictures asks; the answer is remembered.
  zvr_modal_answers::queue_result(wxID_OK);  // "Internal Codec"
  EXPECT_FALSE(zvr_ffmpegmedia::choose_external_codec(movie_path("m25.mp4")));
  EXPECT_EQ(stored_choice("m25.mp4"), "internal");
  store_choice("m25.mp4", "unknown");
  zvr_modal_answers::queue_result(wxID_CANCEL);  // "External Codec", or the dialog closed
  EXPECT_TRUE(zvr_ffmpegmedia::choose_external_codec(movie_path("m25.mp4")));
  EXPECT_EQ(stored_choice("m25.mp4"), "external");

  // A sound file is not asked about.
  EXPECT_TRUE(zvr_ffmpegmedia::choose_external_codec(movie_path("cover.m4a")));
  EXPECT_EQ(stored_choice("cover.m4a"), "external");

  // One preference is enough, for every container.
  cfg().set_bool("/media/quicktime/", "prefer_external", true);
  store_choice("odd.mp4", "unknown");
  EXPECT_TRUE(zvr_ffmpegmedia::choose_external_codec(movie_path("odd.mp4")));
  EXPECT_EQ(stored_choice("odd.mp4"), "external");
  // Two answers were queued and two questions used them up.
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
}

// The operator unticks "Remember for this file" and presses "Internal Codec"
// in the real dialog: this opening reads the frame cache, and the next
// opening asks again.
TEST_F(MovieMediaTest, AnInternalCodecChosenWithoutRememberingHoldsForThisOpening) {
  install_movie_kind();
  install_internal_cached_kind();
  cfg().set_bool("/media/avi/", "prefer_external", false);
  cfg().set_bool("/media/quicktime/", "prefer_external", false);
  store_choice("m25.mp4", "unknown");

  int dialogs = 0;
  wxTimer answer;
  // get_media does not return while the dialog is open, so the answer has to come from a timer
  // that fires inside the dialog's own event loop. Until a modal dialog is found, the timer starts
  // itself again every 20 ms; once it has answered, it stays off.
  answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<zvr_ffmpegdialog*>(window);
      if (!dialog || !dialog->IsModal()) continue;
      for (wxWindow* child : dialog->GetChildren())
        if (auto* box = dynamic_cast<wxCheckBox*>(child)) box->SetValue(false);
      ++dialogs;
      dialog->EndModal(wxID_OK);
      return;
    }
    answer.StartOnce(20);  // not shown yet
  });
  answer.StartOnce(20);
  zvr_test::log_capture log;
  // Null is the expected result: the choice of the internal codec leads to the frame cache, which
  // refuses a movie that has not been cached. The log below tells this refusal from a file that no
  // kind of media would open.
  EXPECT_EQ(g_globalmediacache->get_media(wxString(movie_path("m25.mp4"))), nullptr) << "no frame cache yet";
  answer.Stop();
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(log.contains("ME013: Internal cached media must be cache complete")) << "the frame cache was asked";
  EXPECT_FALSE(log.contains("Cannot open this media type"));
  EXPECT_EQ(stored_choice("m25.mp4"), "unknown") << "nothing remembered";
}

// The caller's variable receives the clamped speed, while the decoder receives it rounded to four
// decimals: 0.123456 stays as it is for the caller and becomes 0.1235 in the decoder.
TEST_F(MovieMediaTest, SpeedIsClampedWrittenBackAndRoundedForTheDecoder) {
  zvr_ffmpegmedia& m = open("m25.mp4");
  sync_widget viewer;
  m.attach_widget(zvr_wptr<zvr_widget>(&viewer));
  t_decoder* const decoder = m.decoder_of(&viewer);
  ASSERT_NE(decoder, nullptr);
  const struct {
    double in, written_back, decoder;
  } cases[] = {{2.5, 1.0, 1.0}, {-1.0, 0.0, 0.0}, {0.123456, 0.123456, 0.1235}, {1.0, 1.0, 1.0}};
  for (const auto& c : cases) {
    double speed = c.in;
    m.set_speed(zvr_wptr<zvr_widget>(&viewer), speed);
    EXPECT_DOUBLE_EQ(speed, c.written_back) << c.in;
    EXPECT_NEAR(decoder->speed.load(), c.decoder, 1e-12) << c.in;
  }
  m.detach_widget(zvr_wptr<zvr_widget>(&viewer));
}

TEST_F(MovieMediaTest, WidgetsAndClipsGetDecodersAndTheirReleaseEmptiesThePool) {
  // Set before the medium is opened. Verification leaves one decoder in the pool and preload()
  // fills up to the configured number, so the result is 3 and not 4.
  cfg().set_int("/media/ffmpeg/", "preloaded_decoders", 3);
  zvr_ffmpegmedia& m = open("m25.mp4");
  m.preload();
  EXPECT_EQ(m.preloaded_count(), 3);
  EXPECT_EQ(t_decoder::running_count(), 3);

  // A widget that draws without registering gets a decoder on its first frame.
  sync_widget viewer;
  uint32_t texture = 0;
  m.get_texture(texture, zvr_wptr<zvr_widget>(&viewer), 1);
  EXPECT_EQ(texture, zvr_globalmediacache::default_texture);
  ASSERT_NE(m.decoder_of(&viewer), nullptr);
  EXPECT_EQ(m.preloaded_count(), 2) << "taken from the pool";
  // Black until the decoder's first picture is up, then the decoder's own
  // texture (a still clip: the ring keeps no frames of its own).
  EXPECT_TRUE(eventually([&] {
    // Cleared before each try, so a texture left from the try before cannot satisfy the condition.
    texture = 0;
    m.get_texture(texture, zvr_wptr<zvr_widget>(&viewer), 0);
    return texture != 0 && texture != zvr_globalmediacache::default_texture;
  }));
  EXPECT_TRUE(m.has_frame(zvr_wptr<zvr_widget>(&viewer)));
  EXPECT_GT(viewer.calls.load(), 0) << "the decoder follows the widget's clock";

  // A registered clip gets one too, following the clip's widget.
  zvr_clip clip;
  sync_widget clip_widget;
  // The entry must be there before the clip is registered, since clip_view finds the clip's widget
  // only through this table.
  clip_widgets()[&clip] = &clip_widget;
  m.register_clip(true, zvr_wptr<zvr_clip>(&clip));
  t_decoder* const clip_decoder = m.decoder_of(&clip_widget);
  ASSERT_NE(clip_decoder, nullptr);
  EXPECT_EQ(m.registered_clip_count(), 1u);
  m.register_clip(true, zvr_wptr<zvr_clip>(&clip));
  EXPECT_EQ(m.decoder_of(&clip_widget), clip_decoder) << "a clip keeps its decoder";
  EXPECT_TRUE(eventually([&] { return clip_widget.calls.load() > 0; }));

  // Unregistering one clip releases its decoder and the whole pool.
  m.register_clip(false, zvr_wptr<zvr_clip>(&clip));
  EXPECT_EQ(m.decoder_of(&clip_widget), nullptr);
  EXPECT_EQ(m.preloaded_count(), 0);
  EXPECT_EQ(m.registered_clip_count(), 0u);
  m.detach_widget(zvr_wptr<zvr_widget>(&viewer));
  EXPECT_EQ(m.decoder_of(&viewer), nullptr);
  EXPECT_TRUE(t_decoder::wait_until_all_ended(5000)) << "released decoders, pooled ones included, end";
  m.preload();
  EXPECT_EQ(m.preloaded_count(), 3) << "the next preload refills the pool";
}

// The program's end joins every decoder thread, those of decoders their
// medium still holds too (they stop and wait for their release, which frees
// them): no decoder thread is left to outlive the program.
TEST_F(MovieMediaTest, TheEndJoinsEveryDecoderThreadAndAHeldDecoderIsFreedByItsRelease) {
  // Taken before the first medium is opened, so that the count at the end can be compared with a
  // process that has no decoders of this test.
  const std::size_t threads_before = thread_count();
  cfg().set_int("/media/ffmpeg/", "preloaded_decoders", 3);
  zvr_ffmpegmedia& m = open("m25.mp4");
  m.preload();
  zvr_ffmpegmedia& other = open("m2997.mp4");
  sync_widget viewer;
  uint32_t texture = 0;
  other.get_texture(texture, zvr_wptr<zvr_widget>(&viewer), 1);
  ASSERT_NE(other.decoder_of(&viewer), nullptr);
  EXPECT_TRUE(eventually([&] { return viewer.calls.load() > 0; })) << "a decoder that follows a clock";
  // Three in the pool of m and one for the viewer, which took over the decoder left by the
  // verification of the other movie.
  EXPECT_EQ(t_decoder::running_count(), 4);
  EXPECT_GT(thread_count(), threads_before);

  other.detach_widget(zvr_wptr<zvr_widget>(&viewer));  // released: its thread frees it
  // At this point both kinds exist: one decoder already released, and three still held in the pool
  // of m. None counts as running afterwards, although m has not let go of its three.
  t_decoder::join_all_threads();
  EXPECT_EQ(t_decoder::running_count(), 0);

  // The held ones are freed by their release, on this thread, with their
  // readers (and the codecs' own threads).
  media_.clear();
  EXPECT_EQ(t_decoder::running_count(), 0);
  EXPECT_EQ(thread_count(), threads_before) << "no decoder or unpacker thread is left";
  // Decoders made after the end run as before.
  zvr_ffmpegmedia& again = open("m25.mp4");
  EXPECT_EQ(again.preloaded_count(), 1);
  EXPECT_EQ(t_decoder::running_count(), 1);
}

// The viewer's clock steps by 33.333334 ms, the frame time of a sound file at 30 frames a second.
TEST_F(MovieMediaTest, SoundOnlyMovieShowsTheTransparentPlaceholderAndItsRingIsFed) {
  zvr_ffmpegmedia& m = open("tone10.wav");
  sync_widget viewer(33.333334);
  uint32_t texture = 0;
  m.get_texture(texture, zvr_wptr<zvr_widget>(&viewer), 1);
  ASSERT_NE(m.decoder_of(&viewer), nullptr);
  EXPECT_TRUE(eventually([&] {
    uint32_t t = 0;
    m.get_texture(t, zvr_wptr<zvr_widget>(&viewer), 0);
    // Checked on every try and not just on the last, so any other texture shown while waiting
    // fails the test.
    EXPECT_EQ(t, zvr_globalmediacache::transparent_texture);
    return m.has_frame(zvr_wptr<zvr_widget>(&viewer));
  })) << "placeholders reach the 1 x 1 ring texture";
  m.detach_widget(zvr_wptr<zvr_widget>(&viewer));
}

TEST_F(MovieMediaTest, PixelFormatLabels) {
  EXPECT_EQ(pixel_format_label(AV_PIX_FMT_YUV420P), "YUV420p");
  EXPECT_EQ(pixel_format_label(AV_PIX_FMT_UYYVYY411), "UYYVYY411");
  EXPECT_EQ(pixel_format_label(AV_PIX_FMT_YUV440P), "YUV440p");
  // NV12 is 4:2:0 as well, but keeps both chroma channels interleaved in one plane. It has no
  // label, and the result is empty instead of the name of a related format.
  EXPECT_TRUE(pixel_format_label(AV_PIX_FMT_NV12).empty());
}

}  // namespace
}  // namespace zvr_mtest
