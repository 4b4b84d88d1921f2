/*
 * Checks the panel's tempo, beat phase, audio sliders, status line and drawing against a frame
 * clock that the tests set by hand. The tempo comes from one of three sources chosen in the
 * configuration: audio detection (0), taps (1) or MIDI clock (2); run_routes then turns it into a
 * phase for the beat slider and the beat circle. Other threads reach the panel through
 * zvr_with_linksunten, which needs a panel registered by zvr_set_linksunten. Configuration, frame
 * time, detector and registered panel are shared by the whole process, so the fixtures and tests
 * set or reset what they rely on.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "control_test_support.h"
#include "controls/lower_left_panel.h"
#include "controls/tempo_detector.h"
#include "core/process_state.h"
#include "widgets/beat_circle.h"
#include "widgets/status_line.h"

using namespace zvr_ctest;

namespace {

// Tests that depend on the source call this before they build their panel.
void set_detection_type(int type) {
  SingletonAccessor<zvr_config> cfg;
  cfg->set_int("/generators/", "beatdetectiontype", type);
}

// Presses of the beat button at the given frame times.
void tap_at(zvr_linksunten& panel, const std::vector<double>& times) {
  for (double t : times) {
    // The clock is set before the press, because a tap is stamped with the current frame time.
    set_frame_time(t);
    panel.child_changed(1, 0, 0, 0);
  }
}

// A click track: a short decaying 1 kHz burst on every beat.
std::vector<float> click_track(int rate, double bpm, double seconds) {
  std::vector<float> s(static_cast<std::size_t>(rate * seconds), 0.0f);
  // Samples per beat: 44100 Hz at 120 BPM gives 22050. The burst below lasts a hundredth of a
  // second, 441 samples, and the rest of the beat is silence.
  const std::size_t period = static_cast<std::size_t>(rate * 60.0 / bpm);
  const std::size_t burst = static_cast<std::size_t>(rate / 100);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::size_t into = i % period;
    if (into < burst)
      s[i] = 0.8f * static_cast<float>(std::sin(i * 2.0 * M_PI * 1000.0 / rate) * (1.0 - double(into) / burst));
  }
  return s;
}

class LowerLeftPanelTest : public registry_test {
 protected:
  void SetUp() override {
    registry_test::SetUp();
    // The frame time outlasts a test, so each one starts again from 0.
    set_frame_time(0);
  }
  void TearDown() override {
    // The detector is a singleton that drawing creates once a stream rate is set. Clearing the
    // rate and destroying it keeps one test's audio out of the next.
    zvr_tempo_detector::instance().set_stream_rate(0);
    zvr_tempo_detector::instance().destroy();
    registry_test::TearDown();
  }
};

// MIDI clock sends 24 ticks per quarter note, so the tempo is 2500 divided by the tick gap in ms.
// 24 times enclose 23 gaps: at 25 ms they span 575 ms, and 23 * 2500 / 575 = 100 BPM.
TEST_F(LowerLeftPanelTest, MidiClockTempoFromTheNewestTwentyFourTimes) {
  set_detection_type(2);
  struct row {
    int entries;
    float gap_ms;
    float expected;
  };
  const row rows[] = {
      {24, 20.8333f, 120.0f},
      {23, 20.8333f, 0.0f},    // too few: 0, tempo kept
      {40, 20.8333f, 120.0f},  // only the newest 24 count
      {24, 25.0f, 100.0f},     // 57500 / 575
      {24, 0.0f, 0.0f},        // times that never advance: no tempo
  };
  for (const row& r : rows) {
    zvr_linksunten panel;
    zvr_set_linksunten(&panel);
    std::thread midi([&] {
      // Older clock at another tempo first: it must drop out.
      for (int i = 0; i < r.entries; ++i) {
        // With 40 entries the first 16 run at 7 ms a tick; averaging them in would raise the
        // result well above 120.
        const float t = i < r.entries - 24 ? i * 7.0f : 1000.0f + i * r.gap_ms;
        EXPECT_TRUE(zvr_with_linksunten([t](zvr_linksunten& p) { p.add_midi_clock_time(t); }));
      }
    });
    midi.join();
    EXPECT_FLOAT_EQ(panel.get_bpm(), r.expected) << r.entries << " " << r.gap_ms;
    // get_bpm returns 0 when it finds no tempo, while the bpm member keeps its last value, here
    // the initial 60.
    EXPECT_FLOAT_EQ(panel.bpm, r.expected > 0 ? r.expected : 60.0f) << r.entries << " " << r.gap_ms;
  }
  EXPECT_EQ(zvr_get_linksunten(), nullptr) << "the destructor empties the pointer";
  // Without a registered panel the callback is not run and the call returns false, so a thread
  // that outlives the panel does no harm by calling.
  EXPECT_FALSE(zvr_with_linksunten([](zvr_linksunten&) { ADD_FAILURE(); }));
}

TEST_F(LowerLeftPanelTest, TapTempoNeedsSixTapsAndForgetsAfterTenSeconds) {
  set_detection_type(1);
  zvr_linksunten panel;
  tap_at(panel, {1000, 1500, 2000, 2500, 3000});
  EXPECT_FLOAT_EQ(panel.get_bpm(), 60.0f) << "five taps keep the tempo";
  panel.child_changed(1, 0, 0, 1);  // a release is no tap
  panel.child_changed(2, 0, 0, 0);  // nor another child's press
  EXPECT_EQ(panel.taps.size(), 5u);
  tap_at(panel, {3500});
  // Six taps enclose five gaps: 2500 ms / 5 = 500 ms, which is 120 BPM.
  EXPECT_FLOAT_EQ(panel.get_bpm(), 120.0f);
  set_frame_time(3500 + 10000);
  EXPECT_FLOAT_EQ(panel.get_bpm(), 120.0f);
  EXPECT_EQ(panel.taps.size(), 6u) << "exactly ten seconds is not yet stale";
  set_frame_time(3500 + 10001);
  // get_bpm itself drops the stale taps, but the tempo they produced stays.
  EXPECT_FLOAT_EQ(panel.get_bpm(), 120.0f);
  EXPECT_TRUE(panel.taps.empty());
  // Six presses in one frame have no spacing: the tempo stays finite.
  tap_at(panel, {20000, 20000, 20000, 20000, 20000, 20000});
  EXPECT_FLOAT_EQ(panel.get_bpm(), 120.0f);
}

TEST_F(LowerLeftPanelTest, TapsAfterALongPauseStartANewSeries) {
  set_detection_type(1);
  zvr_linksunten panel;
  tap_at(panel, {1000, 2000, 3000});  // an unfinished series
  // get_bpm is not called between the two series, so the press at 60000 has to drop the old taps
  // itself. Nine taps from 1000 to 62000 would average 7625 ms, under 8 BPM, instead of the 400 ms
  // that make 150.
  tap_at(panel, {60000, 60400, 60800, 61200, 61600, 62000});
  EXPECT_EQ(panel.taps.size(), 6u);
  EXPECT_FLOAT_EQ(panel.get_bpm(), 150.0f) << "the old taps are not averaged in";
}

TEST_F(LowerLeftPanelTest, BeatPhaseFollowsTheTempoNotTheFrameRate) {
  set_detection_type(1);
  // The three step lengths all divide 500 and 2500, so each run lands exactly on 5500 and 7500. A
  // new panel is built each time because the clock jumps back to 0 for its taps.
  for (int step_ms : {10, 50, 125}) {
    zvr_linksunten panel;
    tap_at(panel, {0, 1000, 2000, 3000, 4000, 5000});  // 60 BPM
    panel.beat_slider.setValue(0);
    set_frame_time(5000);
    // The first call at 5000 adds no phase and gives the later ones their starting time.
    panel.run_routes();
    float previous = panel.beat_slider.getValue();
    const double circle_start = panel.beat_circle.phase_total;
    int wraps = 0;
    for (int t = 5000 + step_ms; t <= 7500; t += step_ms) {
      set_frame_time(t);
      panel.run_routes();
      if (panel.beat_slider.getValue() < previous) ++wraps;
      previous = panel.beat_slider.getValue();
      if (t == 5500) {
        EXPECT_NEAR(panel.beat_slider.getValue(), 0.5f, 1e-4f) << step_ms;
      }
    }
    // 2.5 seconds at 60 BPM are two and a half ramps: the slider falls back twice and ends at 0.5,
    // while phase_total goes on counting to 2.5.
    EXPECT_EQ(wraps, 2) << "one ramp a second at " << step_ms << " ms a frame";
    EXPECT_NEAR(panel.beat_slider.getValue(), 0.5f, 1e-3f) << step_ms;
    EXPECT_NEAR(panel.beat_circle.phase_total - circle_start, 2.5, 0.01) << "the circle got the same phase";
  }
  // Audio detection without a detector: tempo 0, the phase stands still.
  set_detection_type(0);
  zvr_linksunten panel;
  panel.beat_slider.setValue(0.3f);
  for (int t : {100, 200, 300}) {
    set_frame_time(t);
    panel.run_routes();
    EXPECT_FLOAT_EQ(panel.beat_slider.getValue(), 0.3f);
  }
  // In audio mode the 0 is taken over into bpm, replacing the initial 60.
  EXPECT_FLOAT_EQ(panel.bpm, 0.0f);
}

TEST_F(LowerLeftPanelTest, AudioSlidersFromTheSettingsAndDampValueKept) {
  SingletonAccessor<zvr_config> cfg;
  cfg->set_int("/generators/", "audiocontrols", 3);
  cfg->set_double("/generators/", "dampvalue", 0.25);
  {
    zvr_linksunten panel;
    // Three channels give four sliders: the damp slider comes first, so channel n sits at index n
    // + 1.
    ASSERT_EQ(panel.audio_sliders.size(), 4u);
    EXPECT_FLOAT_EQ(panel.audio_sliders[0]->getValue(), 0.25f);
    EXPECT_EQ(g_widgetregistry->find_by_name("/zvr/audiochannel/dampcontroller").get(), panel.audio_sliders[0].get());
    EXPECT_EQ(g_widgetregistry->find_by_name("/zvr/audiochannel2").get(), panel.audio_sliders[3].get());
    EXPECT_EQ(panel.audio_sliders[1]->label, "audio channel 0 / shift-drag to create link");
    EXPECT_EQ(g_widgetregistry->find_by_name("/zvr/beatslider").get(), &panel.beat_slider);
    EXPECT_EQ(g_widgetregistry->find_by_name("/zvr/beatcircle").get(), &panel.beat_circle);
    EXPECT_EQ(panel.get_type_id(), 3);
    // Before any band values have arrived, this band reads 1.
    EXPECT_FLOAT_EQ(panel.get_band_value(511), 1.0f);
    panel.audio_sliders[0]->setValue(0.75f);
  }
  // The inner block ends the panel's life before this read, since the destructor is what writes
  // the damp slider back to the configuration.
  EXPECT_DOUBLE_EQ(cfg->get_double("/generators/", "dampvalue", 0), 0.75);

  cfg->set_int("/generators/", "openaudioanalyzer", 0);
  cfg->set_double("/generators/", "dampvalue", 0.125);
  {
    zvr_linksunten panel;
    EXPECT_TRUE(panel.audio_sliders.empty());
    const float none = 0.9f;
    panel.set_channel_levels(&none, 1);  // no channels: nothing to take it
    panel.run_routes();
  }
  EXPECT_DOUBLE_EQ(cfg->get_double("/generators/", "dampvalue", 0), 0.125) << "not written without sliders";
}

TEST_F(LowerLeftPanelTest, InfoFramesTheTextAndTheStatusLineReachesIt) {
  zvr_linksunten panel;
  wxString text = "hello";
  panel.info(text);
  // info changes the caller's string in place as well as showing it, which is why it is given a
  // variable.
  EXPECT_EQ(text, "[ hello ]");
  EXPECT_EQ(panel.status_button.text, "[ hello ]");
  // The free function finds the panel although this test never registers it with
  // zvr_set_linksunten.
  zvr_status_line_info("hover label");
  EXPECT_EQ(panel.status_button.text, "[ hover label ]");
}

TEST(LowerLeftPanelFrameRate, FromTheRecentFrameTimes) {
  struct row {
    std::vector<double> times;
    float fps;
  };
  const std::vector<row> rows = {
      {{}, 0.0f},
      {{100.0}, 0.0f},
      {{100.0, 100.0}, 0.0f},  // no time between them
      {{0.0, 40.0, 80.0, 120.0}, 25.0f},
      {{1000.0, 1016.0}, 62.5f},
  };
  // The rate is the number of gaps over the whole span: 3 gaps in 120 ms give 25. Fewer than two
  // times, or a span of 0, give 0 instead of a division by zero.
  for (const row& r : rows) EXPECT_FLOAT_EQ(zvr_linksunten::frame_rate_of(r.times), r.fps) << r.times.size();
}

class BeatCircleTest : public registry_test {};

TEST_F(BeatCircleTest, PhaseBySpeedAndOutputMode) {
  struct row {
    int output_menu, speed_menu;
    float expected_after_three;  // after the phases 0.25, 0.5, 0.75
  };
  const row rows[] = {
      {6000, 6004, 0.75f},   // Slope, normal
      {6000, 6003, 0.375f},  // Slope, half
      {6000, 6005, 0.5f},    // Slope, double: 1.5 wraps to 0.5
      {5999, 6005, 0.5f},    // Bounce, double: wrapped once, falling: 1 - 0.5
      {6001, 6004, 0.0f},    // Stop: nothing set
  };
  for (const row& r : rows) {
    {
      zvr_beatcircle circle;
      EXPECT_EQ(circle.get_type_id(), 51);
      circle.on_menu_item(r.output_menu);
      circle.on_menu_item(r.speed_menu);
      // Half speed turns the last phase into 0.375, double speed into 1.5, one full turn and a
      // half. In the stop mode the phases are ignored and the circle keeps its 0.
      for (float v : {0.25f, 0.5f, 0.75f}) circle.setValue(v);
      EXPECT_FLOAT_EQ(circle.getValue(), r.expected_after_three) << r.output_menu << " " << r.speed_menu;
    }
  }
  EXPECT_EQ(zvr_beatcircle::menu_items()[3].id, 0) << "separator after the output modes";
}

// Based on gl_test instead of registry_test, so the detector clean-up has to be repeated here.
class LowerLeftPanelDrawTest : public gl_test {
 protected:
  void TearDown() override {
    zvr_tempo_detector::instance().set_stream_rate(0);
    zvr_tempo_detector::instance().destroy();
    gl_test::TearDown();
  }
};

TEST_F(LowerLeftPanelDrawTest, DrawsTheStripAndTheStatusLine) {
  zvr_linksunten panel;
  panel.set_box(0, 0, 8.5f, 1.5f);  // 170 by 30 pixels
  wxString text = "WWWWWWWWWWWW";
  panel.info(text);
  begin_frame();
  panel.draw();
  window->swap();
  begin_frame();
  panel.draw();
  // The pixels are read before another swap, as a swap leaves the back buffer's content undefined.
  // One box unit is 20 pixels, so x = 150 lies inside the 170 pixel strip and x = 200 outside it.
  const auto inside = pixel(150, 20);
  EXPECT_NEAR(inside[0], 51, 2);
  EXPECT_NEAR(inside[2], 51, 2);
  EXPECT_EQ(pixel(200, 20)[0], 0) << "nothing right of the strip";
  EXPECT_FLOAT_EQ(panel.status_button.box.x2, 5.5f);
  EXPECT_FLOAT_EQ(panel.status_button.box.y2, 0.25f);
  // 5.5 units times 20 pixels.
  EXPECT_NEAR(panel.status_button.screen_rect.x2 - panel.status_button.screen_rect.x1, 110.0f, 1.0f);
}

TEST_F(LowerLeftPanelDrawTest, DetectsTheTempoOfAClickTrackFedInBlocks) {
  set_detection_type(0);
  zvr_tempo_detector& detector = zvr_tempo_detector::instance();
  zvr_linksunten panel;
  panel.set_box(0, 0, 8.5f, 1.5f);
  set_frame_time(1000);
  begin_frame();
  panel.draw();
  EXPECT_FALSE(detector.exists()) << "no stream, no detector";
  // A start value this far in the past makes the first report due as soon as a detector exists.
  // Drawing without one leaves it untouched.
  EXPECT_EQ(panel.last_bpm_report, -100000);

  const int rate = 44100;
  detector.set_stream_rate(rate);
  begin_frame();
  panel.draw();
  ASSERT_TRUE(detector.exists());
  EXPECT_EQ(panel.status_button.text, "[ Auto BPM: 0.00 ]");
  EXPECT_EQ(panel.last_bpm_report, 1000);

  // 20 seconds at 120 BPM are 40 beats. They are fed faster than real time, and the frame clock
  // does not move meanwhile.
  const std::vector<float> track = click_track(rate, 120.0, 20.0);
  std::thread audio([&] {
    for (std::size_t at = 0; at < track.size(); at += zvr_tempo_detector::block_size)
      detector.feed(track.data() + at, std::min(zvr_tempo_detector::block_size, track.size() - at));
  });
  // Joined before the next draw, so the whole track has been taken in when the tempo is read.
  audio.join();

  // A new report needs more than 5000 ms since the last at 1000: 6000 is exactly 5000 on and keeps
  // the old text, 6001 renews it.
  set_frame_time(6000);  // not yet five seconds on
  begin_frame();
  panel.draw();
  EXPECT_EQ(panel.status_button.text, "[ Auto BPM: 0.00 ]");
  set_frame_time(6001);
  begin_frame();
  panel.draw();
  EXPECT_NEAR(panel.bpm, 120.0f, 1.0f);
  EXPECT_TRUE(panel.status_button.text.StartsWith("[ Auto BPM: 12")) << panel.status_button.text;
}

TEST_F(LowerLeftPanelDrawTest, BandValuesFromTheAudioThreadWhileDrawing) {
  SingletonAccessor<zvr_config> cfg;
  cfg->set_int("/generators/", "audiocontrols", 4);
  zvr_linksunten panel;
  // Registered before the thread starts, or its first calls would find no panel and their values
  // would be lost.
  zvr_set_linksunten(&panel);
  panel.set_box(0, 0, 8.5f, 1.5f);
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<float> bands(zvr_linksunten::band_count);
    float levels[4];
    for (int round = 0; !stop.load(); ++round) {
      for (std::size_t b = 0; b < bands.size(); ++b) bands[b] = float((round + b) % 100) / 100.0f;
      for (int c = 0; c < 4; ++c) levels[c] = float((round + c) % 10) / 10.0f;
      zvr_with_linksunten([&](zvr_linksunten& p) {
        p.set_band_values(bands.data(), bands.size());
        p.set_channel_levels(levels, 4);
        EXPECT_GE(p.get_damp_value(), 0.0f);
      });
    }
    // Known levels are written once more after the loop, so the checks at the end do not depend on
    // the round in which the thread stopped.
    levels[0] = 0.5f;
    levels[3] = 0.25f;
    zvr_with_linksunten([&](zvr_linksunten& p) { p.set_channel_levels(levels, 4); });
  });
  for (int frame = 0; frame < 50; ++frame) {
    set_frame_time(frame * 40.0);
    begin_frame();
    panel.run_routes();
    panel.draw();
    for (const auto& slider : panel.audio_sliders) slider->draw();
  }
  // The thread uses the stop flag and the panel by reference, so it has to end before either
  // leaves scope.
  stop.store(true);
  audio.join();
  // Levels set by the audio thread reach the sliders through run_routes, so one more call is
  // needed after the last write. Channels 0 and 3 then show at indexes 1 and 4.
  panel.run_routes();
  EXPECT_FLOAT_EQ(panel.audio_sliders[1]->getValue(), 0.5f);
  EXPECT_FLOAT_EQ(panel.audio_sliders[4]->getValue(), 0.25f);
  const float band = panel.get_band_value(0);
  // Which round came last is unknown, but the values written run from 0 to 0.99.
  EXPECT_TRUE(band >= 0.0f && band < 1.0f) << band;
}

}  // namespace
