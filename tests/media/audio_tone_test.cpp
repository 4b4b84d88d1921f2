// A sound source through the real stream: a tone pushed into the audio
// manager's open JACK stream comes out of its mixer at the source's gain, and
// fades to silence once the source is removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/singleton.h"
#include "jack_dummy_server.h"
#include "media/audio_block.h"
#include "media/audio_emitter.h"
#include "media/audio_manager.h"
#include "media/audio_mixer.h"
#include "test_environment.h"

namespace {

using steady = std::chrono::steady_clock;

constexpr double kRate = 48000.0;
constexpr double kToneHz = 1000.0;
constexpr int kPeriod = 48;  // samples of one tone period at kRate
constexpr double kInputAmplitude = 16000.0;
constexpr float kGain = 0.5f;
constexpr std::size_t kBlock = 1024;  // the stream's block
constexpr std::size_t kChunk = 512;   // what the source pushes at a time

class tone_source : public zvr_audioemitter {};

// Runs the manager's mixer for every block, as the manager's own sink does,
// and keeps what it puts out on channel 0 (audio thread).
class capture_sink : public zvr_audioblock_sink {
 public:
  capture_sink(zvr_audiomixer& mixer, std::size_t capacity) : mixer_(mixer), samples_(capacity) {}
  void process_block(const t_audioblock& block) override {
    mixer_.process_block(block);
    if (!block.output || block.output_channels < 1) return;
    if (block.frames != kBlock) odd_blocks_.fetch_add(1);
    const std::size_t at = count_.load(std::memory_order_relaxed);
    const std::size_t n = std::min<std::size_t>(block.frames, samples_.size() - at);
    std::copy_n(block.output[0], n, samples_.begin() + static_cast<std::ptrdiff_t>(at));
    count_.store(at + n, std::memory_order_release);
  }
  // Samples kept so far; those below it are final.
  std::size_t count() const { return count_.load(std::memory_order_acquire); }
  int16_t at(std::size_t i) const { return samples_[i]; }
  int odd_blocks() const { return odd_blocks_.load(); }
  bool full() const { return count() == samples_.size(); }

 private:
  zvr_audiomixer& mixer_;
  std::vector<int16_t> samples_;         // written by the audio thread below count_
  std::atomic<std::size_t> count_{0};    // audio thread writes, the test reads
  std::atomic<int> odd_blocks_{0};       // audio thread writes, the test reads
};

bool wait_for(const capture_sink& sink, std::size_t count, int timeout_ms = 5000) {
  const auto deadline = steady::now() + std::chrono::milliseconds(timeout_ms);
  while (sink.count() < count && steady::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return sink.count() >= count;
}

// The largest magnitude of the samples [from, from + n).
int peak(const capture_sink& sink, std::size_t from, std::size_t n) {
  int p = 0;
  for (std::size_t i = from; i < from + n; ++i) p = std::max(p, std::abs(static_cast<int>(sink.at(i))));
  return p;
}

class AudioToneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const zvr_test::jack_dummy_server& jack = zvr_test::shared_jack_server();
    if (!jack.running()) GTEST_SKIP() << "no paced audio device: " << jack.why_not();
    config_ = std::make_unique<SingletonAccessor<zvr_config>>();
    audio_ = std::make_unique<SingletonAccessor<zvr_audiomanager>>();
  }
  void TearDown() override {
    audio_.reset();
    config_.reset();
    zvr_test::remove_config_files();
  }
  // The JACK device's output, no input, at the server's rate.
  int open_jack_output() {
    zvr_audiomanager& audio = **audio_;
    const std::vector<t_audiodevice>& outputs = audio.devices().outputs();
    for (std::size_t i = 0; i < outputs.size(); ++i)
      if (audio.host_api_name(outputs[i]) == L"JACK Audio Connection Kit")
        return audio.open_stream(static_cast<int>(i), kRate, 0.1, -1);
    return -1;
  }

  std::unique_ptr<SingletonAccessor<zvr_config>> config_;
  std::unique_ptr<SingletonAccessor<zvr_audiomanager>> audio_;
};

