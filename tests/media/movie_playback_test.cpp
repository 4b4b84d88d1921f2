#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/singleton.h"
#include "core/zvr_clock.h"
#include "jack_dummy_server.h"
#include "media/audio_block.h"
#include "media/audio_manager.h"
#include "media/audio_mixer.h"
#include "media/globalmediacache.h"
#include "media/movie_decoder.h"
#include "media/movie_media.h"
#include "media/streaming_texture_ring.h"
#include "audio_capture.h"
#include "media_cache_test.h"
#include "movie_fixtures.h"
#include "movie_sync_widget.h"

namespace zvr_mtest {
namespace {

using steady = std::chrono::steady_clock;

constexpr int k_width = 1280;
constexpr int k_height = 720;
constexpr int k_frames = 250;  // 10 s at 25 frames a second
const char* const k_movie = "hd25.mp4";

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class MoviePlaybackTest : public media_cache_test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(make_movie(t_movie_fixture{k_movie, "25", k_width, k_height, true, 10.0}));
  }
  void SetUp() override {
    media_cache_test::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    make_registry();
    make_cache();
  }
  void TearDown() override {
    if (win_) win_->make_current();
    medium_.reset();
    EXPECT_TRUE(t_decoder::wait_until_all_ended(5000));
    media_cache_test::TearDown();
  }
  zvr_ffmpegmedia& open_movie() {
    medium_ = std::make_unique<zvr_ffmpegmedia>();
    EXPECT_TRUE(medium_->openVerifyInit(wxString(movie_path(k_movie)))) << medium_->error_text;
    return *medium_;
  }

  // The Y plane of what the widget's texture shows now: the decoder packs the
  // 4:2:0 planes into the texture's bytes, Y first.
  std::vector<uint8_t> shown_luma(zvr_ffmpegmedia& m, sync_widget& viewer) {
    uint32_t texture = static_cast<uint32_t>(viewer.frame.load());
    // Speed 0 for the ring: it keeps no frames, every new picture is shown.
    m.get_texture(texture, zvr_wptr<zvr_widget>(&viewer), 0);
    if (!m.has_frame(zvr_wptr<zvr_widget>(&viewer)) || texture == zvr_globalmediacache::default_texture) return {};
    const int rows = ((k_height + 16) >> 4) * 6;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(k_width) * rows * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
    bytes.resize(static_cast<std::size_t>(k_width) * k_height);
    return bytes;
  }

  // Draws frames until the picture of `frame` is shown; the best PSNR seen.
  double show_until(zvr_ffmpegmedia& m, sync_widget& viewer, int frame, int timeout_ms = 10000) {
    const std::vector<uint8_t> expected = ffmpeg_luma(k_movie, frame, k_width, k_height);
    EXPECT_FALSE(expected.empty()) << "ffmpeg extracts frame " << frame;
    if (expected.empty()) return 0.0;
    double best = 0.0;
    const auto deadline = steady::now() + std::chrono::milliseconds(timeout_ms);
    while (steady::now() < deadline) {
      const std::vector<uint8_t> shown = shown_luma(m, viewer);
      if (!shown.empty()) best = std::max(best, luma_psnr(shown.data(), expected.data(), expected.size()));
      if (best >= 40.0) break;
      sleep_ms(10);
    }
    return best;
  }

  std::unique_ptr<zvr_ffmpegmedia> medium_;
};

TEST_F(MoviePlaybackTest, ShownPictureIsTheClipsFrameAtStartMiddleEndAndAfterSeeks) {
  zvr_ffmpegmedia& m = open_movie();
  ASSERT_EQ(m.frame_count, static_cast<uint32_t>(k_frames));
  sync_widget viewer;
  m.attach_widget(zvr_wptr<zvr_widget>(&viewer));

  // Neighbouring frames differ by 40 grey levels (about 16 dB): 40 dB is the frame itself.
  EXPECT_GE(show_until(m, viewer, 0), 40.0) << "frame 0 is shown first";
  viewer.frame = 125;
  EXPECT_GE(show_until(m, viewer, 125), 40.0) << "playing forward catches up with the clip";

  // The clip's own seek request, backwards.
  viewer.frame = 40;
  viewer.seek_request_ms = 40 * 40.0;
  EXPECT_GE(show_until(m, viewer, 40), 40.0) << "after the clip's seek";

  // The medium's seek reports where the reader landed, as a fraction of the movie.
  double position = -1.0;
  viewer.frame = 200;
  m.seek(zvr_wptr<zvr_widget>(&viewer), 200, position);
  EXPECT_NEAR(position * 10000.0, 8000.0, 5 * 40.0) << "lands within five frame periods";
  EXPECT_GE(show_until(m, viewer, 200), 40.0) << "after the medium's seek";

  viewer.frame = k_frames - 1;
  m.seek(zvr_wptr<zvr_widget>(&viewer), k_frames - 1, position);
  EXPECT_GE(show_until(m, viewer, k_frames - 1), 40.0) << "the last frame, with the decoder's delayed pictures";

  m.detach_widget(zvr_wptr<zvr_widget>(&viewer));
}

