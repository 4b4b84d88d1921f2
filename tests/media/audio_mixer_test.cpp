/*
 * Feeds known sample blocks through the ring, the mixer and the spectrum analysis, and compares
 * the result with hand-computed numbers. Most mixer tests queue samples under an emitter's
 * address, call process_block one or more times and read the output plane. Each call moves the
 * queues on, so the number and order of pushes and blocks decide which ramp, silence or sample a
 * check sees. The last parts run the mixer from three threads at once and send input through a
 * real panel.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "controls/lower_left_panel.h"
#include "controls/tempo_detector.h"
#include "core/config.h"
#include "core/singleton.h"
#include "media/audio_analysis.h"
#include "media/audio_emitter.h"
#include "media/audio_mixer.h"
#include "media/audio_ring.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

// With 1024 samples per ramp, index 512 has a gain of exactly one half, which is why so many
// checks look there.
constexpr std::size_t kBlock = 1024;

class test_emitter : public zvr_audioemitter {};

// Output (and optional input) buffers of one block for the mixer.
struct block_buffers {
  // The pointers refer to the heap storage of planes, so the planes must not be resized
  // afterwards. A copy of the struct would still point into the original's buffers.
  explicit block_buffers(int channels, std::size_t frames = kBlock)
      : frames(frames), planes(channels, std::vector<int16_t>(frames)), pointers(channels) {
    for (int c = 0; c < channels; ++c) pointers[c] = planes[c].data();
  }
  // Input is null with zero input channels, so a test that wants input has to fill in those fields
  // on the returned block.
  t_audioblock block() {
    for (auto& p : planes) std::fill(p.begin(), p.end(), int16_t{0});  // the manager clears before the sink
    return t_audioblock{nullptr, 0, pointers.data(), static_cast<int>(pointers.size()), frames};
  }
  std::size_t frames;
  std::vector<std::vector<int16_t>> planes;
  std::vector<int16_t*> pointers;
};

std::vector<int16_t> constant(int16_t value, std::size_t n = kBlock) { return std::vector<int16_t>(n, value); }

// A mixer of `channels` channels at 44100 Hz without preloaded silence.
struct mixer_fixture {
  // A preload time of 0.0 makes the product of time, factor and rate zero, so the first pushed
  // sample is also the first one heard.
  explicit mixer_fixture(int channels = 1) : out(channels) { mixer.reset_channels(channels, 44100.0, 0.0, 0.5); }
  // The reference shows the buffer of the latest block and is overwritten by the next run. Tests
  // that keep a result across further runs copy the vector.
  const std::vector<int16_t>& run() {
    mixer.process_block(out.block());
    return out.planes[0];
  }
  zvr_audiomixer mixer;
  block_buffers out;
};

TEST(AudioRing, WrapsDropsWhatDoesNotFitAndDiscardsUpToAPosition) {
  zvr_audioring ring(5);
  // The requested 5 becomes 8, and the steps below depend on that: 2 samples left over plus 6 new
  // ones fill the ring exactly.
  ASSERT_EQ(ring.capacity(), 8u);
  const int16_t a[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ring.write(a, 6), 6u);
  int16_t got[8] = {};
  EXPECT_EQ(ring.read(got, 4), 4u);
  EXPECT_EQ(ring.write(a, 6), 6u);  // wraps around the end
  EXPECT_EQ(ring.write(a, 6), 0u);  // full: dropped
  EXPECT_EQ(ring.read(got, 8), 8u);
  EXPECT_EQ((std::vector<int16_t>(got, got + 8)), (std::vector<int16_t>{5, 6, 1, 2, 3, 4, 5, 6}));
  ring.write(a, 3);
  const uint64_t mark = ring.write_position();
  ring.write(a + 3, 2);
  // Three samples lie before the mark and two after it, so discarding leaves 4 and 5.
  ring.discard_to(mark);
  EXPECT_EQ(ring.read(got, 8), 2u);
  EXPECT_EQ(got[0], 4);
}

// Each row: what is pushed before a block, the gains, and the samples expected.
TEST(AudioMixer, GainRampsClampingAndStarvation) {
  struct row {
    const char* what;
    std::vector<int16_t> first_values;  // one source per value, a full block each
    double source_gain;
    float channel_gain;
    std::size_t index;
    int16_t expected;
  };
  const std::vector<row> rows = {
      // First block of a new source rises from 0: sample i has gain i / n.
      {"fade-in start", {10000}, 1.0, 1.0f, 0, 0},
      {"fade-in middle", {10000}, 1.0, 1.0f, 512, 5000},
      {"fade-in end", {10000}, 1.0, 1.0f, 1023, 9990},
      {"gain scales the ramp", {10000}, 0.5, 1.0f, 512, 2500},
      {"channel gain too", {10000}, 1.0, 0.5f, 512, 2500},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    float channel_gain = r.channel_gain;
    // The gain callback is a plain function with a context pointer, so the lambda captures nothing
    // and casts the pointer back to float. channel_gain is declared before the mixer and therefore
    // outlives it.
    zvr_audiomixer mixer(zvr_audiomixer::gain_source{
        [](const void* g, int) { return *static_cast<const float*>(g); }, &channel_gain});
    mixer.reset_channels(1, 44100.0, 0.0, 0.5);
    // The emitters' addresses identify the queues, so the vector gets its full size up front and
    // is never grown.
    std::vector<test_emitter> sources(r.first_values.size());
    for (std::size_t s = 0; s < sources.size(); ++s) {
      sources[s].set_gain(r.source_gain);
      // The temporary vector is destroyed at the end of this statement, so its samples may be read
      // only during the call.
      mixer.push_samples(&sources[s], constant(r.first_values[s]).data(), kBlock, 0);
    }
    block_buffers out(1);
    mixer.process_block(out.block());
    EXPECT_EQ(out.planes[0][r.index], r.expected);
  }
}

TEST(AudioMixer, SecondBlockIsAtFullGainAndSumsAreClamped) {
  struct row {
    std::vector<int16_t> values;
    int16_t expected;
  };
  // Two sources of 20000 add up to 40000 and end at 32766, and the negative sum ends at -32767. A
  // single source at either int16 limit passes through unchanged, so the limits for sums are one
  // step tighter.
  const std::vector<row> rows = {
      {{20000, 20000}, 32766}, {{-20000, -20000}, -32767}, {{32767}, 32767}, {{-32768}, -32768},
      {{1000, 2000, -500}, 2500},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.values));
    mixer_fixture f;
    std::vector<test_emitter> sources(r.values.size());
    for (std::size_t s = 0; s < sources.size(); ++s)
      for (int b = 0; b < 2; ++b) f.mixer.push_samples(&sources[s], constant(r.values[s]).data(), kBlock, 0);
    // Uses up the fade-in block, so that the next one is at full gain from its first sample to its
    // last.
    f.run();
    const std::vector<int16_t>& out = f.run();
    EXPECT_EQ(out.front(), r.expected);
    EXPECT_EQ(out.back(), r.expected);
  }
}

TEST(AudioMixer, StarvedQueueFadesOutGoesSilentAndFadesInAgain) {
  mixer_fixture f;
  test_emitter source;
  f.mixer.push_samples(&source, constant(10000).data(), kBlock, 0);
  f.run();  // fade-in
  // 24 samples short of a block. The ramp spans the whole block all the same: sample 512 is at
  // half gain, and from index 1000 there is nothing left to play.
  f.mixer.push_samples(&source, constant(10000).data(), 1000, 0);
  const std::vector<int16_t> starved = f.run();
  EXPECT_EQ(starved[0], 10000);        // ramp from full gain
  EXPECT_EQ(starved[512], 5000);       // down to 0
  for (std::size_t i = 1000; i < kBlock; ++i) ASSERT_EQ(starved[i], 0) << i;
  EXPECT_EQ(f.mixer.queue_count(&source), 1);  // the queue stays
  // Nothing pushed: silence, never the samples of an earlier pass of the ring.
  for (int b = 0; b < 40; ++b)
    for (int16_t s : f.run()) ASSERT_EQ(s, 0);
  f.mixer.push_samples(&source, constant(10000).data(), kBlock, 0);
  const std::vector<int16_t> again = f.run();
  // The starved queue was kept but its gain had fallen to 0, so new samples ramp up as for a new
  // source.
  EXPECT_EQ(again[0], 0);
  EXPECT_EQ(again[512], 5000);
}

TEST(AudioMixer, RemovalFadesOutThenErasesAndAFreshQueueGetsPreload) {
  zvr_audiomixer mixer;
  // 0.5 × 0.1 s × 44100 Hz = 2205 samples: two blocks of 2048 silent samples.
  mixer.reset_channels(2, 44100.0, 0.1, 0.5);
  block_buffers out(2);
  test_emitter source;
  // Six blocks for each of two channels, stored as one plane after the other. play_samples takes
  // the length in bytes, hence size() * 2.
  const std::vector<int16_t> stereo(2 * kBlock * 6, 8000);
  source.play_samples(mixer, 2, 1.0f, 0, stereo.size() * 2, stereo.data());
  EXPECT_EQ(mixer.queue_count(&source), 2);
  for (int b = 0; b < 4; ++b) {  // 4096 samples of preload
    mixer.process_block(out.block());
    ASSERT_EQ(out.planes[0][kBlock - 1], 0) << b;
  }
  // The fade-in ran across the preloaded silence: the samples start at full gain.
  mixer.process_block(out.block());
  EXPECT_EQ(out.planes[0][0], 8000);
  EXPECT_EQ(out.planes[1][0], 8000);
  // Removal takes effect over the next block: two of the six queued blocks are used by then, the
  // second while the gain falls from 8000 to 4000 at the middle. Only after that block is the
  // count 0.
  mixer.remove_emitter(&source);
  mixer.process_block(out.block());
  EXPECT_EQ(out.planes[0][0], 8000);
  EXPECT_EQ(out.planes[0][512], 4000);
  EXPECT_EQ(mixer.queue_count(&source), 0);
  mixer.push_samples(&source, constant(8000).data(), kBlock, 0);
  mixer.process_block(out.block());
  // Without preload the last sample of a fade-in would be about 8000 × 1023 / 1024, or 7992, so 0
  // shows that the silence comes first.
  EXPECT_EQ(out.planes[0][kBlock - 1], 0);  // preload again
}

TEST(AudioMixer, StereoSourceOnTheLastChannelPlaysOnlyItsLeftPlaneAndPushesOutsideAreIgnored) {
  zvr_audiomixer mixer;
  mixer.reset_channels(2, 44100.0, 0.0, 0.5);
  test_emitter source;
  const std::vector<int16_t> stereo(2 * kBlock, 100);
  // Starting at channel 1 of 2, the second plane would land on channel 2, which does not exist.
  // Only one queue is created.
  source.play_samples(mixer, 2, 1.0f, 1, stereo.size() * 2, stereo.data());
  mixer.push_samples(&source, stereo.data(), kBlock, 2);
  mixer.push_samples(&source, stereo.data(), kBlock, -1);
  EXPECT_EQ(mixer.queue_count(&source), 1);
  zvr_audiomixer closed;
  closed.reset_channels(0, 44100.0, 0.0, 0.5);
  source.play_samples(closed, 2, 1.0f, 0, stereo.size() * 2, stereo.data());
  EXPECT_EQ(closed.queue_count(&source), 0);
}

TEST(AudioMixer, FlushDropsQueuedSamplesAndFadesIn) {
  mixer_fixture f;
  test_emitter source;
  for (int b = 0; b < 2; ++b) f.mixer.push_samples(&source, constant(3000).data(), kBlock, 0);
  f.run();
  f.mixer.push_samples(&source, constant(3000).data(), kBlock, 0);
  // One block of 3000 from the first pushes and another from the latest are still queued here. If
  // they survived, the next block would start at 3000 instead of ramping towards -6000.
  f.mixer.flush_emitter(&source);
  f.mixer.push_samples(&source, constant(-6000).data(), kBlock, 0);
  const std::vector<int16_t>& out = f.run();
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[512], -3000);
}

TEST(AudioMixer, LevelIsTheSwingOfTheBlock) {
  struct row {
    int16_t low, high;
    float level;
  };
  // The level is high minus low over about 32767, limited to 1. For example, 2277 + 1000 = 3277
  // gives 0.1, while the full int16 range would give 2 and is cut to 1.
  for (const row& r : {row{-16384, 16383, 1.0f}, row{-32768, 32767, 1.0f}, row{0, 0, 0.0f}, row{-1000, 2277, 0.1f}}) {
    mixer_fixture f;
    test_emitter source;
    std::vector<int16_t> swing(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i) swing[i] = i % 2 ? r.high : r.low;
    for (int n = 0; n < 2; ++n) f.mixer.push_samples(&source, swing.data(), kBlock, 0);
    f.run();
    // The second block is the one measured; the ramp of the first would shrink the swing by more
    // than the tolerance allows.
    f.run();
    EXPECT_NEAR(f.mixer.level(0), r.level, 1e-4) << r.low << " " << r.high;
  }
}

// One thread pushes, another removes the source and flushes it (the next
// push adds it again), the mix runs on a third: run under ASan and TSan.
TEST(AudioMixerThreads, PushRacingRemovalNeverTouchesAFreedRing) {
  zvr_audiomixer mixer;
  mixer.reset_channels(2, 44100.0, 0.01, 0.5);
  test_emitter source;
  std::atomic<bool> stop{false};
  std::thread pusher([&] {
    const std::vector<int16_t> stereo(2 * 256, 1200);
    while (!stop.load()) source.play_samples(mixer, 2, 0.8f, 0, stereo.size() * 2, stereo.data());
  });
  std::thread remover([&] {
    for (int i = 0; !stop.load(); ++i) {
      if (i % 3 == 0) mixer.flush_emitter(&source);
      mixer.remove_emitter(&source);
      std::this_thread::yield();
    }
  });
  std::thread mix([&] {
    block_buffers out(2, 256);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < end) {
      mixer.process_block(out.block());
      // 1200 × 0.8 = 960 is the loudest sample, and ramps or gaps only bring it nearer to 0. A
      // failing assertion returns from this lambda alone, so the main thread still stops and joins
      // the other two.
      for (int16_t s : out.planes[0]) ASSERT_TRUE(s >= 0 && s <= 960) << s;
    }
  });
  // The mix thread ends by its own clock, while the other two loop until stop is set, so it has to
  // be joined first.
  mix.join();
  stop.store(true);
  pusher.join();
  remover.join();
}

TEST(AudioAnalysis, BandWidthsAndSilenceDrivesBandsDown) {
  zvr_audioanalysis analysis;
  const std::vector<int16_t> silence(zvr_audioanalysis::bins, 0);
  constexpr std::size_t controls = 16;
  std::array<float, controls - 1> values;
  values.fill(0.5f);
  std::array<float, controls - 1> next{};
  const float damping = 0.5f;  // G = 0.05
  analysis.analyse(silence.data(), controls, damping, values.data(), next.data());
  // Adding up the widths gives each band's first bin: 1 + 4 + 8 + 14 = 27, so band 5 covers bins
  // 27 to 47.
  const std::vector<unsigned> widths = {1, 4, 8, 14, 21, 30, 41, 53, 67, 83, 100, 119, 140, 162, 186};
  for (std::size_t k = 1; k < controls; ++k) {
    EXPECT_EQ(analysis.band_width(k), widths[k - 1]) << k;
    EXPECT_NEAR(next[k - 1], 0.45f, 1e-6) << k;
    EXPECT_NEAR(analysis.band_gain(k), 0.01f, 1e-6) << k;
  }
  for (int b = 0; b < 40; ++b) {
    // The band values live with the caller and are fed back each time, while the gains stay inside
    // the analysis object.
    values = next;
    analysis.analyse(silence.data(), controls, damping, values.data(), next.data());
  }
  for (std::size_t k = 1; k < controls; ++k) {
    // From 0.5 in steps of 0.05 a band needs ten blocks to reach the bottom, and the remaining
    // blocks must not push it below 0. The gain keeps rising by 0.01 per block: 41 blocks give
    // 0.41.
    EXPECT_EQ(next[k - 1], 0.0f) << k;
    EXPECT_NEAR(analysis.band_gain(k), 0.41f, 1e-4) << k;
  }
}

TEST(AudioAnalysis, ToneRaisesItsBandByAtMostFiveStepsAndPeakFindsIt) {
  zvr_audioanalysis analysis;
  std::vector<int16_t> tone(zvr_audioanalysis::bins);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 40 * i / 1024.0));
  EXPECT_FALSE(analysis.collect(tone.data(), 512));
  // A window needs 1024 samples, so the second half completes it and collect returns true.
  EXPECT_TRUE(analysis.collect(tone.data() + 512, 512));
  constexpr std::size_t controls = 16;
  std::array<float, controls - 1> values{};
  std::array<float, controls - 1> next{};
  for (int b = 0; b < 200; ++b) {
    analysis.analyse(analysis.window(), controls, 0.5f, values.data(), next.data());
    // Five steps of G = 0.05 make 0.25, the most a band may rise in one block.
    for (std::size_t k = 0; k < values.size(); ++k) ASSERT_LE(next[k] - values[k], 0.25f + 1e-6);
    values = next;
  }
  // A sine that fits the window a whole number of times has a magnitude of amplitude × N / 2, here
  // 10000 × 512. The tolerance leaves room for the truncation to int16.
  EXPECT_NEAR(analysis.peak(), 10000 * 512, 10000.0);
  // Bin 40 lies in band 5 (bins 27 .. 47): once its gain has climbed, it shows; a band without the tone does not.
  EXPECT_GT(values[4], 0.0f);
  EXPECT_LE(values[4], 1.0f);
  EXPECT_EQ(values[2], 0.0f);
}

// The input part with the real panel: silence lowers every band by G per
// block, the damp value comes from the panel, and the panel's channel
// sliders get the same values.
class AudioMixerPanelTest : public ::testing::Test {
 protected:
  // Config files are removed before the accessor is created and again after it is released, so no
  // settings leak into or out of a test. The registry is deleted while the accessor still exists.
  AudioMixerPanelTest() {
    zvr_test::remove_config_files();
    settings = std::make_unique<SingletonAccessor<zvr_config>>();
    g_widgetregistry = new zvr_widgetregistry;
  }
  ~AudioMixerPanelTest() override {
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
    settings.reset();
    zvr_test::remove_config_files();
  }
  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
};

TEST_F(AudioMixerPanelTest, SilentInputLowersTheBandsAndBlocksWithoutAPanelAreLeftAlone) {
  (*settings)->set_double("/generators/", "dampvalue", 0.5);
  (*settings)->set_int("/generators/", "audiocontrols", 16);
  zvr_audiomixer mixer;
  mixer.reset_channels(1, 44100.0, 0.0, 0.5);
  std::vector<int16_t> silence(256, 0);
  const int16_t* input[1] = {silence.data()};
  block_buffers out(1, 256);
  auto run = [&] {
    t_audioblock block = out.block();
    block.input = input;
    block.input_channels = 1;
    mixer.process_block(block);
  };
  for (int b = 0; b < 4; ++b) run();  // no panel: the window fills, nothing is analysed
  zvr_linksunten panel;
  zvr_set_linksunten(&panel);
  for (int b = 0; b < 4; ++b) run();  // a 1024-sample window every fourth block of 256
  // Exactly one window has been analysed with the panel set, so each band drops once by 0.05 from
  // 1.0. A second analysis would give 0.90.
  for (std::size_t band = 0; band < 16; ++band) EXPECT_NEAR(panel.get_band_value(band), 0.95f, 1e-6) << band;
  EXPECT_FLOAT_EQ(panel.get_band_value(16), 1.0f);  // beyond the controls
  EXPECT_NEAR(mixer.analysis().band_gain(1), 0.0f, 1e-6);  // 0.95 is above 0.8
  // Clears the global pointer before the local panel goes out of scope.
  zvr_set_linksunten(nullptr);
}

}  // namespace
