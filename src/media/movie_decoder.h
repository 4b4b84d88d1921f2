#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <wx/thread.h>

#include "media/audio_emitter.h"
#include "media/movie_picture_converter.h"
#include "media/movie_reader.h"

class zvr_ringstreamtexture;
class zvr_syncmaster;

// One decoded picture, a piece of decoded sound or a placeholder of a
// sound-only movie, as the unpacker queues it. Move-only: it owns its bytes
// and its picture.
struct t_unpacked_frame {
  t_unpacked_frame() = default;
  t_unpacked_frame(t_unpacked_frame&& other) noexcept;
  t_unpacked_frame& operator=(t_unpacked_frame&& other) noexcept;
  t_unpacked_frame(const t_unpacked_frame&) = delete;
  t_unpacked_frame& operator=(const t_unpacked_frame&) = delete;
  ~t_unpacked_frame() { release(); }

  // Allocates `size` bytes (malloc below 4096, the pooled allocator above).
  // False, with the debug line and the process-wide failure count, when the
  // memory is not there: such a record is not queued.
  bool init(int32_t new_size);
  void release();

  int32_t size = 0;
  t_ffmpeg_ptr<AVFrame> picture;
  double time = 0.0;  // seconds
  int32_t frame_index = 0;
  uint8_t* data = nullptr;
};

// Decodes ahead with the decoder's reader on a thread of its own: four
// pictures from the clip's frame on (more, up to twelve, while they do not
// yet reach the frame expected at the next drawn frame), and about half a
// second of sound, wait in its queues. A picture superseded by a later one
// that is still not past the clip's frame is dropped as soon as the later
// one is there, so a clip that moves many frames a drawn frame still gets a
// fresh one.
class t_unpacker {
 public:
  explicit t_unpacker(zvr_moviereader* movie_reader);
  // Asks the thread to end, waits for it and releases every queued record.
  ~t_unpacker();
  t_unpacker(const t_unpacker&) = delete;
  t_unpacker& operator=(const t_unpacker&) = delete;

  // Starts the thread; false when it could not be made.
  bool start();
  // Asks the thread to end and waits for it (the destructor does too).
  void stop();
  void Entry();

  // Positions of the reader, published after every decode and seek (the
  // reader's own fields change under work_mutex only): any thread.
  void publish_positions();
  int64_t video_position_ms() const { return video_ms_.load(); }
  int64_t first_video_frame_ms() const { return first_video_ms_.load(); }
  int64_t audio_position_ms() const { return audio_ms_.load(); }
  int64_t first_audio_frame_ms() const { return first_audio_ms_.load(); }

  zvr_moviereader* const reader;  // the decoder's, not owned
  // Guarded by audio_mutex / video_mutex; the decoder takes from the front.
  std::deque<t_unpacked_frame> audio_blocks;
  std::deque<t_unpacked_frame> video_frames;
  // video_mutex also guards the decoder's ring texture; work_mutex is held
  // by the unpacker for a pass and by a seek. The audio mutex comes before
  // the decoder's mutex.
  std::recursive_mutex video_mutex;
  std::recursive_mutex audio_mutex;
  std::recursive_mutex work_mutex;
  // Written by the unpacker (and a seek under work_mutex), read by the decoder.
  std::atomic<int32_t> last_status{0};
  int32_t placeholder_counter = 0;  // under work_mutex
  wxSemaphore wake{0, 1};      // a picture was taken or a seek happened
  wxSemaphore produced{0, 1};  // a picture attempt was made
  std::atomic<bool> flush_requested{false};  // set by a seek, cleared by the unpacker
  // Whether the unpacked sound is taken as the clip plays (not in slow
  // motion or a pause): only then does the reader keep the sound it passes
  // and let pictures wait for it. Written by the decoder, read by the unpacker.
  std::atomic<bool> sound_taken{true};
  // The clip's frame, and the one expected at its next drawn frame; -1
  // before the first and after a seek. Written by the decoder, read by the
  // unpacker.
  std::atomic<int32_t> wanted_frame{-1};
  std::atomic<int32_t> ahead_frame{-1};

 private:
  void pass();
  // Drops queued pictures superseded for wanted_frame; under video_mutex.
  void drop_superseded();
  // Whether enough pictures are queued (superseded ones dropped first).
  bool pictures_filled();
  bool ending() const { return end_requested_.load(); }
  // Waits on wake in slices of 100 ms until posted, a flush or the end.
  void wait_for_wake();

