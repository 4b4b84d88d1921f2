#include "media/audio_manager.h"

#include <chrono>
#include <cstring>
#include <portaudio.h>
#include <thread>
#include <wx/app.h>
#include <wx/string.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/show_framerate.h"
#include "core/singleton.h"
#include "controls/tempo_detector.h"
#include "media/audio_library.h"
#include "media/audio_mixer.h"
#include "platform/jack_watch.h"
#include "widgets/status_line.h"

namespace {
const char* const kOutSection = "/audiomanager/out/";
const char* const kInSection = "/audiomanager/in/";
const unsigned long kFramesPerBuffer = 1024;

// The stream format last published (main thread writes; mixer and decoders read).
std::atomic<double> g_published_rate{0.0};
std::atomic<int32_t> g_published_rate_int{44100};
std::atomic<double> g_published_latency{0.0};

double stream_time_s(void* stream) { return Pa_GetStreamTime(static_cast<PaStream*>(stream)); }

// A started stream that ran no block for this long has stopped serving.
constexpr int64_t k_not_serving_ms = 500;
// How long a close waits for the server to stop the stream.
constexpr std::chrono::milliseconds k_server_wait_close{250};

int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

double zvr_audiomanager::clock_source_read(const void* manager) {
  return static_cast<const zvr_audiomanager*>(manager)->get_time_ms();
}

double zvr_audiomanager::published_sample_rate() { return g_published_rate.load(); }
int32_t zvr_audiomanager::published_sample_rate_int() { return g_published_rate_int.load(); }
double zvr_audiomanager::published_output_latency() { return g_published_latency.load(); }

zvr_audiomanager::zvr_audiomanager()
    : mixer_(std::make_unique<zvr_audiomixer>(zvr_audiomixer::manager_gains(*this))) {
  zvr_clock::set_time_source(&clock_source_);
  if (zvr_shutting_down.load()) return;
  bool audio_wanted = true;
  try {
    SingletonAccessor<zvr_config> config;
    if (!config->get_bool(kOutSection, "open_audio", true)) {
      audio_wanted = false;
      clock_.restart();
    } else {
      library_ = std::make_shared<zvr_audiolibrary>();
      if (zvr_platform::jack_watch* watch = library_->watch()) watch->set_listener(&on_jack_server_gone, this);
      if (library_->initialised()) open_configured_stream(*config);
    }
  } catch (...) {
    log_info_text("A001: crash during opening of audio devices. Please ensure default audio input and output");
  }
  if (audio_wanted && !stream_)
    log_info_text(
        "A002: No default audio. Please make sure there is a default audio recording and a default audio playback "
        "device");
}

void zvr_audiomanager::open_configured_stream(zvr_config& config) {
  devices_.enumerate();

  const int rate = config.get_int(kOutSection, "samplerate", 0);
  const double latency = config.get_double(kOutSection, "latency", 0.0);
  const std::wstring out_name = config.get_string(kOutSection, "devicename_indexed", "").ToStdWstring();
  const std::wstring in_name = config.get_string(kInSection, "devicename_indexed", "").ToStdWstring();

  int err = open_stream(devices_.output_position(out_name), rate, latency, devices_.input_position(in_name));
  if (err != paNoError)
    err = open_stream(config.get_int(kOutSection, "device", -1), rate, latency,
                      config.get_int(kInSection, "device", -1));
  if (err != paNoError) {
    close_stream();
    err = open_stream(devices_.output_position_of_number(Pa_GetDefaultOutputDevice()), 44100.0, 0.1,
                      devices_.input_position_of_number(Pa_GetDefaultInputDevice()));
  }
  if (err == paNoError) store_settings();
}

zvr_audiomanager::~zvr_audiomanager() {
  // Readers of zvr_clock must be out of this manager before it goes.
  zvr_clock::set_time_source(nullptr);
  if (zvr_platform::jack_watch* watch = library_ ? library_->watch() : nullptr) watch->set_listener(nullptr, nullptr);
  if (stream_) store_settings();
  close_stream();
}

int zvr_audiomanager::open_stream(int output_position, double sample_rate, double latency_s, int input_position,
                                  std::chrono::milliseconds wait) {
  close_stream();
  if (!library_ || !library_->initialised()) return paNotInitialized;
  // Behind a call the server holds, an opening would wait as long.
  if (library_->calls().busy()) {
    log_info("A006: The sound server does not answer; no audio stream is opened until it does");
    return k_server_not_answering;
  }

  PaStreamParameters out_params{};
  PaStreamParameters in_params{};
  const t_audiodevice* out_device = nullptr;
  const t_audiodevice* in_device = nullptr;
  if (static_cast<unsigned>(output_position) < devices_.outputs().size()) {
    out_device = &devices_.outputs()[output_position];
    out_params.device = out_device->number;
    out_params.channelCount = out_device->max_output_channels;
    out_params.sampleFormat = paInt16 | paNonInterleaved;
    out_params.suggestedLatency = latency_s;
  }
  if (static_cast<unsigned>(input_position) < devices_.inputs().size()) {
    in_device = &devices_.inputs()[input_position];
    in_params.device = in_device->number;
    in_params.channelCount = in_device->max_input_channels;
    in_params.sampleFormat = paInt16 | paNonInterleaved;
    in_params.suggestedLatency = latency_s;
  }

  const PaHostApiIndex jack = Pa_HostApiTypeIdToHostApiIndex(paJACK);
  const bool on_jack =
      jack >= 0 && ((out_device && out_device->host_api == jack) || (in_device && in_device->host_api == jack));
  // The library's JACK host keeps its client of the server it first met:
  // against a server that went away it opens nothing again.
  if (on_jack && library_->jack_server_gone()) {
    log_info("A007: The JACK server went away while the program ran; its devices open again after a restart of the "
             "program");
    return k_server_gone;
  }

  // Levels, gains and channels are in place before the first block can run.
  input_channel_count_.store(in_device ? in_device->max_input_channels : 0);
  if (out_device) {
    replace_gains(out_device->max_output_channels);
    replace_channels(out_device->max_output_channels);
  }
  last_block_ms_.store(steady_ms());

  // Opened and started on the calls' thread. What the call touches is its
  // own (it may outlive this wait); an opening given up is closed by the
  // call itself once the server answers it.
  struct t_opening {
    std::mutex mutex;
    bool given_up = false;                 // under mutex
    bool done = false;                     // under mutex
    PaStream* stream = nullptr;            // under mutex
    PaError error = paNoError;             // under mutex
    std::unique_ptr<t_stream_link> link;   // the callback's while the stream exists
  };
  auto opening = std::make_shared<t_opening>();
  opening->link = std::make_unique<t_stream_link>(this);
  const bool has_in = in_device != nullptr, has_out = out_device != nullptr;
  const bool opened_in_time = library_->calls().run(
      [opening, in_params, out_params, has_in, has_out, sample_rate] {
        PaStream* stream = nullptr;
        PaError err = Pa_OpenStream(&stream, has_in ? &in_params : nullptr, has_out ? &out_params : nullptr,
                                    sample_rate, kFramesPerBuffer, paNoFlag, &zvr_audiomanager::stream_callback,
                                    opening->link.get());
        if (err == paNoError) {
          err = Pa_StartStream(stream);
          if (err != paNoError) {
            Pa_CloseStream(stream);
            stream = nullptr;
          }
        }
        bool given_up = false;
        {
          const std::lock_guard<std::mutex> lock(opening->mutex);
          given_up = opening->given_up;
          opening->done = true;
          opening->stream = given_up ? nullptr : stream;
          opening->error = err;
        }
        if (given_up && stream) {
          Pa_StopStream(stream);
          Pa_CloseStream(stream);
          log_info("A008: The sound server answered late; the stream it opened is closed again (Reopen opens it)");
        }
      },
      wait);
  PaError err = paNoError;
  PaStream* stream = nullptr;
  bool done = opened_in_time;
  {
    const std::lock_guard<std::mutex> lock(opening->mutex);
    // Done just after the wait ended: taken as if in time.
    done = done || opening->done;
    if (!done) {
      opening->given_up = true;
      opening->link->leave();  // a block run meanwhile touches nothing
    }
    err = opening->error;
    stream = opening->stream;
  }
  if (!done) {
    log_info("A006: The sound server does not answer; no audio stream is opened until it does");
    close_stream();
    return k_server_not_answering;
  }
  if (err != paNoError || !stream) {
    close_stream();
    return err != paNoError ? err : paInternalError;
  }
  stream_ = stream;
  link_ = std::move(opening->link);
  stream_on_jack_.store(on_jack);
  output_index_.store(out_device ? output_position : -1);
  input_index_.store(in_device ? input_position : -1);
  stream_started_ = true;
  const PaStreamInfo* info = Pa_GetStreamInfo(stream);
  stream_sample_rate_.store(info ? info->sampleRate : sample_rate);
  stream_output_latency_.store(info ? info->outputLatency : 0.0);
  stream_input_latency_.store(info ? info->inputLatency : 0.0);
  if (out_device) {
    g_published_latency.store(stream_output_latency_.load());
    g_published_rate.store(stream_sample_rate_.load());
    g_published_rate_int.store(static_cast<int32_t>(stream_sample_rate_.load()));
  }
  // The clock goes on from where it stands instead of restarting with the new stream.
  clock_.follow_stream(stream, &stream_time_s);
  stream_open_.store(true);
  install_mixer();
  return paNoError;
}

void zvr_audiomanager::close_stream() {
  if (stream_) {
    stream_open_.store(false);
    // Off the stream before it stops, so the clock never reads a closed one.
    clock_.follow_stopwatch();
    PaStream* const stream = static_cast<PaStream*>(stream_);
    // Stopping or closing it would wait for a server that is gone or held;
    // one held just now holds only the calls' thread, not this one.
    const bool closed = !stream_lost() && !stream_not_serving() && library_ && !library_->calls().busy() &&
                        library_->calls().run(
                            [stream] {
                              // A stream that never started (its start failed) has nothing to stop.
                              if (Pa_IsStreamStopped(stream) == 0 && Pa_StopStream(stream) != paNoError)
                                log_info("IO014: Audio Stream did not stop properly");
                              if (Pa_CloseStream(stream) != paNoError)
                                log_info("IO015: Audio Stream did not close properly");
                            },
                            k_server_wait_close);
    if (!closed) {
      log_info("IO014: Audio Stream did not stop properly");
      leave_stream();
    }
    stream_ = nullptr;
    link_.reset();
    stream_started_ = false;
    stream_on_jack_.store(false);
  }
  output_index_.store(-1);
  input_index_.store(-1);
  input_channel_count_.store(0);
  stream_sample_rate_.store(0.0);
  stream_output_latency_.store(0.0);
  stream_input_latency_.store(0.0);
  replace_channels(0);
  if (mixer_) install_mixer();
}

void zvr_audiomanager::install_mixer() {
  double factor = 0.5;
  {
    SingletonAccessor<zvr_config> config;
    factor = config->get_double(kOutSection, "preload_samples_factor", 0.5);
  }
  set_block_sink(nullptr);  // the audio thread has left the mixer once this returns
  const bool open = is_stream_open();
  mixer_->reset_channels(open ? output_channel_count() : 0, published_sample_rate(), published_output_latency(),
                         factor);
  zvr_tempo_detector::instance().set_stream_rate(open ? static_cast<int32_t>(stream_sample_rate()) : 0);
  set_block_sink(mixer_.get());
}

void zvr_audiomanager::push_samples(const zvr_audioemitter* source, const int16_t* samples, std::size_t frames,
                                    int channel) {
  mixer_->push_samples(source, samples, frames, channel);
}

void zvr_audiomanager::remove_emitter(const zvr_audioemitter* source) { mixer_->remove_emitter(source); }
void zvr_audiomanager::flush_emitter(const zvr_audioemitter* source) { mixer_->flush_emitter(source); }

void zvr_audiomanager::replace_gains(int channels) {
  gains_.reset(new std::atomic<float>[channels]);
  for (int c = 0; c < channels; ++c) {
    gains_[c].store(1.0f);
  }
  levels_count_.store(channels);
}

void zvr_audiomanager::replace_channels(int channels) {
  std::lock_guard<std::mutex> lock(channels_mutex_);
  while (!channels_.empty()) channels_.pop_back();  // last to first
  for (int c = 0; c < channels; ++c) channels_.push_back(std::make_unique<t_audiochannel>());
  channel_count_.store(channels);
}

t_audiochannel* zvr_audiomanager::channel(int index) {
  std::lock_guard<std::mutex> lock(channels_mutex_);
  return static_cast<unsigned>(index) < channels_.size() ? channels_[index].get() : nullptr;
}

void zvr_audiomanager::store_settings() {
  SingletonAccessor<zvr_config> config;
  PaStream* const stream = static_cast<PaStream*>(stream_);
  const PaStreamInfo* info = stream ? Pa_GetStreamInfo(stream) : nullptr;
  const int out = output_index_.load();
  const int in = input_index_.load();
  const bool out_valid = stream && static_cast<unsigned>(out) < devices_.outputs().size();
  const bool in_valid = stream && static_cast<unsigned>(in) < devices_.inputs().size();
  config->set_int(kOutSection, "samplerate", info ? static_cast<int>(info->sampleRate) : 0);
  config->set_int(kOutSection, "device", out);
  config->set_double(kOutSection, "latency", info ? info->outputLatency : 0.0);
  config->set_string(kOutSection, "devicename_indexed",
                     out_valid ? wxString(devices_.outputs()[out].indexed_name) : wxString());
  config->set_int(kInSection, "device", in);
  config->set_string(kInSection, "devicename_indexed",
                     in_valid ? wxString(devices_.inputs()[in].indexed_name) : wxString());
}

bool zvr_audiomanager::stream_lost() const {
  return stream_on_jack_.load() && library_ && library_->jack_server_gone();
}

bool zvr_audiomanager::stream_not_serving() const {
  return stream_started_ && link_ && !link_->ended.load() && steady_ms() - last_block_ms_.load() > k_not_serving_ms;
}

void zvr_audiomanager::t_stream_link::leave() {
  left.store(true);
  // A callback runs one block, far within this bound; the wait is bounded
  // so that no callback can hold the main thread.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (busy.load() > 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

void zvr_audiomanager::leave_stream() {
  if (!link_) return;
  link_->leave();
  // Kept for the process's life: the stream may call back with it whenever
  // its device serves again.
  static std::mutex left_mutex;
  static std::vector<std::unique_ptr<t_stream_link>> left_links;
  {
    const std::lock_guard<std::mutex> hold(left_mutex);
    left_links.push_back(std::move(link_));
  }
  if (library_) library_->keep_for_left_stream();
}

void zvr_audiomanager::on_jack_server_gone(void* manager) {
  auto* self = static_cast<zvr_audiomanager*>(manager);
  const bool playing = self->stream_on_jack_.load();
  if (playing) self->clock_.follow_stopwatch();
  const wxString text = playing ? wxString("A005: The JACK server has gone away; the audio stream stopped and the "
                                           "clock runs on the stopwatch")
                                : wxString("A005: The JACK server has gone away");
  log_info_text(text);
  // The status line is the main thread's.
  if (wxTheApp) wxTheApp->CallAfter([text] { zvr_status_line_info(text); });
}

std::wstring zvr_audiomanager::host_api_name(const t_audiodevice& device) const {
  if (!library_ || !library_->initialised()) return std::wstring();
  const PaHostApiInfo* api = Pa_GetHostApiInfo(device.host_api);
  return api && api->name ? decode_device_name(api->name) : std::wstring();
}

bool zvr_audiomanager::can_open_streams() const { return library_ && library_->initialised(); }

std::vector<std::wstring> zvr_audiomanager::list_device_names(int direction) const {
  std::vector<std::wstring> names;
  // Listed with or without a stream: after a failed opening the operator
  // chooses again from them.
  if (!can_open_streams()) return names;
  for (const t_audiodevice& d : direction == 1 ? devices_.inputs() : devices_.outputs())
    names.push_back(decode_device_name(d.name) + L"    (" + host_api_name(d) + L")");
  return names;
}

std::vector<std::wstring> zvr_audiomanager::list_sample_rates(int direction, int position) const {
  const auto& list = direction == 1 ? devices_.inputs() : devices_.outputs();
  if (!can_open_streams() || static_cast<unsigned>(position) >= list.size()) return {};
  return audio_sample_rate_texts();
}

double zvr_audiomanager::get_time_ms() const {
  refresh_frame_period();
  return clock_.now_ms();
}

void zvr_audiomanager::refresh_frame_period() const {
  // Once a second of the stopwatch: the setting costs two locks.
  const int64_t now = steady_ms();
  int64_t due = period_read_due_ms_.load(std::memory_order_relaxed);
  if (now < due || !period_read_due_ms_.compare_exchange_strong(due, now + 1000)) return;
  const int rate = configured_framerate();
  if (rate > 0) clock_.set_frame_period_ms(1000.0 / rate);
}

float zvr_audiomanager::level(int channel) const {
  return channel >= 0 && channel < levels_count_.load() ? mixer_->level(channel) : 0.0f;
}

float zvr_audiomanager::gain(int channel) const {
  return channel >= 0 && channel < levels_count_.load() ? gains_[channel].load() : 1.0f;
}

void zvr_audiomanager::set_gain(int channel, float value) {
  if (channel >= 0 && channel < levels_count_.load()) gains_[channel].store(value);
}

void zvr_audiomanager::set_block_sink(zvr_audioblock_sink* sink) {
  // The callback counts itself in before it reads the sink, so once the count
  // is seen at zero after the store no block can still use the old sink.
  sink_.store(sink);
  while (sink_users_.load() != 0) std::this_thread::yield();
}

int zvr_audiomanager::stream_callback(const void* input, void* output, unsigned long frames,
                                      const PaStreamCallbackTimeInfo* /*time_info*/, unsigned long /*status_flags*/,
                                      void* link_ptr) {
  t_stream_link* const link = static_cast<t_stream_link*>(link_ptr);
  struct t_inside {
    std::atomic<int>& busy;
    ~t_inside() { busy.fetch_sub(1); }
  } const inside{link->busy};
  link->busy.fetch_add(1);
  if (link->left.load()) return paAbort;
  zvr_audiomanager* const manager = link->manager;
  if (zvr_shutting_down.load()) {
    link->ended.store(true);  // no block comes any more, and stopping it waits for none
    return paAbort;
  }
  manager->last_block_ms_.store(steady_ms(), std::memory_order_relaxed);
  const int out_channels = manager->channel_count_.load(std::memory_order_relaxed);
  int16_t* const* const out = static_cast<int16_t* const*>(output);
  if (out)
    for (int c = 0; c < out_channels; ++c) std::memset(out[c], 0, frames * sizeof(int16_t));

  manager->sink_users_.fetch_add(1);
  if (zvr_audioblock_sink* const sink = manager->sink_.load()) {
    const t_audioblock block{static_cast<const int16_t* const*>(input),
                             manager->input_channel_count_.load(std::memory_order_relaxed), out,
                             out ? out_channels : 0, frames};
    sink->process_block(block);
  }
  manager->sink_users_.fetch_sub(1);
  manager->blocks_run_.fetch_add(1, std::memory_order_relaxed);
  return paContinue;
}