TEST_F(AudioToneTest, ToneComesOutAtTheSourceGainAndFadesOutWhenRemoved) {
  ASSERT_EQ(open_jack_output(), 0) << "PortAudio opens no JACK stream";
  zvr_audiomanager& audio = **audio_;
  ASSERT_DOUBLE_EQ(audio.stream_sample_rate(), kRate);
  capture_sink sink(audio.mixer(), static_cast<std::size_t>(kRate) * 4);
  audio.set_block_sink(&sink);

  // The source's thread: a continuous tone, kept a few blocks ahead of the
  // stream so its queue never runs dry.
  tone_source source;
  std::atomic<bool> playing{true};
  const std::size_t start = sink.count();
  std::thread player([&] {
    std::vector<int16_t> chunk(kChunk);
    std::size_t pushed = 0;
    while (playing.load()) {
      if (pushed >= sink.count() - start + 8 * kBlock) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      for (std::size_t i = 0; i < kChunk; ++i)
        chunk[i] = static_cast<int16_t>(
            std::lround(kInputAmplitude * std::sin(2.0 * M_PI * kToneHz * static_cast<double>(pushed + i) / kRate)));
      source.play_samples(1, kGain, 0, kChunk * sizeof(int16_t), chunk.data());
      pushed += kChunk;
    }
  });

  // Past the onset and its fade-in block: 100 whole periods, 10 Hz per bin.
  constexpr std::size_t kWindow = 100 * kPeriod;
  std::size_t onset = start;
  const auto deadline = steady::now() + std::chrono::seconds(5);
  while (steady::now() < deadline) {
    const std::size_t n = sink.count();
    while (onset < n && sink.at(onset) == 0) ++onset;
    if (onset < n) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::size_t from = (onset / kBlock + 2) * kBlock;
  const bool captured = wait_for(sink, from + kWindow + kBlock);
  if (!captured) {
    playing = false;
    player.join();
    audio.set_block_sink(&audio.mixer());
    FAIL() << "the stream did not play the tone";
  }

  // The spectrum of the window: its peak is the tone, at gain x input.
  std::vector<double> magnitude(kWindow / 2);
  for (std::size_t k = 1; k < kWindow / 2; ++k) {
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < kWindow; ++i)
      sum += static_cast<double>(sink.at(from + i)) *
             std::polar(1.0, -2.0 * M_PI * static_cast<double>(k * i) / static_cast<double>(kWindow));
    magnitude[k] = 2.0 * std::abs(sum) / static_cast<double>(kWindow);
  }
  const std::size_t top = static_cast<std::size_t>(std::max_element(magnitude.begin(), magnitude.end()) - magnitude.begin());
  EXPECT_DOUBLE_EQ(static_cast<double>(top) * kRate / static_cast<double>(kWindow), kToneHz);
  EXPECT_NEAR(magnitude[top], kGain * kInputAmplitude, 0.01 * kGain * kInputAmplitude);
  double other = 0.0;
  for (std::size_t k = 1; k < magnitude.size(); ++k)
    if (k != top) other = std::max(other, magnitude[k]);
  EXPECT_LT(other, 0.01 * magnitude[top]);  // no other tone, no gaps or clicks

  // Removed: the next block fades from the gain to 0, every block after it is silent.
  playing = false;
  player.join();
  const std::size_t mark = sink.count();
  audio.remove_emitter(&source);
  ASSERT_TRUE(wait_for(sink, mark + 6 * kBlock));
  audio.set_block_sink(&audio.mixer());
  EXPECT_EQ(sink.odd_blocks(), 0);
  ASSERT_FALSE(sink.full());
  EXPECT_EQ(audio.mixer().queue_count(&source), 0);

  // A block mixed while the removal came in still plays at full gain.
  const int full = static_cast<int>(kGain * kInputAmplitude);
  const std::size_t fade = peak(sink, mark + kBlock - kPeriod, kPeriod) > full * 9 / 10 ? mark + kBlock : mark;
  ASSERT_GT(peak(sink, fade - kPeriod, kPeriod), full * 95 / 100);
  for (std::size_t p = 0; p + kPeriod <= kBlock; p += kPeriod) {
    // The envelope falls linearly over the block: within a period it lies
    // between its values at the period's two ends (1 % for the sampling of
    // the peak and the rounding).
    const double high = full * (1.0 - static_cast<double>(p) / kBlock) + 0.01 * full;
    const double low = full * (1.0 - static_cast<double>(p + kPeriod) / kBlock) - 0.01 * full;
    const int seen = peak(sink, fade + p, kPeriod);
    EXPECT_LE(seen, high) << "period at " << p;
    EXPECT_GE(seen, low) << "period at " << p;
  }
  EXPECT_EQ(peak(sink, fade + kBlock, sink.count() - fade - kBlock), 0);
}

}  // namespace
