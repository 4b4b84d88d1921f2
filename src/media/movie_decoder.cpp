#include "media/movie_decoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "core/heapmanager.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "media/audio_manager.h"
#include "media/decoder_threads.h"
#include "media/media_debug_log.h"
#include "media/streaming_texture_ring.h"
#include "media/sync_master.h"

namespace {

constexpr int32_t k_malloc_below = 4096;
constexpr int32_t k_sound_piece = 1536;
constexpr std::size_t k_pictures_ahead = 4;
// Pictures queued at most while they reach the clip's next frame.
constexpr std::size_t k_most_pictures = 3 * k_pictures_ahead;
constexpr double k_epsilon = std::numeric_limits<double>::epsilon();

// Records whose memory was not there, counted over the process.
std::atomic<int32_t> g_init_failures{0};
// Decoder threads still running (their objects not yet freed).
std::atomic<int32_t> g_running_decoders{0};

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The audio manager while it exists; a decoder never creates it.
template <typename F>
void with_audio_manager(F&& f) {
  if (zvr_audiomanager* const manager = Singleton<zvr_audiomanager>::request_existing()) {
    f(*manager);
    Singleton<zvr_audiomanager>::release();
  }
}

// Frames behind the clip past which the reader seeks rather than decodes on:
// a second of the movie, and never within the pictures decoded ahead.
int32_t far_behind_frames(double rate) {
  const int32_t second = rate > 0.0 && rate < 1000.0 ? static_cast<int32_t>(std::ceil(rate)) : 30;
  return std::max(second, static_cast<int32_t>(2 * k_pictures_ahead));
}

bool has_video(const zvr_moviereader& reader) { return reader.video_stream >= 0 && reader.video_decoder; }
bool has_audio(const zvr_moviereader& reader) { return reader.audio_stream >= 0 && reader.audio_decoder; }

}  // namespace

// ---- t_unpacked_frame ----

t_unpacked_frame::t_unpacked_frame(t_unpacked_frame&& other) noexcept { *this = std::move(other); }

t_unpacked_frame& t_unpacked_frame::operator=(t_unpacked_frame&& other) noexcept {
  if (this != &other) {
    release();
    size = other.size;
    picture = std::move(other.picture);
    time = other.time;
    frame_index = other.frame_index;
    data = other.data;
    other.size = 0;
    other.data = nullptr;
  }
  return *this;
}

bool t_unpacked_frame::init(int32_t new_size) {
  release();
  size = std::max(0, new_size);
  if (size == 0) return true;
  if (size < k_malloc_below) {
    data = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
  } else {
    SingletonAccessor<zvr_heapmanager> heap;
    data = static_cast<uint8_t*>(heap->cachemalloc(static_cast<std::size_t>(size)));
  }
  if (data) return true;
  media_log_debug("t_unpacked_frame", wxString::Format("t_unpacked_frame::init fail %i", g_init_failures.fetch_add(1)));
  size = 0;
  return false;
}

void t_unpacked_frame::release() {
  if (data) {
    if (size < k_malloc_below) {
      std::free(data);
    } else {
      SingletonAccessor<zvr_heapmanager> heap;
      heap->release(data);
    }
  }
  data = nullptr;
  size = 0;
  picture.reset();
}

// ---- t_unpacker ----

t_unpacker::t_unpacker(zvr_moviereader* movie_reader) : reader(movie_reader) { publish_positions(); }

t_unpacker::~t_unpacker() { stop(); }

void t_unpacker::stop() {
  end_requested_.store(true);
  wake.Post();
  if (thread_.joinable()) thread_.join();
}