// Two H.264 segments of one second joined end to end (MPEG-TS, time
// stamps running on), the second of another chroma layout: the top 24 rows
// red and the bottom 24 blue, then the other way round. Whichever format
// comes first decides the texture's layout; the pictures of the other must
// arrive in it unchanged.
TEST_F(MoviePlaybackTest, APixelFormatChangeMidStreamKeepsThePictureWhole) {
  const struct {
    const char* file;
    const char* first;
    const char* second;
  } cases[] = {{"yuv420-then-422.ts", "yuv420p", "yuv422p"}, {"yuv422-then-420.ts", "yuv422p", "yuv420p"}};
  const auto picture = [](const char* top, const char* bottom) {
    return std::string("-f lavfi -i color=c=") + top + ":s=64x24:r=25:d=1,pad=64:48:0:0:" + bottom +
           " -c:v libx264 -preset ultrafast -f mpegts";
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string first = std::string(c.file) + ".1";
    const std::string second = std::string(c.file) + ".2";
    ASSERT_TRUE(make_movie(first, picture("red", "blue") + " -pix_fmt " + c.first));
    ASSERT_TRUE(make_movie(second, picture("blue", "red") + " -pix_fmt " + c.second + " -output_ts_offset 1"));
    const std::string join = "cat '" + movie_path(first) + "' '" + movie_path(second) + "' > '" + movie_path(c.file) + "'";
    ASSERT_EQ(std::system(join.c_str()), 0);
    const std::string formats =
        command_output("ffprobe -v error -show_entries frame=pix_fmt -of csv=p=0 '" + movie_path(c.file) + "'");
    EXPECT_NE(formats.find(c.second), std::string::npos) << "the file changes its format";

    medium_ = std::make_unique<zvr_ffmpegmedia>();
    zvr_ffmpegmedia& m = *medium_;
    ASSERT_TRUE(m.openVerifyInit(wxString(movie_path(c.file)))) << m.error_text;
    ASSERT_EQ(m.width, 64u);
    ASSERT_EQ(m.height, 48u);
    const bool planes = m.is_yuv420();
    EXPECT_EQ(planes, std::string(c.first) == "yuv420p");
    sync_widget viewer;
    m.attach_widget(zvr_wptr<zvr_widget>(&viewer));

    // Whether picture row `row` (from the top) is red (true) or blue, read
    // from the texture's bytes: BGRA rows bottom first, or 4:2:0 planes Y,
    // V, U top first.
    const auto red_at = [&](const std::vector<uint8_t>& bytes, int row) {
      if (!planes) {
        const uint8_t* p = &bytes[(static_cast<std::size_t>(47 - row) * 64 + 32) * 4];
        return p[2] > 150 && p[0] < 100;
      }
      const std::size_t luma = 64 * (48 - 48 % 16 + 16);
      const std::size_t at = static_cast<std::size_t>(row / 2) * 32 + 16;
      const int v = bytes[luma + at], u = bytes[luma + luma / 4 + at];
      return v > 200 && u < 128;
    };
    for (const int frame : {10, 37}) {
      SCOPED_TRACE(frame < 25 ? "first segment" : "second segment");
      const std::string expected = frame < 25 ? "rrbb" : "bbrr";
      viewer.frame = frame;
      bool whole = false;
      std::string seen;
      const auto deadline = steady::now() + std::chrono::seconds(10);
      while (!whole && steady::now() < deadline) {
        uint32_t texture = static_cast<uint32_t>(viewer.frame.load());
        m.get_texture(texture, zvr_wptr<zvr_widget>(&viewer), 0);
        if (m.has_frame(zvr_wptr<zvr_widget>(&viewer)) && texture != zvr_globalmediacache::default_texture) {
          std::vector<uint8_t> bytes(64 * 64 * 4 * 2, 0);
          glBindTexture(GL_TEXTURE_2D, texture);
          glPixelStorei(GL_PACK_ALIGNMENT, 1);
          glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
          seen.clear();
          for (const int row : {4, 18, 30, 44}) seen += red_at(bytes, row) ? 'r' : 'b';
          whole = seen == expected;
        }
        sleep_ms(10);
      }
      EXPECT_TRUE(whole) << "rows 4, 18, 30, 44 showed " << seen;
    }
    m.detach_widget(zvr_wptr<zvr_widget>(&viewer));
    medium_.reset();
  }
}

