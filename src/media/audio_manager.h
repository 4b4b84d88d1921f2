#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/zvr_clock.h"
#include "media/audio_block.h"
#include "media/audio_channel.h"
#include "media/audio_clock.h"
#include "media/audio_devices.h"

class zvr_audiolibrary;
class zvr_audioemitter;
class zvr_audiomixer;
class zvr_config;
struct PaStreamCallbackTimeInfo;

// The one owner of the PortAudio library: enumerates the audio devices, runs
// the one stream that plays on every channel of the chosen output device and
// captures every channel of the chosen input device, keeps the chosen devices
// in the configuration, and supplies the clock that paces the frames.
// Reached through Singleton<zvr_audiomanager>; the start-up holds the first
// reference until shut-down. Construction, the stream calls, the lists and
// the destructor run on the main thread; the calls into the library that
// wait for a sound server run on the library's calls thread, each waited for
// a bounded time, so a held server holds neither the frames nor the quit.
class zvr_audiomanager {
 public:
  // Enumerates the devices and opens the stream from the settings (the
  // configured devices, then the configured positions, then the defaults at
  // 44100 Hz). Never throws. Installs the audio clock as zvr_clock's time
  // source for the manager's whole life.
  zvr_audiomanager();
  // Stores the settings when a stream is open, closes it and gives back its
  // share of the library (PortAudio ends with the last share).
  ~zvr_audiomanager();
  zvr_audiomanager(const zvr_audiomanager&) = delete;
  zvr_audiomanager& operator=(const zvr_audiomanager&) = delete;

  // Opens (after closing the running one) a stream on list positions; a
  // position outside its list opens nothing in that direction. Returns
  // PortAudio's error code, 0 for success; a failure leaves no stream.
  // The opening waits for the sound server at most `wait` (the Audio Devices
  // page's Reopen waits less, the show runs meanwhile); then it gives up with
  // k_server_not_answering. k_server_gone: the device is on a JACK server
  // that went away since the library started.
  static constexpr int k_server_not_answering = 1;
  static constexpr int k_server_gone = 2;
  static constexpr std::chrono::milliseconds k_server_wait{3000};
  int open_stream(int output_position, double sample_rate, double latency_s, int input_position,
                  std::chrono::milliseconds wait = k_server_wait);
  void close_stream();
  // Writes the devices and stream parameters into the configuration.
  void store_settings();

  // PortAudio runs (audio is not switched off): open_stream may succeed,
  // and the lists below hold the devices found.
  bool can_open_streams() const;
  // direction 1: input devices, otherwise output devices; empty only while
  // PortAudio does not run, so that a failed opening can be mended.
  std::vector<std::wstring> list_device_names(int direction) const;
  std::vector<std::wstring> list_sample_rates(int direction, int position) const;

  // Milliseconds of the stream's time, or of the stopwatch without a stream;
  // continuous across closing and reopening. Any thread.
  double get_time_ms() const;

  // Any thread.
  bool is_stream_open() const { return stream_open_.load(); }
  int input_index() const { return input_index_.load(); }
  int output_index() const { return output_index_.load(); }
  int output_channel_count() const { return channel_count_.load(); }
  int input_channel_count() const { return input_channel_count_.load(); }
  // Of the open stream; 0 without one.
  double stream_sample_rate() const { return stream_sample_rate_.load(); }
  double stream_output_latency() const { return stream_output_latency_.load(); }
  double stream_input_latency() const { return stream_input_latency_.load(); }

  // Level of the last block and volume of an output channel; 0 (level) or 1
  // (gain) for a channel outside the open stream. Levels are written by the
  // audio thread, gains by the main thread.
  float level(int channel) const;
  float gain(int channel) const;
  void set_gain(int channel, float value);

  // The channel list (main thread; the mixer reads it on the audio thread,
  // where it never changes while the stream runs).
  t_audiochannel* channel(int index);

  // The mixer that runs inside the stream; every opening and closing of the
  // stream sizes it anew and installs it as the block sink.
  zvr_audiomixer& mixer() { return *mixer_; }
  // Sound sources, on any thread: forwarded to the mixer.
  void push_samples(const zvr_audioemitter* source, const int16_t* samples, std::size_t frames, int channel);
  void remove_emitter(const zvr_audioemitter* source);
  void flush_emitter(const zvr_audioemitter* source);

  // Installs what runs inside the stream for every block (null: silence
  // only; tests put their own sinks in the mixer's place). Returns once the audio thread has left the previous sink, so its
  // owner may destroy it then. The sink must outlive its installation.
  void set_block_sink(zvr_audioblock_sink* sink);
  // Blocks the stream callback has run since construction.
  uint64_t blocks_run() const { return blocks_run_.load(); }