bool t_unpacker::start() {
  try {
    thread_ = std::thread([this] { Entry(); });
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void t_unpacker::publish_positions() {
  video_ms_.store(reader->video_position_ms);
  first_video_ms_.store(reader->first_video_frame_ms);
  audio_ms_.store(reader->audio_position_ms);
  first_audio_ms_.store(reader->first_audio_frame_ms);
}

void t_unpacker::wait_for_wake() {
  while (!ending() && !flush_requested.load())
    if (wake.WaitTimeout(100) == wxSEMA_NO_ERROR) return;
}

bool t_unpacker::pictures_filled() {
  std::lock_guard<std::recursive_mutex> lock(video_mutex);
  drop_superseded();
  const std::size_t n = video_frames.size();
  if (n >= k_most_pictures) return true;
  return n >= k_pictures_ahead && video_frames.back().frame_index >= ahead_frame.load();
}

void t_unpacker::Entry() {
  // The start signal, posted by the decoder's creation.
  while (!ending() && wake.WaitTimeout(100) != wxSEMA_NO_ERROR) {
  }
  last_status.store(0);
  while (!ending()) {
    try {
      pass();
    } catch (const std::exception& e) {
      // pass() holds work_mutex only through its own lock, released by now.
      log_info("t_unpacker: unpack ex (%s) ", e.what());
      while (!ending()) sleep_ms(10);
    }
  }
}

void t_unpacker::pass() {
  // After "queue empty" the pictures wait for sound to be taken first.
  const int32_t status = last_status.load();
  if (pictures_filled() || status == rs_end_of_input || status == rs_queue_empty) wait_for_wake();
  if (ending()) return;

  std::lock_guard<std::recursive_mutex> work(work_mutex);
  reader->keeps_sound = sound_taken.load();
  if (flush_requested.load()) {
    {
      std::lock_guard<std::recursive_mutex> lock(video_mutex);
      video_frames.clear();
    }
    {
      std::lock_guard<std::recursive_mutex> lock(audio_mutex);
      audio_blocks.clear();
    }
    flush_requested.store(false);
  }

  const bool sound = has_audio(*reader);
  const bool sound_only = !has_video(*reader);
  if (sound) {
    const int64_t rate = zvr_audiomanager::published_sample_rate_int();
    const int64_t target = (rate / 1000) * reader->audio_channels() * 1000;
    int64_t sum = 0;
    {
      std::lock_guard<std::recursive_mutex> lock(audio_mutex);
      for (const t_unpacked_frame& block : audio_blocks) sum += block.size;
    }
    last_status.store(0);
    while (sum < target && !ending()) {
      const t_readerstatus r = reader->next_audio_block();
      last_status.store(r);
      publish_positions();
      if (r == rs_ok) {
        const int32_t bytes = reader->audio_block_bytes;
        for (int32_t at = 0; at < bytes; at += k_sound_piece) {
          t_unpacked_frame piece;
          const int32_t n = std::min(k_sound_piece, bytes - at);
          if (!piece.init(n)) continue;
          std::memcpy(piece.data, reader->audio_buffer.data() + at, static_cast<std::size_t>(n));
          std::lock_guard<std::recursive_mutex> lock(audio_mutex);
          audio_blocks.push_back(std::move(piece));
        }
        sum += std::max(bytes, 1);  // an empty block still ends the loop some day
      } else {
        // End of input or an error: silence fills the half second.
        t_unpacked_frame silence;
        const int64_t n = target - sum;
        if (silence.init(static_cast<int32_t>(n))) {
          std::memset(silence.data, 0, static_cast<std::size_t>(n));
          std::lock_guard<std::recursive_mutex> lock(audio_mutex);
          audio_blocks.push_back(std::move(silence));
        }
        sum += n;
        if (sound_only && r == rs_end_of_input) return;
      }
    }
  }

  // A batch of pictures a pass: one catching up with the clip gives the
  // work lock up between batches, so a seek is never kept waiting long.
  for (std::size_t attempts = 0; !ending() && attempts < k_pictures_ahead; ++attempts) {
    if (pictures_filled()) break;
    if (sound_only) {
      last_status.store(0);
      t_unpacked_frame placeholder;
      placeholder.frame_index = placeholder_counter++;
      placeholder.time = sound ? static_cast<double>(reader->audio_position_ms) * 0.001 : 0.0;
      if (placeholder.init(4)) {
        std::memset(placeholder.data, 0, 4);
        std::lock_guard<std::recursive_mutex> lock(video_mutex);
        video_frames.push_back(std::move(placeholder));
      }
      produced.Post();
      continue;
    }
    const t_readerstatus r = reader->next_video_frame();
    last_status.store(r);
    publish_positions();
    if (r == rs_ok) {
      t_unpacked_frame picture;
      picture.picture = std::move(reader->work_picture);
      reader->current_picture = nullptr;
      picture.time = static_cast<double>(reader->video_position_ms) * 0.001;
      picture.frame_index = static_cast<int32_t>(std::floor(reader->frame_rate() * picture.time + 0.5));
      std::lock_guard<std::recursive_mutex> lock(video_mutex);
      video_frames.push_back(std::move(picture));
      drop_superseded();
    }
    produced.Post();
    // Any other answer ends the filling; the next pass tries again with the
    // work lock given up in between, so a seek is never kept waiting.
    if (r != rs_ok) break;
  }
}

void t_unpacker::drop_superseded() {
  const int32_t wanted = wanted_frame.load();
  while (video_frames.size() > 1 && video_frames[1].frame_index <= wanted) video_frames.pop_front();
}

// ---- t_decoder ----

t_decoder::t_decoder(std::unique_ptr<zvr_moviereader> movie_reader, bool yuv420_planes)
    : reader(std::move(movie_reader)), unpacker(std::make_unique<t_unpacker>(reader.get())), yuv420(yuv420_planes) {}

// The unpacker goes first: it decodes with the reader, which goes last. The
// ring texture is gone by now (release, on the main thread, deletes it).
t_decoder::~t_decoder() = default;

void t_decoder::destroy_unstarted(t_decoder* decoder) {
  if (!decoder) return;
  delete decoder->ring_texture;  // main thread: GL
  decoder->ring_texture = nullptr;
  delete decoder;
}

t_decoder* t_decoder::create(std::unique_ptr<zvr_moviereader> movie_reader, bool yuv420_planes) {
  if (!movie_reader) return nullptr;
  t_decoder* decoder = nullptr;
  try {
    decoder = new t_decoder(std::move(movie_reader), yuv420_planes);
    zvr_moviereader& r = *decoder->reader;
    r.open();  // an open reader answers "already open" and stays as it is
    decoder->ring_texture = new zvr_ringstreamtexture();
    if (!has_video(r) && has_audio(r))
      decoder->ring_texture->setup(1, 1, zvr_streamtexture::flag_bgra);
    else
      decoder->ring_texture->setup(r.is_open ? r.video_width() : 0, r.is_open ? r.video_height() : 0,
                                   yuv420_planes ? zvr_streamtexture::flag_bgra | zvr_streamtexture::flag_yuv
                                                 : zvr_streamtexture::flag_bgra);
    decoder->unpacker->wake.Post();  // the unpacker's start signal
  } catch (const std::exception&) {
    destroy_unstarted(decoder);
    return nullptr;
  }
  g_running_decoders.fetch_add(1);
  if (!zvr_decoder_threads::instance().start([decoder] { decoder->run(); })) {
    g_running_decoders.fetch_sub(1);
    destroy_unstarted(decoder);
    return nullptr;
  }
  return decoder;
}

void t_decoder::run() {
  Entry();
  // The medium holds the decoder until it releases it: only then may it go.
  // At the program's end one still held stops its unpacker and stays for its
  // medium's release to free.
  zvr_decoder_threads& threads = zvr_decoder_threads::instance();
  while (state_.load() == k_held && !threads.ending()) sleep_ms(2);
  if (state_.load() == k_held) unpacker->stop();
  int held = k_held;
  // Released meanwhile or before: this thread frees it.
  if (!state_.compare_exchange_strong(held, k_abandoned)) delete this;
  g_running_decoders.fetch_sub(1);
}

int32_t t_decoder::running_count() { return g_running_decoders.load(); }

void t_decoder::join_all_threads() { zvr_decoder_threads::instance().join_all(); }

bool t_decoder::wait_until_all_ended(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (g_running_decoders.load() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    sleep_ms(2);
  }
  return true;
}

void t_decoder::set_sync_source(zvr_syncmaster* source) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  sync_source = source;
}

void t_decoder::post_render_request() {
  // Posted also while the decoder is busy: it takes the request when it
  // next waits, so no drawn frame goes without its picture. The semaphore
  // holds at most one.
  idle.store(false);
  render_request.Post();
}

void t_decoder::release() {
  stop_requested.store(true);
  set_sync_source(nullptr);
  render_request.Post();
  {
    std::lock_guard<std::recursive_mutex> lock(unpacker->video_mutex);
    delete ring_texture;
    ring_texture = nullptr;
  }
  with_audio_manager([this](zvr_audiomanager& audio) { audio.remove_emitter(this); });
  // Last: the decoder thread may free this at once. When it has ended
  // without it (the program's end), the decoder is freed here.
  int held = k_held;
  if (!state_.compare_exchange_strong(held, k_released)) delete this;
}

void t_decoder::seek(int32_t target_ms, double* out_position) {
  if (target_ms < 0) return;
  const zvr_moviereader& r = *reader;
  const bool video = has_video(r);
  const double rate = r.frame_rate();
  const auto span_ms = [&] {
    return video ? unpacker->video_position_ms() - unpacker->first_video_frame_ms()
                 : unpacker->audio_position_ms() - unpacker->first_audio_frame_ms();
  };
  if ((video || has_audio(r)) && unpacker->last_status.load() != rs_end_of_input) {
    const double span = static_cast<double>(span_ms());
    const double tolerance_s = video && rate > 0.0 ? 5.0 / rate : 0.5;
    if (target_ms == 0 && span * 0.001 <= tolerance_s) {
      samples_sent.store(0);
      return;
    }
    if (target_ms > 0 && std::fabs(span - target_ms) < tolerance_s * 1000.0) return;
  }

  std::lock_guard<std::recursive_mutex> work(unpacker->work_mutex);
  seek_count_.fetch_add(1);
  // Nothing is superseded until the decoder names the clip's frame again.
  unpacker->wanted_frame.store(-1);
  unpacker->ahead_frame.store(-1);
  unpacker->flush_requested.store(true);
  unpacker->wake.Post();
  idle.store(false);
  reader->seek(target_ms);
  unpacker->publish_positions();
  if (out_position && r.duration_ms > 0)
    *out_position = static_cast<double>(static_cast<float>(static_cast<double>(span_ms()) * 0.001) * 1000.0f /
                                        static_cast<float>(r.duration_ms));
  unpacker->last_status.store(0);
  if (video)
    unpacker->placeholder_counter =
        static_cast<int32_t>(std::floor(static_cast<double>(r.video_position_ms) * 0.001 * rate + 0.5));
  else
    unpacker->placeholder_counter = has_audio(r) ? static_cast<int32_t>(r.audio_position_ms * 20 / 1000) : 0;
  const int64_t sound_ms =
      has_audio(r) ? (video ? r.audio_position_ms - r.first_audio_frame_ms : r.audio_position_ms) : 0;
  samples_sent.store(static_cast<int64_t>(static_cast<double>(zvr_audiomanager::published_sample_rate_int()) *
                                          static_cast<double>(sound_ms) * 0.001 * r.audio_channels()));
  with_audio_manager([this](zvr_audiomanager& audio) { audio.flush_emitter(this); });
}

void t_decoder::catch_up(int32_t target_frame, double media_ms) {
  const double rate = reader->frame_rate();
  if (rate <= 0.0 || unpacker->last_status.load() == rs_end_of_input) return;
  // After a catch-up the reader decodes up to its frame before it may seek
  // again, unless another seek came between.
  const int32_t read_frame =
      static_cast<int32_t>(std::floor(static_cast<double>(unpacker->video_position_ms()) * 0.001 * rate + 0.5));
  if (catch_up_frame_ >= 0 && read_frame < catch_up_frame_ && seek_count_.load() == catch_up_seeks_) return;
  catch_up_frame_ = -1;
  if (target_frame - read_frame <= far_behind_frames(rate)) return;
  {
    std::lock_guard<std::recursive_mutex> work(unpacker->work_mutex);
    // To the key frame before the clip's time, when it lies ahead.
    const int64_t key_ms = reader->key_frame_seek_ms(static_cast<int64_t>(media_ms));
    if (key_ms < 0 || key_ms > std::numeric_limits<int32_t>::max()) return;
    media_log_debug("t_decoder", wxString::Format("catch up from frame %i to %i", read_frame, target_frame));
    seek(static_cast<int32_t>(key_ms), nullptr);
    // The pictures from the key frame up to the clip's are passed over.
    unpacker->wanted_frame.store(target_frame);
  }
  catch_up_frame_ = target_frame;
  catch_up_seeks_ = seek_count_.load();
  unpacker->produced.WaitTimeout(5000);
}

void t_decoder::hand_on_sound(double media_s, double frame_period_s) {
  std::lock_guard<std::recursive_mutex> sound(unpacker->audio_mutex);
  std::lock_guard<std::recursive_mutex> lock(mutex);
  if (!sync_source) return;
  double latency = 0.0;
  with_audio_manager([&latency](zvr_audiomanager& audio) {
    if (audio.is_stream_open()) latency = audio.stream_output_latency();
  });
  const double ahead = latency + 3.0 * frame_period_s;
  const int32_t channels = has_audio(*reader) ? reader->audio_channels() : 0;
  const double rate = zvr_audiomanager::published_sample_rate_int();
  const int64_t target = static_cast<int64_t>((media_s + ahead) * channels * rate);
  std::deque<t_unpacked_frame>& blocks = unpacker->audio_blocks;
  if (static_cast<double>(target - samples_sent.load()) > rate * ahead * 10.0) {
    // The clip jumped far ahead: what is queued is dropped, not played.
    while (!blocks.empty() && samples_sent.load() < target) {
      samples_sent.fetch_add(blocks.front().size / 2);
      blocks.pop_front();
    }
    return;
  }
  const float gain = static_cast<float>(sync_source->get_gain());
  while (!blocks.empty() && samples_sent.load() < target) {
    const t_unpacked_frame& block = blocks.front();
    play_samples(channels, gain, channel, static_cast<std::size_t>(block.size),
                 reinterpret_cast<const int16_t*>(block.data));
    samples_sent.fetch_add(block.size / 2);
    blocks.pop_front();
  }
}

void t_decoder::Entry() {
  if (!unpacker->start()) return;
  const zvr_moviereader& r = *reader;
  const bool video = has_video(r);
  const double rate = r.frame_rate();
  const double period = video && rate > 0.0 ? 1.0 / rate : 1.0 / 30.0;
  const int wait_ms = std::max(1, static_cast<int>(1500.0 * period));
  const int32_t far_frames = far_behind_frames(rate);
  const zvr_decoder_threads& threads = zvr_decoder_threads::instance();
  const auto stopping = [&] { return stop_requested.load() || threads.ending(); };
  if (stopping()) return;

  while (true) {
    // A pooled decoder waits for a clip.
    bool has_source = false;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex);
      has_source = sync_source != nullptr;
    }
    if (!has_source) {
      if (stopping()) break;
      sleep_ms(10);
      continue;
    }

    double media_ms = 0.0;
    double seek_ms = -1.0;
    double frame_position = 0.0;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex);
      if (!sync_source) continue;
      sync_source->get_time(media_ms, seek_ms, frame_position);
      const int ch = sync_source->get_channel();
      // The sound moves to the new channel with a fresh queue.
      if (ch != channel && channel != -33)
        with_audio_manager([this](zvr_audiomanager& audio) { audio.remove_emitter(this); });
      channel = ch;
    }
    const double media_s = media_ms * 0.001;
    const double current_speed = speed.load();
    unpacker->sound_taken.store(std::fabs(current_speed - 1.0) < k_epsilon);

    // A paused clip ignores seek requests.
    if (seek_ms >= 0.0 && std::fabs(current_speed) >= k_epsilon) {
      seek(static_cast<int32_t>(seek_ms), nullptr);
      unpacker->produced.WaitTimeout(5000);
    }

    // Where the clip is and, from its last step, where its next drawn frame
    // will be: the unpacker keeps pictures from the one and decodes up to
    // the other.
    const int32_t target = static_cast<int32_t>(std::floor(frame_position + 0.5));
    if (target != last_target_) {
      // A jump (a seek, a wrap, a pause) is no step.
      const int32_t step = last_target_ >= 0 ? target - last_target_ : 0;
      target_step_ = step > 0 && step <= far_frames ? step : 0;
      last_target_ = target;
    }
    if (unpacker->wanted_frame.exchange(target) != target) unpacker->wake.Post();
    if (video && current_speed >= k_epsilon) catch_up(target, media_ms);

    bool want_picture = true;
    if (std::fabs(current_speed - 1.0) >= k_epsilon) {
      std::lock_guard<std::recursive_mutex> lock(unpacker->video_mutex);
      want_picture = !unpacker->video_frames.empty();
    } else {
      hand_on_sound(media_s, period);
    }

    if (!idle.load()) {
      if (!want_picture) {
        // Slow motion or a pause with nothing queued.
        unpacker->wake.Post();
        sleep_ms(5);
        continue;
      }
      bool empty = false;
      {
        std::lock_guard<std::recursive_mutex> lock(unpacker->video_mutex);
        if (unpacker->last_status.load() != rs_end_of_input && video) empty = unpacker->video_frames.empty();
      }
      if (empty) {
        unpacker->wake.Post();
        unpacker->produced.WaitTimeout(5000);
      }
      std::lock_guard<std::recursive_mutex> lock(unpacker->video_mutex);
      if (!ring_texture) break;
      const int32_t uploaded = ring_texture->get_uploaded_count();
      std::deque<t_unpacked_frame>& queue = unpacker->video_frames;
      // The queued picture nearest the clip's frame (of two as near, the
      // earlier). A later one than the frame goes up only when it is nearer
      // than the one shown; the very first is shown whatever its frame.
      std::size_t best = 0;
      for (std::size_t i = 1; i < queue.size(); ++i)
        if (std::abs(queue[i].frame_index - target) < std::abs(queue[best].frame_index - target)) best = i;
      if (!queue.empty()) {
        const int32_t found = queue[best].frame_index;
        if (uploaded == 0 || found <= target || std::abs(found - target) < std::abs(shown_frame_ - target)) {
          queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(best));
          t_unpacked_frame f = std::move(queue.front());
          queue.pop_front();
          unpacker->wake.Post();
          if (std::abs(target - found) >= 2)
            media_log_debug("t_decoder", wxString::Format("frame %i shown for %f ( queue size %i )", found,
                                                          frame_position, static_cast<int>(queue.size())));
          upload(f);
          shown_frame_ = found;
        }
      }
    }

    if (unpacker->ahead_frame.exchange(target + target_step_) != target + target_step_) unpacker->wake.Post();

    if (stopping()) {
      sleep_ms(1);
      break;
    }
    idle.store(true);
    if (render_request.WaitTimeout(static_cast<unsigned long>(wait_ms)) == wxSEMA_NO_ERROR) idle.store(false);
  }
  // Whatever this thread pushed last goes before the decoder does, so the
  // mixer never reads the gain of a freed source.
  with_audio_manager([this](zvr_audiomanager& audio) { audio.remove_emitter(this); });
}

