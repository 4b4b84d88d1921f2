// Movies played from their files in the running program, launched from a
// preload place by OSC with the frame clock stepped by hand: each picture
// carries its frame number as a row of black and white bars, read back from
// the output. A movie drawn at 5 frames a second shows a new picture every
// drawn frame; after a dialog that froze the show for 10 s it is on its time
// again within a second; raw H.264 and MPEG-2 streams (no duration, no
// timestamps) play through and loop.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "app/main_frame.h"
#include "app/render.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "gl/render_output.h"
#include "media/movie_decoder.h"
#include "media/movie_media.h"
#include "media/streaming_texture_ring.h"
#include "process_memory.h"
#include "program_test.h"
#include "show/layer.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

using zvr_test::pump_events;
using zvr_test::pump_until;

// Nine bars of 16 pixels, bar b white when bit b of the frame number plus
// one is set: frame 0 is not black, and 20 s at 25 frames a second fit.
constexpr int k_bars = 9;
constexpr int k_width = 16 * k_bars;
constexpr int k_height = 32;
const char* const k_code =
    "format=yuv420p,geq=lum='if(mod(floor((N+1)/pow(2\\,floor(X/16)))\\,2)\\,235\\,16)':cb=128:cr=128";

class MoviePaceProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    ZVR_REQUIRE_DISPLAY();
    if (!have_tool("oscsend") || !have_tool("ffmpeg")) GTEST_SKIP() << "a peer tool is missing";
    folder_ = zvr_test::scratch_directory() + "movie-pace/";
    ASSERT_EQ(std::system(("mkdir -p '" + folder_ + "'").c_str()), 0);
    start_program_with_osc(k_width, k_height);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(frames_until([] { return frame_time_ms.load() >= 30000; }));
  }

  // A coded movie of `seconds` at 25 frames a second; `codec` as ffmpeg's
  // options. Its path.
  std::string make_movie(const std::string& file, double seconds, const std::string& codec) {
    const std::string path = folder_ + file;
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i \"nullsrc=s=" + std::to_string(k_width) + "x" +
                             std::to_string(k_height) + ":r=25," + k_code + "\" -t " + std::to_string(seconds) + " " +
                             codec + " '" + path + "'";
    EXPECT_EQ(std::system(make.c_str()), 0) << make;
    return path;
  }

  // Puts the movie into place 1 and launches it; the clip that plays it.
  zvr_clip* launch(const std::string& movie) {
    EXPECT_TRUE(send_osc("/zvr/preload/1 s '" + movie + "'"));
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(frame());
    EXPECT_TRUE(send_osc("/zvr/preload/1/flipflop f 1") && send_osc("/zvr/preload/1/flipflop f 0"));
    zvr_clip* clip = nullptr;
    EXPECT_TRUE(frames_until([&] {
      clip = playing_clip();
      return clip && shown() > 0;
    })) << "the movie shows";
    return clip;
  }

  zvr_clip* playing_clip() const {
    for (const zvr_wptr<zvr_track>& t : zvr_trackmanager::instance->tracks)
      for (const zvr_wptr<zvr_layer>& l : t->layers)
        if (l && l->clip && l->clip->media && dynamic_cast<zvr_ffmpegmedia*>(l->clip->media)) return l->clip.get();
    return nullptr;
  }

  // Pictures the clip's decoder has written so far.
  static int32_t uploads(zvr_clip& clip) {
    auto* const movie = dynamic_cast<zvr_ffmpegmedia*>(clip.media);
    const t_decoder* const decoder = movie ? movie->decoder_of(&clip) : nullptr;
    return decoder && decoder->ring_texture ? decoder->ring_texture->get_uploaded_count() : 0;
  }

  // One drawn frame of `ms`, then the decoder's answer to it: the picture it
  // wrote for the clip's new frame (at most `wait_ms` of waiting: a decoder
  // that writes none leaves the next frame with the old picture). The wait
  // ends with the picture: a sanitized decoder on a loaded machine may take
  // more than a second for one.
  bool drawn_frame(zvr_clip& clip, double ms, int wait_ms = 5000) {
    const int32_t before = uploads(clip);
    if (!frame(ms)) return false;
    pump_until([&] { return uploads(clip) > before; }, wait_ms);
    return true;
  }

  // The frame number the output shows, read from its bars; -1 for none.
  int shown() {
    make_current();
    int w = 1, h = 1;
    zvr_get_render_size(w, h);
    std::vector<uint8_t> row(static_cast<std::size_t>(w) * 4);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g_render->output_texture, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, h / 2, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    int code = 0;
    for (int b = 0; b < k_bars; ++b) {
      const int x = (16 * b + 8) * w / k_width;
      if (row[static_cast<std::size_t>(x) * 4 + 1] > 128) code |= 1 << b;
    }
    return code - 1;
  }

  static int clip_frame(const zvr_clip& clip) { return static_cast<int>(clip.currentFrame + 0.5f); }

  void command(int id) {
    wxCommandEvent c(wxEVT_MENU, id);
    session_->app().main_frame()->ProcessWindowEvent(c);
  }

  std::string folder_;
};