// The frame number modulo 32 of a shown luma plane: the ramp adds N * 40 to
// every pixel's X * 2, so each pixel votes for one of 32 values.
int frame_mod32(const std::vector<uint8_t>& luma) {
  std::array<int, 32> votes{};
  const uint8_t* const row = luma.data() + static_cast<std::size_t>(k_height / 2) * k_width;
  for (int x = 0; x < k_width; ++x) {
    const int v = ((row[x] - 2 * x + 4) % 256 + 256) % 256;  // 40 N mod 256, rounded to eights
    ++votes[static_cast<std::size_t>(v / 8)];
  }
  const int c = static_cast<int>(std::max_element(votes.begin(), votes.end()) - votes.begin());
  return (13 * c) % 32;  // 5 N = c (mod 32), and 13 is 5's inverse
}

bool is_frame(int code, int frame) { return code == ((frame % 32) + 32) % 32; }

// A clip whose output draws five frames a second moves five frames a drawn
// frame: each drawn frame gets a new picture, of the clip's frame or one
// just before. After a jump of 120 frames (the show stood still for 5 s)
// the picture is on the clip's frame again within a second of frames.
TEST_F(MoviePlaybackTest, AClipFiveFramesADrawnFrameAheadGetsANewPictureEachDrawnFrameAndCatchesUpAfterAJump) {
  zvr_ffmpegmedia& m = open_movie();
  sync_widget viewer;
  m.attach_widget(zvr_wptr<zvr_widget>(&viewer));
  ASSERT_GE(show_until(m, viewer, 0), 40.0);
  t_decoder* const decoder = m.decoder_of(&viewer);
  ASSERT_NE(decoder, nullptr);
  const auto uploads = [&] { return decoder->ring_texture->get_uploaded_count(); };
  const auto decoded_up_to = [&] {
    std::lock_guard<std::recursive_mutex> lock(decoder->unpacker->video_mutex);
    return decoder->unpacker->video_frames.empty() ? -1 : decoder->unpacker->video_frames.back().frame_index;
  };
  // One drawn frame for the clip's frame; then, as the program's next frame
  // would, the picture the decoder wrote for it (at most `wait_ms` later).
  // The time between drawn frames is the decoder's to decode ahead: the next
  // frame comes once a picture for the frame `next` is there, or after 2 s.
  const auto draw = [&](int frame, int wait_ms, int next) {
    const int32_t before = uploads();
    viewer.frame = frame;
    uint32_t texture = 0;
    m.get_texture(texture, zvr_wptr<zvr_widget>(&viewer), 0);
    auto deadline = steady::now() + std::chrono::milliseconds(wait_ms);
    while (uploads() == before && steady::now() < deadline) sleep_ms(2);
    const std::vector<uint8_t> shown = shown_luma(m, viewer);
    deadline = steady::now() + std::chrono::seconds(2);
    while (decoded_up_to() < next && steady::now() < deadline) sleep_ms(2);
    return shown.empty() ? -1 : frame_mod32(shown);
  };

  int last = frame_mod32(shown_luma(m, viewer));
  for (int frame = 5; frame <= 100; frame += 5) {
    SCOPED_TRACE(frame);
    const int code = draw(frame, 3000, frame + 5);
    EXPECT_NE(code, last) << "the picture stood still";
    EXPECT_TRUE(is_frame(code, frame) || is_frame(code, frame - 1) || is_frame(code, frame - 2)) << code << " for " << frame % 32;
    last = code;
  }

  int drawn = 0;
  for (int frame = 220; drawn < 25; ++frame, ++drawn)
    if (is_frame(draw(frame, 200, frame + 1), frame)) break;
  EXPECT_LT(drawn, 25) << "still behind a second after the jump";
  m.detach_widget(zvr_wptr<zvr_widget>(&viewer));
}

