/*
 * Plays a generated movie through a clip in real time and compares picture and sound with
 * independent references. The fixture drives the frame clock from the wall clock and renders a
 * frame about every 40 ms, while the decoder works alongside. One test reads the output texture
 * back and looks for its brightness among frames extracted by ffmpeg; the other captures the mixed
 * sound and measures the tone. A clip must be gone and its decoder ended before the effects, the
 * shaders or the audio stream are taken away.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gl/shader_cache.h"
#include "audio_capture.h"
#include "clip_test_support.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "effects/effect_manager.h"
#include "jack_dummy_server.h"
#include "media/audio_block.h"
#include "media/audio_manager.h"
#include "media/audio_mixer.h"
#include "media/movie_decoder.h"
#include "media/movie_media.h"
#include "movie_fixtures.h"
#include "test_environment.h"

namespace zvr_ctest {
namespace {

namespace fs = std::filesystem;
using zvr_mtest::capture_sink;
using zvr_mtest::tone_amplitude;
using steady = std::chrono::steady_clock;

constexpr int k_width = 64;
constexpr int k_height = 48;
const char* const k_movie = "clip_ramp.mp4";  // 25 frames a second, 4 s, a 1 kHz tone

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Mean grey of ffmpeg's picture `frame` as the BT.601 display effect shows it
// (the ramp has neutral chroma).
double expected_grey(int frame) {
  const std::vector<uint8_t> y = zvr_mtest::ffmpeg_luma(k_movie, frame, k_width, k_height);
  // Negative marks a failed extraction, which the caller asserts on; a real mean is never below 0.
  if (y.empty()) return -1.0;
  double sum = 0.0;
  // Video luma runs from 16 for black to 235 for white: 16 maps to 0 and 235 to 1.164383 x 219,
  // about 255. Values outside are clamped.
  for (uint8_t v : y) sum += std::clamp(1.164383 * (v - 16.0), 0.0, 255.0);
  return sum / static_cast<double>(y.size());
}

double mean_red(unsigned int texture, int& width) {
  GLint w = 0, h = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  width = w;
  std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  double sum = 0.0;
  // Every fourth byte is a red value. For a neutral grey picture red alone gives the brightness.
  for (std::size_t i = 0; i < px.size(); i += 4) sum += px[i];
  return px.empty() ? -1.0 : sum / static_cast<double>(px.size() / 4);
}

class ClipPlaybackMovieTest : public clip_test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(zvr_mtest::make_movie(zvr_mtest::t_movie_fixture{k_movie, "25", k_width, k_height, true, 4.0}));
  }
  void SetUp() override {
    install_movie_kind();
    clip_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    effects_ = make_shipped_effect_manager();
    if (!effects_) GTEST_SKIP() << "no shipped packs (scripts/make-resources.sh)";
    glEnableClientState(GL_VERTEX_ARRAY);
    // These clips have no layer, so with the setting on their gain would be 0 and the sound test
    // would hear nothing.
    cfg().set_bool("/audiomanager/clips/", "silent_if_no_layer", false);
  }
  void TearDown() override {
    if (win_) win_->make_current();
    clip_.reset();
    // Destroying the clip does not by itself show that its decoder has ended, so this waits up to
    // five seconds before the effects and shaders go.
    EXPECT_TRUE(t_decoder::wait_until_all_ended(5000));
    // The global pointer is cleared before the manager it refers to is deleted.
    g_effectmanager = nullptr;
    effects_.reset();
    drop_shader_cache();
    clip_test::TearDown();
  }
  // The frame clock starts with the clip.
  zvr_clip& open_clip() {
    clock_zero_ = zvr_clock::now_ms();
    set_frame_time(10000.0);
    zvr_cached_media* movie = cache_->get_media(wxString(zvr_mtest::movie_path(k_movie)));
    // Not an ASSERT, since that needs a function returning void. The tests therefore assert on
    // clip.media themselves before they play.
    EXPECT_NE(movie, nullptr);
    clip_ = std::make_unique<zvr_clip>();
    if (movie) clip_->set_media(movie, true);
    return *clip_;
  }
  // Real-time frames at 25 a second for `ms`, the frame clock following.
  void play(zvr_clip& clip, int ms) {
    const auto end = steady::now() + std::chrono::milliseconds(ms);
    while (steady::now() < end) {
      // Wall time since open_clip, shifted to start at 10000. A second call of play carries on
      // from there without a jump back.
      set_frame_time(zvr_clock::now_ms() - clock_zero_ + 10000.0);
      frame_counter.store(frame_counter.load() + 1);
      clip.render_frame();
      // Sleeping after the rendering makes a pass a little longer than 40 ms, so the number of
      // passes is no measure of progress; the clock is.
      sleep_ms(40);
    }
  }

  double clock_zero_ = 0.0;
  std::unique_ptr<zvr_effectmanager> effects_;
  std::unique_ptr<zvr_clip> clip_;
};

TEST_F(ClipPlaybackMovieTest, FollowsTheClockAndShowsTheMoviesFrame) {
  zvr_clip& clip = open_clip();
  ASSERT_NE(clip.media, nullptr);
  ASSERT_EQ(clip.media->get_type(), 6);
  play(clip, 600);  // the decoder starts
  const double frame_before = clip.currentFrame;
  const double time_before = frame_time.load();
  play(clip, 1000);
  const double frames = clip.currentFrame - frame_before;
  // One second of clock time is about 25 frames of 40 ms. Start-up is kept out of the measurement
  // by the 600 ms played before.
  const double clocked = (frame_time.load() - time_before) / 40.0;
  EXPECT_NEAR(frames, clocked, 3.0) << "a frame per 40 ms of the frame clock";
  // About 1.6 s are played of a movie of 4 s, so the position has not reached the end and the
  // difference above is not upset by a loop.
  EXPECT_GT(clip.currentFrame, 20.0f);

  int width = 0;
  const double shown = mean_red(clip.output_texture, width);
  EXPECT_EQ(width, k_width);
  // The decoder may show up to a few frames behind the position.
  const int at = static_cast<int>(clip.currentFrame);
  double best = 1e9;
  int best_frame = -1;
  // The search runs from four frames behind to one ahead, and never below frame 0.
  for (int f = std::max(0, at - 4); f <= at + 1; ++f) {
    const double want = expected_grey(f);
    ASSERT_GE(want, 0.0) << "ffmpeg extracts frame " << f;
    if (std::fabs(want - shown) < best) {
      best = std::fabs(want - shown);
      best_frame = f;
    }
  }
  // The movie's brightness ramps, so a picture from a quite different time would miss the limit of
  // 4 grey levels.
  EXPECT_LT(best, 4.0) << "mean brightness of frame " << best_frame << " against " << shown;
}

TEST_F(ClipPlaybackMovieTest, SoundReachesTheMixerAtTheClipsGain) {
  const zvr_test::jack_dummy_server& jack = zvr_test::shared_jack_server();
  if (!jack.running()) GTEST_SKIP() << "no paced audio device: " << jack.why_not();
  SingletonAccessor<zvr_audiomanager> audio;
  const int out = zvr_mtest::jack_output_position(*audio);
  ASSERT_GE(out, 0) << "PortAudio lists the JACK device";
  ASSERT_EQ(audio->open_stream(out, 48000.0, 0.1, -1), 0);
  capture_sink capture(audio->mixer());
  audio->set_block_sink(&capture);

  zvr_clip& clip = open_clip();  // after the stream: resampled to its rate
  ASSERT_NE(clip.media, nullptr);
  clip.cascading_fade_toggle.setValue(0.0f);
  clip.audio_fade = 0.5;
  clip.publish_sync_values();
  EXPECT_DOUBLE_EQ(clip.get_gain(), 0.5);
  play(clip, 1500);
  const std::size_t end = capture.written();
  // 24000 samples are half a second at 48000 Hz. Taking the last ones leaves out the silence
  // before the decoder started.
  ASSERT_GT(end, 24000u);
  const std::vector<int16_t> playing = capture.range(end - 24000, end);
  // The source tone has amplitude 1/8 (4096), here at gain 0.5.
  EXPECT_NEAR(tone_amplitude(playing, 1000.0, 48000.0), 2048.0, 0.15 * 2048.0);

  clip_.reset();  // the decoder goes before the stream
  EXPECT_TRUE(t_decoder::wait_until_all_ended(5000));
  // The sink is a local object, so the audio manager has to drop its pointer before the test
  // returns.
  audio->set_block_sink(nullptr);
  audio->close_stream();
}

}  // namespace
}  // namespace zvr_ctest