wxDialog* modal_dialog_up() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && d->IsShownOnScreen()) return d;
  return nullptr;
}

// Drawn at 5 frames a second the clip moves five frames a drawn frame: each
// drawn frame shows a new picture, the one of the clip's frame before.
// How far the picture may lag its clip's frame: a sanitized decoder runs
// several times slower, and still gives a new picture every drawn frame.
#ifdef ZVR_PEAK_SANITIZED
constexpr int k_lag_frames = 5;
#else
constexpr int k_lag_frames = 2;
#endif

TEST_F(MoviePaceProgram, AMovieDrawnAtFiveFramesASecondShowsANewPictureEveryDrawnFrame) {
  zvr_clip* const clip = launch(make_movie("pace.mp4", 20.0, "-g 50 -c:v libx264 -preset ultrafast -crf 10"));
  ASSERT_NE(clip, nullptr);
  int last = shown();
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    const int before = clip_frame(*clip);
    ASSERT_TRUE(drawn_frame(*clip, 200.0));
    const int now = shown();
    EXPECT_NE(now, last) << "the picture stood still at frame " << now;
    EXPECT_GE(now, before - k_lag_frames) << "the clip was at frame " << before;
    EXPECT_LE(now, clip_frame(*clip));
    last = now;
  }
}

// Media Settings freezes the show; the clock goes on 10 s meanwhile. After
// its close the movie shows its frame again within a second of frames.
TEST_F(MoviePaceProgram, AMovieFrozenTenSecondsByADialogIsOnItsTimeWithinASecondOfTheClose) {
  zvr_clip* const clip = launch(make_movie("frozen.mp4", 20.0, "-g 50 -c:v libx264 -preset ultrafast -crf 10"));
  ASSERT_NE(clip, nullptr);
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(drawn_frame(*clip, 40.0));
  const int before_pause = clip_frame(*clip);
  ASSERT_LT(before_pause, 60);

  bool was_up = false;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wxDialog* d = modal_dialog_up();
    if (!d) return;
    watch.Stop();
    was_up = true;
    for (int i = 0; i < 10; ++i) zvr_clock::step_ms(1000.0);
    pump_events(50);
    d->EndModal(wxID_CANCEL);
  });
  watch.Start(20);
  command(zvr_menu_id::settings_media);
  watch.Stop();
  ASSERT_TRUE(was_up) << "Media Settings never showed";

  // The clock's step reaches the clip with the next frame or the one after.
  for (int i = 0; i < 5 && clip_frame(*clip) < before_pause + 240; ++i) ASSERT_TRUE(drawn_frame(*clip, 40.0));
  ASSERT_GE(clip_frame(*clip), before_pause + 240) << "the clip's time went on over the pause";
  int on_time_after = -1;
  for (int i = 0; i < 25 && on_time_after < 0; ++i) {
    ASSERT_TRUE(drawn_frame(*clip, 40.0));
    const int now = shown();
    if (now >= clip_frame(*clip) - 3 && now <= clip_frame(*clip)) on_time_after = i;
  }
  EXPECT_GE(on_time_after, 0) << "shows frame " << shown() << ", the clip is at " << clip_frame(*clip);
}

// A raw stream states no duration and has no timestamps: its length is
// measured, and it plays every picture and loops.
TEST_F(MoviePaceProgram, RawH264AndMpeg2StreamsPlayThroughAndLoop) {
  const std::string mp4 = make_movie("raw-source.mp4", 2.0, "-g 25 -c:v libx264 -preset ultrafast -crf 10");
  const std::string h264 = folder_ + "raw.h264";
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -i '" + mp4 + "' -c copy -bsf:v h264_mp4toannexb -f h264 '" +
                         h264 + "'")
                            .c_str()),
            0);
  const std::string m2v = make_movie("raw.m2v", 2.0, "-c:v mpeg2video -q:v 2 -g 12");
  for (const std::string& movie : {h264, m2v}) {
    SCOPED_TRACE(movie);
    zvr_clip* const clip = launch(movie);
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(static_cast<double>(clip->media->frame_count.load()), 50.0, 2.0);
    int highest = -1;
    int wraps = 0;
    int last = shown();
    for (int i = 0; i < 130; ++i) {
      ASSERT_TRUE(drawn_frame(*clip, 40.0));
      const int now = shown();
      if (now < last - 20) ++wraps;
      if (wraps == 0) highest = std::max(highest, now);
      last = now;
    }
    EXPECT_GE(highest, 45) << "the first round plays through";
    EXPECT_GE(wraps, 2) << "it loops";
    EXPECT_LE(wraps, 3);
    ASSERT_TRUE(send_osc("/zvr/preload/1/flipflop f 1") && send_osc("/zvr/preload/1/flipflop f 0"));
    ASSERT_TRUE(frames_until([&] { return playing_clip() == nullptr; })) << "the launch ends";
  }
}

}  // namespace