  std::atomic<bool> end_requested_{false};  // written by the destructor
  std::atomic<int64_t> video_ms_{0};
  std::atomic<int64_t> first_video_ms_{-1};
  std::atomic<int64_t> audio_ms_{0};
  std::atomic<int64_t> first_audio_ms_{-1};
  std::thread thread_;
};

// Plays one movie for one clip (or waits in a medium's pool for a clip):
// keeps picture and sound in step with the clip's clock, writes the queued
// picture nearest the clip's frame into the clip's ring texture once per
// drawn frame (seeking to the key frame before the clip's time when the
// reader is far behind it), and hands the sound to the audio manager. Its
// thread (owned by zvr_decoder_threads) deletes the decoder when it ends
// after the release.
class t_decoder : public zvr_audioemitter {
 public:
  // Builds and starts a decoder on `movie_reader`, which it takes over (also
  // when it fails: then null). Main thread: it sets up a GL texture.
  static t_decoder* create(std::unique_ptr<zvr_moviereader> movie_reader, bool yuv420_planes);

  // Main thread: stops the decoder; it frees itself later.
  void release();
  // Repositions the reader; main thread or the decoder's own thread.
  void seek(int32_t target_ms, double* out_position);
  // Main thread, under the decoder's mutex: the clip to follow.
  void set_sync_source(zvr_syncmaster* source);
  // The medium's frame: the decoder prepares the next picture.
  void post_render_request();

  // Decoders whose threads still run (their objects not yet freed): any thread.
  static int32_t running_count();
  // Waits until no decoder thread runs, at most `timeout_ms`; true when none does.
  static bool wait_until_all_ended(int timeout_ms);
  // Main thread, at the program's end: ends and joins every decoder thread,
  // without a time limit. Released decoders are freed; one still held stops
  // decoding and is freed by its release.
  static void join_all_threads();

  const std::unique_ptr<zvr_moviereader> reader;
  const std::unique_ptr<t_unpacker> unpacker;
  // The clip's speed, 0 .. 1: written by the main thread, read by the decoder.
  std::atomic<double> speed{1.0};
  const bool yuv420;
  // 16-bit samples (all channels) handed on since the last seek: written by
  // the decoder thread and by seek.
  std::atomic<int64_t> samples_sent{0};
  std::recursive_mutex mutex;  // guards sync_source
  int32_t channel = -33;       // decoder thread only; -33: none read yet
  std::atomic<bool> stop_requested{false};
  std::atomic<bool> idle{false};  // set while no render request waits to be answered
  wxSemaphore render_request{0, 1};
  // Main thread owns it; deleted under the unpacker's video_mutex, which the
  // decoder holds while it writes into it. Null after release.
  zvr_ringstreamtexture* ring_texture = nullptr;

 private:
  t_decoder(std::unique_ptr<zvr_moviereader> movie_reader, bool yuv420_planes);
  ~t_decoder() override;  // the thread's own end, after release
  // A decoder whose thread never started, on the main thread.
  static void destroy_unstarted(t_decoder* decoder);

  // The thread's body: Entry, then the wait for the release and the end.
  void run();
  void Entry();
  // One sound hand-off at normal speed: media time in seconds.
  void hand_on_sound(double media_s, double frame_period_s);
  // Writes one picture (or a placeholder) into the ring texture; under video_mutex.
  void upload(t_unpacked_frame& frame);
  void upload_picture(const AVFrame& picture);
  // Seeks to the clip's time when the reader is far behind it and the key
  // frame before that time lies ahead of the reader; decoder thread.
  void catch_up(int32_t target_frame, double media_ms);

  zvr_syncmaster* sync_source = nullptr;  // under mutex
  t_picture_converter converter_;         // the decoder thread's uploads only
  // Seeks made (any thread), so that a catch-up knows whether another seek
  // came between.
  std::atomic<uint32_t> seek_count_{0};
  // The decoder thread's own: the clip's last target frame and its step per
  // drawn frame, and the catch-up seek still being decoded up to (-1: none)
  // with the seek count it left.
  int32_t last_target_ = -1;
  int32_t target_step_ = 0;
  int32_t shown_frame_ = -1;  // the frame of the picture uploaded last
  int32_t catch_up_frame_ = -1;
  uint32_t catch_up_seeks_ = 0;
  // Held until release marks it released as its last step; the decoder
  // thread frees a released decoder. A thread that ends first (the program's
  // end) marks it abandoned, and the release frees it. Changed by
  // compare-exchange on both threads.
  static constexpr int k_held = 0;
  static constexpr int k_released = 1;
  static constexpr int k_abandoned = 2;
  std::atomic<int> state_{k_held};
};