void t_decoder::upload(t_unpacked_frame& frame) {
  if (frame.picture) {
    upload_picture(*frame.picture);
  } else if (frame.data) {
    ring_texture->upload_data(frame.data, frame.size);
  }
}

void t_decoder::upload_picture(const AVFrame& picture) {
  const int32_t w = reader->video_width();
  const int32_t h = reader->video_height();
  if (w <= 0 || h <= 0 || picture.width != w || picture.height != h) return;
  uint8_t* const memory = ring_texture->get_upload_memory();
  // A null answer is committed too: the ring counts it as discarded, never
  // as a new frame.
  if (!memory) {
    ring_texture->commit_upload();
    return;
  }
  const int64_t capacity = ring_texture->get_buffer_size();
  const std::size_t uw = static_cast<std::size_t>(w);
  if (yuv420) {
    // A picture of another format comes as 4:2:0 planes too.
    const AVFrame* const planes = converter_.as_yuv420(picture);
    if (!planes) return;
    const AVFrame& yuv = *planes;
    const int64_t padded_h = h - (h % 16) + 16;
    const int64_t luma = static_cast<int64_t>(w) * padded_h;
    const int32_t cw = w / 2;
    const int32_t ch = h / 2;
    if (luma + luma / 4 + static_cast<int64_t>(cw) * ch > capacity) return;
    uint8_t* const y_plane = memory;
    uint8_t* const v_plane = memory + luma;
    uint8_t* const u_plane = memory + luma + luma / 4;
    if (yuv.linesize[0] == w && yuv.linesize[1] == cw && yuv.linesize[2] == cw) {
      std::memcpy(y_plane, yuv.data[0], uw * static_cast<std::size_t>(h));
      std::memcpy(v_plane, yuv.data[2], static_cast<std::size_t>(cw) * ch);
      std::memcpy(u_plane, yuv.data[1], static_cast<std::size_t>(cw) * ch);
    } else {
      for (int32_t y = 0; y < h; ++y)
        std::memcpy(y_plane + static_cast<std::size_t>(y) * uw, yuv.data[0] + y * yuv.linesize[0], uw);
      for (int32_t y = 0; y < ch; ++y) {
        std::memcpy(u_plane + static_cast<std::size_t>(y) * cw, yuv.data[1] + y * yuv.linesize[1],
                    static_cast<std::size_t>(cw));
        std::memcpy(v_plane + static_cast<std::size_t>(y) * cw, yuv.data[2] + y * yuv.linesize[2],
                    static_cast<std::size_t>(cw));
      }
    }
  } else {
    const std::size_t row = uw * 4;
    if (static_cast<int64_t>(row) * h > capacity) return;
    // Bottom row first, as every other texture of the program: a clip may
    // then show the frame as it is, without a pass that turns it upright.
    uint8_t* const last_row = memory + static_cast<std::size_t>(h - 1) * row;
    if (picture.format == AV_PIX_FMT_BGRA) {
      for (int32_t y = 0; y < h; ++y)
        std::memcpy(last_row - static_cast<std::size_t>(y) * row, picture.data[0] + y * picture.linesize[0], row);
    } else if (!converter_.to_bgra(picture, last_row, -static_cast<int32_t>(row))) {
      return;  // unconverted bytes are no picture
    }
  }
  ring_texture->commit_upload();
}
