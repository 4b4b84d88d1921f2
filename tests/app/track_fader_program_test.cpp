// A track's fader moved over OSC, as an IO map line, a route or a script
// move it too: the track takes the value as it does from a drag, so the
// sound of its clips follows the picture, and a crossfade partner moves
// opposite.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "clips/clip.h"
#include "core/singleton.h"
#include "media/audio_block.h"
#include "media/audio_emitter.h"
#include "media/audio_manager.h"
#include "media/audio_mixer.h"
#include "output_pictures.h"
#include "program_test.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

// Stands in for the mixer in the audio stream while the test mixes blocks
// itself, so that no two threads mix at once.
class idle_sink : public zvr_audioblock_sink {
 public:
  void process_block(const t_audioblock&) override {}
};

class TrackFaderProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    ZVR_REQUIRE_DISPLAY();
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    start_program_with_osc(64, 36);
    if (HasFatalFailure()) return;
    audio_ = std::make_unique<SingletonAccessor<zvr_audiomanager>>();
    zvr_audiomanager& audio = **audio_;
    if (audio.is_stream_open()) {
      audio.set_block_sink(&idle_);
      sink_swapped_ = true;
    } else {
      audio.mixer().reset_channels(1, 48000.0, 0.0, 0.0);
    }
  }
  void drop_test_objects() override {
    if (audio_) {
      if (sink_swapped_) (*audio_)->set_block_sink(nullptr);
      (*audio_)->mixer().remove_emitter(&emitter_);
    }
    audio_.reset();
    clip_.reset();
  }

  // The level of channel 0 that the audio manager's mixer puts out for a
  // steady square wave of amplitude 4096 played at the clip's gain, as the
  // movie decoder plays its sound: the second of two blocks, once the
  // mixer's ramp from the previous gain is over.
  float mixed_level() {
    zvr_audiomixer& mixer = (*audio_)->mixer();
    constexpr std::size_t n = 1024;
    std::vector<int16_t> wave(2 * n);
    for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = (i / 24) % 2 ? 4096 : -4096;
    emitter_.play_samples(mixer, 1, static_cast<float>(clip_->get_gain()), 0, wave.size() * sizeof(int16_t),
                          wave.data());
    std::vector<int16_t> out(n);
    int16_t* outputs[] = {out.data()};
    for (int block = 0; block < 2; ++block) {
      std::fill(out.begin(), out.end(), int16_t{0});
      mixer.process_block({nullptr, 0, outputs, 1, n});
    }
    return mixer.level(0);
  }

  zvr_track& track(int i) { return *zvr_trackmanager::instance->tracks.at(static_cast<std::size_t>(i)); }

  std::unique_ptr<SingletonAccessor<zvr_audiomanager>> audio_;
  idle_sink idle_;
  bool sink_swapped_ = false;
  zvr_audioemitter emitter_;
  std::unique_ptr<zvr_clip> clip_;
};

TEST_F(TrackFaderProgram, AFaderMovedOverOscChangesTheSoundThePictureAndTheCrossfadePartner) {
  ASSERT_GE(zvr_trackmanager::instance->tracks.size(), 2u);
  make_current();
  clip_ = zvr_test::still_clip(zvr_test::write_still("fader-grey", {200, 200, 200}, 64, 36));
  ASSERT_NE(clip_, nullptr);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0));
  ASSERT_TRUE(frames_until([&] { return near_rgb(output_centre(), {200, 200, 200}, 4); }));
  ASSERT_DOUBLE_EQ(clip_->get_gain(), 1.0);
  const float full = mixed_level();
  ASSERT_GT(full, 0.05f) << "the square wave is heard at the full fader";

  ASSERT_TRUE(send_osc("/zvr/track/1/Fader f 0.4"));
  ASSERT_TRUE(frames_until([&] { return std::fabs(track(0).fader.getValue() - 0.4f) < 1e-6f; }));
  ASSERT_TRUE(frame());
  EXPECT_FLOAT_EQ(track(0).getValue(), 0.4f) << "the track's mix value is the fader's";
  EXPECT_NEAR(clip_->get_gain(), 0.4, 1e-6);
  EXPECT_NEAR(mixed_level() / full, 0.4f, 0.02f) << "the sound follows the fader";
  EXPECT_TRUE(near_rgb(output_centre(), {80, 80, 80}, 8)) << "the picture follows it: " << output_centre()[0];

  // Both tracks' crossfade buttons on: the partner's fader moves opposite.
  ASSERT_TRUE(send_osc("/zvr/track/1/Crossfade f 1"));
  ASSERT_TRUE(send_osc("/zvr/track/2/Crossfade f 1"));
  ASSERT_TRUE(frames_until([&] { return track(0).crossfade_on() && track(1).crossfade_on(); }));
  ASSERT_TRUE(send_osc("/zvr/track/1/Fader f 0.3"));
  ASSERT_TRUE(frames_until([&] { return std::fabs(track(0).fader.getValue() - 0.3f) < 1e-6f; }));
  ASSERT_TRUE(frame());
  EXPECT_FLOAT_EQ(track(0).getValue(), 0.3f);
  EXPECT_NEAR(track(1).fader.getValue(), 0.7f, 1e-6f) << "the other track's fader moves opposite";
  EXPECT_NEAR(track(1).getValue(), 0.7f, 1e-6f);
  EXPECT_NEAR(mixed_level() / full, 0.3f, 0.02f);
}

}  // namespace
