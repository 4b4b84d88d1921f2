/*
 * Tests the audio device lists, the audio clock, the time source of the frame clock and the
 * manager that brings them together. Lists and clocks run on made-up devices and on fake times
 * moved by hand, so their results do not depend on sound hardware or real waiting. Most manager
 * tests open PortAudio streams on one shared JACK dummy server and are skipped when it does not
 * run. Their checks follow the clock through opening, reopening, closing and a server that stops
 * answering: its time may never step back. The config is created before the manager and outlives
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/config.h"
#include "core/singleton.h"
#include "core/zvr_clock.h"
#include "jack_dummy_server.h"
#include "log_capture.h"
#include "media/audio_clock.h"
#include "media/audio_devices.h"
#include "media/audio_manager.h"
#include "test_environment.h"

namespace {

using steady = std::chrono::steady_clock;

// The zero point is arbitrary, so a reading means something only beside another of the same clock.
double steady_ms() {
  return std::chrono::duration<double, std::milli>(steady::now().time_since_epoch()).count();
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---------------------------------------------------------------------------
// Device lists: indexed names and positions.

t_audiodevice device(const std::string& name, int inputs, int outputs) {
  // The number stays unset here; build assigns it from the place in the list.
  t_audiodevice d;
  d.name = name;
  d.max_input_channels = inputs;
  d.max_output_channels = outputs;
  return d;
}

TEST(AudioDevicesTest, SharedNamesGetCountedIndexAndPositionsFollowDirection) {
  zvr_audiodevices devices;
  // Numbers count the whole list, positions only one direction. Here the outputs are numbers 0, 1
  // and 3 and the inputs 1 and 2, so the second "Card" has number 3 but output position 2.
  devices.build({device("Out", 0, 2), device("Card", 2, 2), device("Mic", 1, 0), device("Card", 0, 8)});

  ASSERT_EQ(devices.outputs().size(), 3u);
  ASSERT_EQ(devices.inputs().size(), 2u);
  EXPECT_EQ(devices.outputs()[1].indexed_name, L"Card___ZVRINDEX___0");
  EXPECT_EQ(devices.outputs()[2].indexed_name, L"Card___ZVRINDEX___1");
  EXPECT_EQ(devices.outputs()[2].number, 3);
  // A device with inputs and outputs opens as input at its input position.
  EXPECT_EQ(devices.input_position(L"Card___ZVRINDEX___0"), 0);
  EXPECT_EQ(devices.output_position(L"Card___ZVRINDEX___0"), 1);
  // The second "Card" exists but has no input channels, so it has no input position. An unknown
  // name gives the same -1 below.
  EXPECT_EQ(devices.input_position(L"Card___ZVRINDEX___1"), -1);
  EXPECT_EQ(devices.output_position(L"Card___ZVRINDEX___1"), 2);
  EXPECT_EQ(devices.output_position(L"Gone___ZVRINDEX___0"), -1);
  // Number 2 is "Mic": second among the inputs and absent from the outputs.
  EXPECT_EQ(devices.input_position_of_number(2), 1);
  EXPECT_EQ(devices.output_position_of_number(2), -1);

  // The second "Card" is found by its indexed name after the numbering changed.
  devices.build({device("Card", 0, 8), device("New", 0, 2), device("Card", 2, 2)});
  // Building again replaces the list, and the index counts equal names in list order. The name
  // that meant the device with 8 outputs before now finds the one at number 2 with 2 inputs.
  const t_audiodevice* second = devices.find(L"Card___ZVRINDEX___1");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->number, 2);
  EXPECT_EQ(second->max_input_channels, 2);
}

TEST(AudioDevicesTest, SampleRateTexts) {
  const std::vector<std::wstring> rates = audio_sample_rate_texts();
  ASSERT_EQ(rates.size(), 12u);
  EXPECT_EQ(rates.front(), L"8000");
  EXPECT_EQ(rates[8], L"44100");
  EXPECT_EQ(rates.back(), L"96000");
}

// ---------------------------------------------------------------------------
// The audio clock against stream times set by the test.

struct fake_stream {
  // In seconds, as PortAudio reports stream time, while the clocks under test count in
  // milliseconds.
  double time_s = 0.0;
};
double fake_stream_time(void* stream) { return static_cast<fake_stream*>(stream)->time_s; }
// The stopwatch of the clocks below; the tests move it with the streams.
double g_fake_wall_ms = 0.0;
double fake_wall() { return g_fake_wall_ms; }
// Both on by ms.
void run_on(fake_stream& s, double ms) {
  // Moves stream and stopwatch by the same span, so that whichever of the two the clock follows,
  // the expected advance is the same.
  s.time_s += ms * 0.001;
  g_fake_wall_ms += ms;
}

TEST(AudioClockTest, ReopeningAStreamContinuesTheClock) {
  zvr_audioclock clock(&fake_wall);
  fake_stream first{500.0};
  clock.follow_stream(&first, &fake_stream_time);
  const double start = clock.now_ms();
  // 100 steps of 20 ms make the 2000 ms expected below.
  for (int i = 0; i < 100; ++i) {
    run_on(first, 20.0);
    clock.now_ms();
  }
  EXPECT_NEAR(clock.now_ms() - start, 2000.0, 1e-6);

  // A new stream counts its own time from a value unrelated to the first's.
  clock.follow_stopwatch();
  const double at_close = clock.now_ms();
  EXPECT_GE(at_close, start + 2000.0 - 1e-6);
  // One start lies below the first stream's last time of 502 s and one far above it. Taken over
  // raw, they would throw the clock back by 502 s or ahead by 9498 s.
  for (const double new_stream_start : {0.0, 10000.0}) {
    SCOPED_TRACE(new_stream_start);
    fake_stream next{new_stream_start};
    const double before = clock.now_ms();
    clock.follow_stream(&next, &fake_stream_time);
    const double after = clock.now_ms();
    EXPECT_GE(after, before);
    EXPECT_LT(after - before, 100.0);
    run_on(next, 50.0);
    EXPECT_NEAR(clock.now_ms() - after, 50.0, 1e-6);
    // The clock holds a pointer to next, which ends with this round, so it must let go of the
    // stream first.
    clock.follow_stopwatch();
  }
}

TEST(AudioClockTest, NeverStepsBackAndRestartGoesToZero) {
  zvr_audioclock clock(&fake_wall);
  fake_stream s{100.0};
  clock.follow_stream(&s, &fake_stream_time);
  run_on(s, 50.0);
  const double high = clock.now_ms();
  // From 100.05 s back to 100.02 s: the clock has to hold its highest reading instead of
  // following.
  s.time_s -= 0.03;  // a stream time that moved back
  EXPECT_GE(clock.now_ms(), high);
  clock.restart();
  EXPECT_LT(clock.now_ms(), 100.0);
}

// The clock's stream seam: a stream time that jumps 2^32 samples at 48 kHz
// ahead (the sound library's frame counter wrapping) is no show time.
TEST(AudioClockTest, AStreamTimeThatJumpsIsLeftForTheStopwatchAndFollowedAgainWithOneLineEachWay) {
  zvr_test::log_capture log;
  zvr_audioclock clock(&fake_wall);
  fake_stream s{99.483};
  clock.follow_stream(&s, &fake_stream_time);
  const double start = clock.now_ms();
  double previous = start;
  double largest_step = 0.0;
  for (int i = 0; i < 200; ++i) {  // 4 s in frames of 20 ms
    run_on(s, 20.0);
    // 2^32 / 48000 is about 89478 s, nearly 25 hours. The stopwatch advances by just 20 ms in the
    // same frame, which is how the jump can be told from real time.
    if (i == 50) s.time_s += 4294967296.0 / 48000.0;
    const double now = clock.now_ms();
    // The jump must not leak into a single reading, so the largest step is kept along with the
    // total; two opposite errors could cancel out in the total alone.
    largest_step = std::max(largest_step, now - previous);
    previous = now;
    // Two frames after the jump the clock still runs on the stopwatch. By the end of the loop it
    // has to be back on the stream.
    if (i == 52) {
      EXPECT_FALSE(clock.on_stream_time());
    }
  }
  EXPECT_TRUE(clock.on_stream_time());
  EXPECT_NEAR(previous - start, 4000.0, 1e-3);
  EXPECT_LE(largest_step, 20.0 + 1e-6);
  // Status lines starting with A00 are gathered in the order logged: exactly one for leaving the
  // stream and then one for the return, not one per frame.
  std::vector<std::string> lines;
  for (const std::string& t : log.texts(wxLOG_Status))
    if (t.rfind("A00", 0) == 0) lines.push_back(t);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("A003:", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("A004:", 0), 0u) << lines[1];
}

// ---------------------------------------------------------------------------
// zvr_clock's time source.

double read_fake_ms(const void* context) { return *static_cast<const std::atomic<double>*>(context); }

TEST(ZvrClockSourceTest, FollowsTheSourceAndAFrozenClockWins) {
  std::atomic<double> source_ms{1234.5};
  // Holds a pointer to source_ms, and the frame clock is given a pointer to it in turn. Both are
  // locals, so the source is taken out again before the test ends.
  const zvr_clock::time_source source{&read_fake_ms, &source_ms};
  zvr_clock::set_time_source(&source);
  EXPECT_TRUE(zvr_clock::has_time_source());
  EXPECT_DOUBLE_EQ(zvr_clock::now_ms(), 1234.5);
  source_ms.store(2000.0);
  EXPECT_DOUBLE_EQ(zvr_clock::now_ms(), 2000.0);

  // A set time freezes the clock at 10 although the source reads 2000; release lets the source
  // through again.
  zvr_clock::set_ms(10.0);
  EXPECT_DOUBLE_EQ(zvr_clock::now_ms(), 10.0);
  zvr_clock::release();
  EXPECT_DOUBLE_EQ(zvr_clock::now_ms(), 2000.0);
  // Stepping a running clock first stops it at the source's 2000 and then adds 5.
  zvr_clock::step_ms(5.0);  // freezes at the source's reading
  EXPECT_DOUBLE_EQ(zvr_clock::now_ms(), 2005.0);
  zvr_clock::release();

  zvr_clock::set_time_source(nullptr);
  EXPECT_FALSE(zvr_clock::has_time_source());
  // Without a source the frame clock falls back to the monotonic clock, so the two readings differ
  // just by the time between the calls.
  EXPECT_NEAR(zvr_clock::now_ms(), steady_ms(), 50.0);
}

// ---------------------------------------------------------------------------
// The audio manager.

class AudioManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { config_ = std::make_unique<SingletonAccessor<zvr_config>>(); }
  // The manager goes first, while the config it takes its settings from still exists. Removing the
  // files lets the next test start from defaults.
  void TearDown() override {
    manager_.reset();
    config_.reset();
    zvr_test::remove_config_files();
  }
  zvr_config& config() { return **config_; }
  zvr_audiomanager& open_manager() {
    // make_unique builds the new accessor before the assignment destroys the old one. A test that
    // wants a fresh manager therefore resets manager_ before calling this again.
    manager_ = std::make_unique<SingletonAccessor<zvr_audiomanager>>();
    return **manager_;
  }

  std::unique_ptr<SingletonAccessor<zvr_config>> config_;
  std::unique_ptr<SingletonAccessor<zvr_audiomanager>> manager_;
};

TEST_F(AudioManagerTest, AudioSwitchedOffRunsTheStopwatchClock) {
  // Has to be set before the manager is created, since that is when it decides whether to open
  // audio.
  config().set_bool("/audiomanager/out/", "open_audio", false);
  zvr_test::log_capture log;
  zvr_audiomanager& audio = open_manager();

  EXPECT_FALSE(audio.is_stream_open());
  EXPECT_EQ(audio.output_channel_count(), 0);
  EXPECT_TRUE(audio.list_device_names(0).empty());
  EXPECT_TRUE(audio.list_device_names(1).empty());
  EXPECT_TRUE(audio.list_sample_rates(0, 0).empty());
  EXPECT_TRUE(audio.devices().outputs().empty());

  const double t0 = audio.get_time_ms();
  // Read after t0, and the closing pair in the same order, so the two spans are slightly shifted
  // against each other; the 2 ms allowed below cover that.
  const double w0 = steady_ms();
  EXPECT_LT(t0, 1000.0);  // counts from construction
  sleep_ms(300);
  const double advanced = audio.get_time_ms() - t0;
  const double wall = steady_ms() - w0;
  EXPECT_GE(advanced, 0.8 * 300.0);
  EXPECT_LE(advanced, wall + 2.0);
  // The frame clock follows it.
  EXPECT_TRUE(zvr_clock::has_time_source());
  EXPECT_NEAR(zvr_clock::now_ms(), audio.get_time_ms(), 20.0);
  EXPECT_FALSE(log.contains("A00"));

  // The manager must take its clock out of zvr_clock when it goes, or the next reading would call
  // into a destroyed object.
  manager_.reset();
  EXPECT_FALSE(zvr_clock::has_time_source());
}

// Counts the blocks and checks what the stream hands on (audio thread).
class counting_sink : public zvr_audioblock_sink {
 public:
  void process_block(const t_audioblock& block) override {
    frames_.store(block.frames);
    output_channels_.store(block.output_channels);
    // A block without an output buffer counts as loud, so a loud count of 0 also proves that each
    // block came with a buffer.
    bool silent = block.output != nullptr;
    for (int c = 0; silent && c < block.output_channels; ++c)
      for (unsigned long i = 0; i < block.frames; ++i) silent = silent && block.output[c][i] == 0;
    if (!silent) loud_blocks_.fetch_add(1);
    // Counted last, so that a test which sees the new count also sees the frames and channels
    // stored for that block.
    blocks_.fetch_add(1);
  }
  std::atomic<int> blocks_{0};
  std::atomic<int> loud_blocks_{0};
  std::atomic<unsigned long> frames_{0};
  std::atomic<int> output_channels_{0};
};

class AudioManagerJackTest : public AudioManagerTest {
 protected:
  void SetUp() override {
    const zvr_test::jack_dummy_server& jack = zvr_test::shared_jack_server();
    // The skip returns before the base class has created the config. TearDown still runs and finds
    // empty pointers, for which reset does nothing.
    if (!jack.running()) GTEST_SKIP() << "no paced audio device: " << jack.why_not();
    AudioManagerTest::SetUp();
  }

  // Returns a position within the given list, which is what open_stream expects, and not the
  // device number.
  int jack_position(const zvr_audiomanager& audio, const std::vector<t_audiodevice>& list) {
    for (size_t i = 0; i < list.size(); ++i)
      if (audio.host_api_name(list[i]) == L"JACK Audio Connection Kit") return static_cast<int>(i);
    return -1;
  }
  // Opens the JACK device in both directions at 48000 Hz.
  int open_jack(zvr_audiomanager& audio) {
    const int out = jack_position(audio, audio.devices().outputs());
    const int in = jack_position(audio, audio.devices().inputs());
    if (out < 0) return -1;
    // A missing input is passed on as -1, which opens the output alone; a missing output has
    // already returned -1, which callers see as a failure.
    return audio.open_stream(out, 48000.0, 0.1, in);
  }
  bool wait_for_blocks(const zvr_audiomanager& audio, uint64_t more, int timeout_ms = 5000) {
    // Counts from the blocks already run, so earlier ones do not satisfy the wait. At 48000 Hz a
    // block of 1024 frames takes about 21 ms, so five take little over a tenth of a second.
    const uint64_t target = audio.blocks_run() + more;
    const auto deadline = steady::now() + std::chrono::milliseconds(timeout_ms);
    while (audio.blocks_run() < target && steady::now() < deadline) sleep_ms(5);
    // Looks at the count again rather than at the deadline, so a block that arrives at the last
    // moment still counts.
    return audio.blocks_run() >= target;
  }

};

TEST_F(AudioManagerJackTest, StreamOpensAt48000AndRunsTheCallback) {
  zvr_audiomanager& audio = open_manager();
  ASSERT_GE(jack_position(audio, audio.devices().outputs()), 0) << "PortAudio lists no JACK device";
  ASSERT_EQ(open_jack(audio), 0);

  EXPECT_TRUE(audio.is_stream_open());
  EXPECT_DOUBLE_EQ(audio.stream_sample_rate(), 48000.0);
  EXPECT_EQ(zvr_audiomanager::published_sample_rate_int(), 48000);
  EXPECT_GT(zvr_audiomanager::published_output_latency(), 0.0);
  EXPECT_EQ(audio.output_channel_count(), 2);  // the dummy driver's two playback ports
  EXPECT_NE(audio.channel(1), nullptr);
  EXPECT_EQ(audio.channel(2), nullptr);
  EXPECT_FLOAT_EQ(audio.gain(0), 1.0f);
  const std::vector<std::wstring> names = audio.list_device_names(0);
  ASSERT_EQ(names.size(), audio.devices().outputs().size());
  EXPECT_NE(names[audio.output_index()].find(L"    (JACK Audio Connection Kit)"), std::wstring::npos);
  EXPECT_EQ(audio.list_sample_rates(0, audio.output_index()).size(), 12u);

  counting_sink sink;
  // The audio thread now calls into a local object. Until it is uninstalled nothing may leave the
  // test early, so no ASSERT belongs between the two calls.
  audio.set_block_sink(&sink);
  const auto deadline = steady::now() + std::chrono::seconds(5);
  while (sink.blocks_.load() < 5 && steady::now() < deadline) sleep_ms(5);
  audio.set_block_sink(nullptr);
  // Taken after uninstalling; the wait for three more blocks below then gives a wrongly kept sink
  // the chance to raise it.
  const int blocks = sink.blocks_.load();
  EXPECT_GE(blocks, 5);
  EXPECT_EQ(sink.frames_.load(), 1024u);
  EXPECT_EQ(sink.output_channels_.load(), 2);
  EXPECT_EQ(sink.loud_blocks_.load(), 0);  // the stream plays silence before any mixing
  ASSERT_TRUE(wait_for_blocks(audio, 3));
  EXPECT_EQ(sink.blocks_.load(), blocks);  // an uninstalled sink is left alone

  // The settings keep the device; a new manager finds it again by its indexed name.
  audio.store_settings();
  const std::wstring stored = config().get_string("/audiomanager/out/", "devicename_indexed", "").ToStdWstring();
  EXPECT_EQ(stored, audio.devices().outputs()[audio.output_index()].indexed_name);
  EXPECT_EQ(config().get_int("/audiomanager/out/", "samplerate", 0), 48000);
  const int output_index = audio.output_index();
  // Destroys the first manager but keeps the config, so the new one has nothing but the stored
  // settings to find the device by.
  manager_.reset();
  zvr_audiomanager& again = open_manager();
  EXPECT_TRUE(again.is_stream_open());
  EXPECT_EQ(again.output_index(), output_index);
  EXPECT_DOUBLE_EQ(again.stream_sample_rate(), 48000.0);
}

TEST_F(AudioManagerJackTest, ClockRunsAtRealPaceAndStaysContinuousWhenReopened) {
  zvr_audiomanager& audio = open_manager();
  ASSERT_EQ(open_jack(audio), 0);
  // Waits until the stream really delivers, so that the start-up is not measured as part of the
  // pace.
  ASSERT_TRUE(wait_for_blocks(audio, 2));

  // Real pace over about a second.
  const double a0 = audio.get_time_ms();
  const double w0 = steady_ms();
  sleep_ms(1000);
  const double audio_elapsed = audio.get_time_ms() - a0;
  const double wall_elapsed = steady_ms() - w0;
  // A fifth either way is wide enough for sleep and block timing, yet catches a wrong unit or
  // sample rate.
  EXPECT_GT(audio_elapsed, 0.8 * wall_elapsed);
  EXPECT_LT(audio_elapsed, 1.2 * wall_elapsed);

  // The frame clock reads the audio clock while the manager is there.
  EXPECT_NEAR(zvr_clock::now_ms(), audio.get_time_ms(), 20.0);
  EXPECT_GT(std::abs(zvr_clock::now_ms() - steady_ms()), 1.0) << "zvr_clock is still on the monotonic clock";

  // Reopening (as the settings dialog does) neither steps back nor jumps.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const double before = audio.get_time_ms();
    const double wall_before = steady_ms();
    // Opens on top of the running stream without closing it first, so open_stream has to replace
    // the old one itself.
    ASSERT_EQ(open_jack(audio), 0);
    const double after = audio.get_time_ms();
    const double wall_reopen = steady_ms() - wall_before;
    EXPECT_GE(after, before);
    // The clock may advance by the real duration of the reopening and 200 ms more, which a switch
    // to the new stream's raw time would exceed or undercut.
    EXPECT_LE(after - before, wall_reopen + 200.0);
    ASSERT_TRUE(wait_for_blocks(audio, 2));
  }

  // Closed: the stopwatch goes on from the stream's reading.
  const double at_close = audio.get_time_ms();
  audio.close_stream();
  EXPECT_FALSE(audio.is_stream_open());
  EXPECT_EQ(audio.output_channel_count(), 0);
  // The devices stay listed for the next opening.
  EXPECT_EQ(audio.list_device_names(0).size(), audio.devices().outputs().size());
  const double closed = audio.get_time_ms();
  EXPECT_GE(closed, at_close);
  EXPECT_LT(closed - at_close, 200.0);
  sleep_ms(100);
  // Of 100 ms slept, 80 have to show: the clock must go on running after the close, not just hold
  // its last value.
  EXPECT_GE(audio.get_time_ms() - closed, 80.0);
}

TEST_F(AudioManagerJackTest, FrameClockReaderNeverSeesTheClockStepBackWhileReopening) {
  zvr_audiomanager& audio = open_manager();
  ASSERT_EQ(open_jack(audio), 0);
  std::atomic<bool> stop{false};
  std::atomic<int> steps_back{0};
  std::atomic<int> readings{0};
  // Reads as a frame loop would, from its own thread, so it can catch the clock in the middle of a
  // switch between stream and stopwatch.
  std::thread reader([&] {
    double last = zvr_clock::now_ms();
    while (!stop.load()) {
      const double now = zvr_clock::now_ms();
      if (now < last) steps_back.fetch_add(1);
      last = now;
      readings.fetch_add(1);
      sleep_ms(1);
    }
  });
  for (int round = 0; round < 3; ++round) {
    // EXPECT and not ASSERT: an early return would destroy the reader while it is still joinable,
    // and that ends the whole program.
    EXPECT_EQ(open_jack(audio), 0);
    sleep_ms(50);
  }
  audio.close_stream();
  // Leaves the reader time for several readings after the switch to the stopwatch.
  sleep_ms(20);
  stop.store(true);
  reader.join();
  // No steps back would mean nothing if the reader had hardly run.
  EXPECT_GT(readings.load(), 10);
  EXPECT_EQ(steps_back.load(), 0);
}

TEST_F(AudioManagerJackTest, InputOnlyStreamHasNoChannels) {
  zvr_audiomanager& audio = open_manager();
  const int in = jack_position(audio, audio.devices().inputs());
  ASSERT_GE(in, 0);
  // Position -1 means no device in that direction. The callback still runs for the input, so
  // blocks are counted although there is no channel to play on.
  ASSERT_EQ(audio.open_stream(-1, 48000.0, 0.1, in), 0);
  EXPECT_TRUE(audio.is_stream_open());
  EXPECT_EQ(audio.output_index(), -1);
  EXPECT_EQ(audio.input_index(), in);
  EXPECT_EQ(audio.output_channel_count(), 0);
  EXPECT_TRUE(wait_for_blocks(audio, 2));
}

TEST_F(AudioManagerJackTest, FailedOpeningLeavesNoStream) {
  zvr_audiomanager& audio = open_manager();
  // A good stream is open first, so the failing call has to leave nothing of it behind either: no
  // stream, no positions, no channels.
  ASSERT_EQ(open_jack(audio), 0);
  const double before = audio.get_time_ms();
  // JACK runs at 48000 Hz only.
  const int out = jack_position(audio, audio.devices().outputs());
  EXPECT_NE(audio.open_stream(out, 44100.0, 0.1, -1), 0);
  EXPECT_FALSE(audio.is_stream_open());
  EXPECT_EQ(audio.output_index(), -1);
  EXPECT_EQ(audio.input_index(), -1);
  EXPECT_EQ(audio.output_channel_count(), 0);
  EXPECT_GE(audio.get_time_ms(), before);
  // What to choose from again stays: the devices and their rates.
  EXPECT_EQ(audio.list_device_names(0).size(), audio.devices().outputs().size());
  EXPECT_EQ(audio.list_device_names(1).size(), audio.devices().inputs().size());
  EXPECT_EQ(audio.list_sample_rates(0, out).size(), 12u);
  // The list's size is one past its last position, and such a position gives an empty list of
  // rates.
  EXPECT_TRUE(audio.list_sample_rates(0, static_cast<int>(audio.devices().outputs().size())).empty());
  EXPECT_EQ(audio.open_stream(out, 48000.0, 0.1, -1), 0);
}

// A PortAudio stream on a JACK server held by SIGSTOP cannot be stopped: the
// call waits until the server goes on. Closing (and reopening) does not wait.
TEST_F(AudioManagerJackTest, ClosingAStreamWhoseServerIsHeldDoesNotWaitForTheServer) {
  zvr_audiomanager& audio = open_manager();
  ASSERT_EQ(open_jack(audio), 0);
  ASSERT_TRUE(wait_for_blocks(audio, 5));
  const pid_t server = zvr_test::shared_jack_server().pid();
  ASSERT_EQ(::kill(server, SIGSTOP), 0);
  // Goes on by itself after 3 s, so that a close that waits fails instead of hanging.
  std::atomic<bool> resumed{false};
  std::thread resumer([&] {
    // 300 rounds of 10 ms make the 3 s. The signal is sent on early release too, so the server
    // shared with other tests is never left stopped.
    for (int i = 0; i < 300 && !resumed.load(); ++i) sleep_ms(10);
    ::kill(server, SIGCONT);
  });
  // Joins the thread however the test ends, including a failed ASSERT, since a joinable
  // std::thread ends the program when destroyed. It is declared after the thread and so destroyed
  // before it, and setting done first cuts the wait to about 10 ms.
  struct t_join {
    std::thread& thread;
    std::atomic<bool>& done;
    ~t_join() {
      done.store(true);
      thread.join();
    }
  } join{resumer, resumed};
  // At about 21 ms a block, some 37 are missed in this time.
  sleep_ms(800);  // no block since: the stream does not serve

  const auto before = steady::now();
  const double clock_before = audio.get_time_ms();
  audio.close_stream();
  const double closing_ms = std::chrono::duration<double, std::milli>(steady::now() - before).count();
  // The server is held for about 2.2 s more at this point, so a close that waited for it would
  // clearly pass 300 ms.
  EXPECT_LT(closing_ms, 300.0) << "closing waited for the held server";
  EXPECT_FALSE(audio.is_stream_open());
  EXPECT_GE(audio.get_time_ms(), clock_before);

  // The server goes on: a new stream serves, and the one left behind stays silent.
  resumed.store(true);
  // Sent here as well, so the next opening does not depend on when the thread wakes up; a second
  // SIGCONT does nothing to a running process.
  ASSERT_EQ(::kill(server, SIGCONT), 0);
  ASSERT_EQ(open_jack(audio), 0);
  EXPECT_TRUE(wait_for_blocks(audio, 5));
}

// Opening on a held server waits no longer than asked: the opening gives up,
// the one the server answers late is closed again, and once the server goes
// on the next opening serves.
TEST_F(AudioManagerJackTest, OpeningAgainstAHeldServerGivesUpInTimeAndWorksOnceItGoesOn) {
  zvr_audiomanager& audio = open_manager();
  const int out = jack_position(audio, audio.devices().outputs());
  ASSERT_GE(out, 0);
  const pid_t server = zvr_test::shared_jack_server().pid();
  ASSERT_EQ(::kill(server, SIGSTOP), 0);
  std::atomic<bool> resumed{false};
  std::thread resumer([&] {
    // Up to 6 s, longer than the two attempts may take together at 2 s each, so the server is
    // still held during both.
    for (int i = 0; i < 600 && !resumed.load(); ++i) sleep_ms(10);
    ::kill(server, SIGCONT);
  });
  struct t_join {
    std::thread& thread;
    std::atomic<bool>& done;
    ~t_join() {
      done.store(true);
      thread.join();
    }
  } join{resumer, resumed};

  for (int attempt = 0; attempt < 2; ++attempt) {  // the second finds the first still held
    const auto before = steady::now();
    // Asks for at most 300 ms. The result must be the code for a server that does not answer, not
    // just some failure.
    EXPECT_EQ(audio.open_stream(out, 48000.0, 0.1, -1, std::chrono::milliseconds(300)),
              zvr_audiomanager::k_server_not_answering);
    EXPECT_LT(std::chrono::duration<double>(steady::now() - before).count(), 2.0) << "the opening waited";
    EXPECT_FALSE(audio.is_stream_open());
  }

  resumed.store(true);
  ASSERT_EQ(::kill(server, SIGCONT), 0);
  int opened = -1;
  // The openings given up above may still be finishing on the server, so the first tries can fail.
  // Up to 100 tries with 50 ms between them allow at least 5 s for that.
  for (int i = 0; i < 100 && opened != 0; ++i) {
    opened = open_jack(audio);
    if (opened != 0) sleep_ms(50);
  }
  ASSERT_EQ(opened, 0);
  EXPECT_TRUE(wait_for_blocks(audio, 5));
}

}  // namespace