TEST_F(MoviePlaybackTest, SlowMotionPicksPicturesByFrameAndHandsOnNoSound) {
  zvr_ffmpegmedia& m = open_movie();
  sync_widget viewer;
  m.attach_widget(zvr_wptr<zvr_widget>(&viewer));
  double speed = 0.5;
  m.set_speed(zvr_wptr<zvr_widget>(&viewer), speed);
  viewer.frame = 3;
  EXPECT_GE(show_until(m, viewer, 3), 40.0);
  EXPECT_EQ(m.decoder_of(&viewer)->samples_sent.load(), 0) << "no sound below normal speed";
  m.detach_widget(zvr_wptr<zvr_widget>(&viewer));
}

TEST_F(MoviePlaybackTest, SoundPlaysOnTheAudioClockAtTheClipsGainAndFadesOutOnRelease) {
  const zvr_test::jack_dummy_server& jack = zvr_test::shared_jack_server();
  if (!jack.running()) GTEST_SKIP() << "no paced audio device: " << jack.why_not();
  SingletonAccessor<zvr_audiomanager> audio;
  const int out = jack_output_position(*audio);
  ASSERT_GE(out, 0) << "PortAudio lists the JACK device";
  ASSERT_EQ(audio->open_stream(out, 48000.0, 0.1, -1), 0);
  capture_sink capture(audio->mixer());
  audio->set_block_sink(&capture);

  // Opened after the stream: the reader resamples to the stream's rate.
  zvr_ffmpegmedia& m = open_movie();
  sync_widget viewer;
  viewer.gain = 0.5;
  viewer.clock_start_ms = zvr_clock::now_ms();
  m.attach_widget(zvr_wptr<zvr_widget>(&viewer));
  const auto deadline = steady::now() + std::chrono::milliseconds(1500);
  while (steady::now() < deadline) {  // frames drawn as the program does
    uint32_t texture = 0;
    m.get_texture(texture, zvr_wptr<zvr_widget>(&viewer), 1);
    sleep_ms(40);
  }
  const std::size_t end = capture.written();
  ASSERT_GT(end, 24000u);
  const std::vector<int16_t> playing = capture.range(end - 24000, end);
  // The source tone is a sine of amplitude 1/8 (4096), at the clip's gain 0.5.
  EXPECT_NEAR(tone_amplitude(playing, 1000.0, 48000.0), 2048.0, 0.15 * 2048.0);
  EXPECT_LT(tone_amplitude(playing, 1500.0, 48000.0), 100.0) << "a clean tone, not resampled at the wrong rate";
  EXPECT_GT(m.decoder_of(&viewer)->samples_sent.load(), 48000) << "sound handed on ahead of the clock";

  const std::size_t at_release = capture.written();
  m.detach_widget(zvr_wptr<zvr_widget>(&viewer));
  ASSERT_TRUE(t_decoder::wait_until_all_ended(5000));
  const std::size_t ended = capture.written();
  sleep_ms(200);
  const std::size_t later = capture.written();
  ASSERT_GT(later, ended + 4096);
  const std::vector<int16_t> after = capture.range(ended + 2048, later);
  EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t v) { return v == 0; }))
      << "silent once the decoder is gone";
  // The block that faded out: loud at its start, near 0 at its end.
  const std::vector<int16_t> tail = capture.range(at_release, ended + 2048);
  std::size_t last_loud = 0;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::abs(tail[i]) > 8) last_loud = i;
  ASSERT_GT(last_loud, 64u);
  const auto peak = [&](std::size_t from, std::size_t to) {
    int p = 0;
    for (std::size_t i = from; i < to; ++i) p = std::max(p, std::abs(static_cast<int>(tail[i])));
    return p;
  };
  EXPECT_LT(peak(last_loud - 64, last_loud + 1), 200) << "faded, not cut";

  audio->set_block_sink(nullptr);
  audio->close_stream();
}

}  // namespace
}  // namespace zvr_mtest