  const zvr_audiodevices& devices() const { return devices_; }
  // The library this manager runs on: a holder keeps PortAudio initialised
  // beyond the manager (the shut-down ends it after the settings are written).
  std::shared_ptr<zvr_audiolibrary> library() const { return library_; }
  // PortAudio's name of a device's host API, empty when unknown.
  std::wstring host_api_name(const t_audiodevice& device) const;

  // Stream format published after every opening with an output device: read
  // by the mixer and by the movie decoders' resamplers on their threads.
  static double published_sample_rate();
  static int32_t published_sample_rate_int();  // 44100 before the first publication
  static double published_output_latency();

 private:
  // The three opening attempts; PortAudio is initialised.
  void open_configured_stream(zvr_config& config);
  void replace_gains(int channels);
  void replace_channels(int channels);
  // Sizes the mixer for the stream now open (or none) and installs it.
  void install_mixer();
  static double clock_source_read(const void* manager);
  // Tells the clock the show's frame period, read from the settings at most
  // once a second. Any thread.
  void refresh_frame_period() const;
  // The JACK server went away (JACK's thread): a stream on it stops pacing
  // the clock, which goes on from the stopwatch.
  static void on_jack_server_gone(void* manager);
  // The open stream is on the JACK host and its server went away.
  bool stream_lost() const;
  // The open stream was started and has run no block for a while: its
  // device or server stopped serving it (a JACK server held by a signal),
  // and stopping it would wait for that device.
  bool stream_not_serving() const;
  // What the stream callback gets as user data: the manager, until the
  // stream is left open without being stopped. Then the callback, should the
  // stream run again, touches nothing and ends the stream.
  struct t_stream_link {
    explicit t_stream_link(zvr_audiomanager* owner) : manager(owner) {}
    // Marks the link left and waits for a callback inside the manager to
    // come out, so the manager may go once it returns (main thread).
    void leave();
    zvr_audiomanager* const manager;
    std::atomic<bool> left{false};  // written by the main thread, read by the audio thread
    // Callbacks between their check of `left` and their last touch of the
    // manager; raised before that check, so leave() sees every one of them.
    std::atomic<int> busy{0};
    // The callback ended the stream; written by the audio thread, read by the main thread.
    std::atomic<bool> ended{false};
  };
  // Gives up the open stream without a call into it.
  void leave_stream();
  // The PortAudio stream callback, with the stream's link as user data
  // (audio thread): silence, then the sink; paAbort once the program shuts
  // down or the stream was left.
  static int stream_callback(const void* input, void* output, unsigned long frames,
                             const PaStreamCallbackTimeInfo* time_info, unsigned long status_flags,
                             void* link);

  std::shared_ptr<zvr_audiolibrary> library_;  // first member: given back last
  void* stream_ = nullptr;       // PaStream; main thread
  std::unique_ptr<t_stream_link> link_;  // of the open stream; main thread
  bool stream_started_ = false;          // the open stream was started; main thread
  // Steady-clock ms of the last block the stream ran (or of its start):
  // written by the audio thread and the main thread, read by the main thread.
  std::atomic<int64_t> last_block_ms_{0};
  zvr_audiodevices devices_;     // main thread (read-only after construction)
  // Written by the main thread when a stream opens or closes, read by any thread.
  std::atomic<bool> stream_open_{false};
  std::atomic<bool> stream_on_jack_{false};
  std::atomic<int> input_index_{-1};
  std::atomic<int> output_index_{-1};
  std::atomic<int> input_channel_count_{0};
  std::atomic<double> stream_sample_rate_{0.0};
  std::atomic<double> stream_output_latency_{0.0};
  std::atomic<double> stream_input_latency_{0.0};

  // Gains, one per output channel; replaced by the main thread only while no
  // stream runs, their values exchanged with the audio thread.
  std::unique_ptr<std::atomic<float>[]> gains_;
  // Written by the main thread while no stream runs, read by the audio thread.
  std::atomic<int> levels_count_{0};

  // The channel list: replaced by open_stream and close_stream under
  // channels_mutex_, which sound sources also take to look up their queue; the
  // audio thread reads it without the lock because it never changes while the
  // stream runs.
  std::mutex channels_mutex_;
  std::vector<std::unique_ptr<t_audiochannel>> channels_;
  std::atomic<int> channel_count_{0};

  // Stream callback: the installed sink and whether the callback is inside it
  // (written by the audio thread, waited on by set_block_sink).
  std::atomic<zvr_audioblock_sink*> sink_{nullptr};
  std::atomic<int> sink_users_{0};
  std::atomic<uint64_t> blocks_run_{0};  // written by the audio thread

  zvr_audioclock clock_;  // thread-safe itself
  // Steady-clock ms at which the frame period is next read; any thread.
  mutable std::atomic<int64_t> period_read_due_ms_{0};
  // Made before the first stream opens, destroyed after the last one closed.
  std::unique_ptr<zvr_audiomixer> mixer_;
  const zvr_clock::time_source clock_source_{&zvr_audiomanager::clock_source_read, this};
};
