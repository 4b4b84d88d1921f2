// The movie reader on FFmpeg's send/receive decoding.
#include "media/movie_reader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "media/audio_manager.h"
#include "platform/lazy_library.h"

void t_ffmpeg_deleter::operator()(AVFormatContext* p) const { avformat_close_input(&p); }
void t_ffmpeg_deleter::operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
void t_ffmpeg_deleter::operator()(AVFrame* p) const { av_frame_free(&p); }
void t_ffmpeg_deleter::operator()(AVPacket* p) const { av_packet_free(&p); }
void t_ffmpeg_deleter::operator()(SwrContext* p) const { swr_free(&p); }
void t_ffmpeg_deleter::operator()(SwsContext* p) const { sws_freeContext(p); }
void t_ffmpeg_deleter::operator()(uint8_t* p) const { av_free(p); }

// ---- PacketBuffer ----

void PacketBuffer::push(t_ffmpeg_ptr<AVPacket> packet) {
  if (count_ == k_slots) {
    slots_[read_index_].reset();
    read_index_ = (read_index_ + 1) % k_slots;
    --count_;
  }
  slots_[write_index_] = std::move(packet);
  write_index_ = (write_index_ + 1) % k_slots;
  ++count_;
}

bool PacketBuffer::push_front(t_ffmpeg_ptr<AVPacket> packet) {
  if (count_ == k_slots) return false;
  read_index_ = (read_index_ + k_slots - 1) % k_slots;
  slots_[read_index_] = std::move(packet);
  ++count_;
  return true;
}

t_ffmpeg_ptr<AVPacket> PacketBuffer::pop() {
  if (count_ == 0) return nullptr;
  t_ffmpeg_ptr<AVPacket> packet = std::move(slots_[read_index_]);
  read_index_ = (read_index_ + 1) % k_slots;
  --count_;
  return packet;
}

void PacketBuffer::clear() {
  for (auto& slot : slots_) slot.reset();
  read_index_ = write_index_ = count_ = 0;
}

// ---- PacketOverflow ----

void PacketOverflow::add(PacketBuffer& queue, t_ffmpeg_ptr<AVPacket> packet, bool keep) {
  if (queue.full() && (!keep || full())) {
    queue.pop();
    refill(queue);
  }
  if (queue.full() || !packets_.empty()) {
    bytes_ += packet->size;
    packets_.push_back(std::move(packet));
  } else {
    queue.push(std::move(packet));
  }
}

void PacketOverflow::refill(PacketBuffer& queue) {
  while (!packets_.empty() && !queue.full()) {
    bytes_ -= packets_.front()->size;
    queue.push(std::move(packets_.front()));
    packets_.pop_front();
  }
}

void PacketOverflow::clear() {
  packets_.clear();
  bytes_ = 0;
}

// ---- zvr_moviereader ----

namespace {

constexpr std::size_t k_short_name_bytes = 12;

t_ffmpeg_ptr<AVFrame> new_frame() { return t_ffmpeg_ptr<AVFrame>(av_frame_alloc()); }

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Symbolic links followed; anything else (FIFO, device, folder, socket) would
// block the open or never end.
bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

// Whole milliseconds of one frame; 0 for a stream without a usable rate.
int64_t frame_ms(double rate) { return rate > 0.0 ? static_cast<int64_t>(1000.0 / rate) : 0; }

// Truncated to 64 bits; a file's timestamps may lie beyond them (or its
// time base be 0), so the clocks stop at the ends instead.
int64_t saturated(double v) {
  constexpr double k_limit = 9223372036854775808.0;  // 2^63
  if (std::isnan(v)) return 0;
  if (v >= k_limit) return std::numeric_limits<int64_t>::max();
  if (v <= -k_limit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

int64_t saturated_add(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// Timestamp ts of a stream in milliseconds, as the clocks count.
int64_t ts_to_ms(int64_t ts, AVRational base) {
  // Scaled before the division: 206336 / 12800 s is 16120 ms, not 16119.
  return saturated(static_cast<double>(ts) * base.num * 1000.0 / base.den);
}

// A time in milliseconds in the stream's timestamp units, truncated.
int64_t ms_to_ts(int64_t ms, AVRational base) {
  return saturated(static_cast<double>(ms) * base.den / base.num * 0.001);
}

// Timestamp ts in milliseconds relative to the first packet's time.
int64_t relative_ms(int64_t ts, int64_t first_ms, AVRational base) {
  const double units = static_cast<double>(ts) - static_cast<double>(ms_to_ts(first_ms, base));
  return saturated(units * base.num * 1000.0 / base.den);
}

t_ffmpeg_ptr<AVCodecContext> open_decoder(const AVStream& stream, const AVCodec& codec, int32_t threads) {
  t_ffmpeg_ptr<AVCodecContext> ctx(avcodec_alloc_context3(&codec));
  if (!ctx || avcodec_parameters_to_context(ctx.get(), stream.codecpar) < 0) return nullptr;
  ctx->pkt_timebase = stream.time_base;
  if (threads > 0) {
    ctx->thread_count = threads;
    if ((ctx->thread_type & FF_THREAD_FRAME) && (codec.capabilities & AV_CODEC_CAP_FRAME_THREADS))
      ctx->thread_type = FF_THREAD_FRAME;
    else if ((ctx->thread_type & FF_THREAD_SLICE) && (codec.capabilities & AV_CODEC_CAP_SLICE_THREADS))
      ctx->thread_type = FF_THREAD_SLICE;
  }
  if (avcodec_open2(ctx.get(), &codec, nullptr) < 0) return nullptr;
  return ctx;
}

}  // namespace

zvr_moviereader::zvr_moviereader(const std::string& file_name) : name(file_name) {
  // Names beyond 12 bytes once overran a fixed name field; the note stays
  // on standard output for those who watch for it. The name is kept whole.
  if (file_name.size() > k_short_name_bytes) {
    std::fputs("STACK SMASH\n", stdout);
    std::fflush(stdout);
  }
  reset();
}

zvr_moviereader::~zvr_moviereader() { close(); }

void zvr_moviereader::reset() {
  converted_buffer.reset();
  converted_data = {};
  converted_linesize = {};
  converted_time = 0;
  converted_valid = false;
  is_open = false;
  video_rate_ = -1.0;
  video_untimed_ = false;
  untimed_pictures_ = 0;
  video_packets_read_ = 0;
  duration_ms = 0;
  video_position_ms = 0;
  audio_position_ms = 0;
  video_stream = -1;
  audio_stream = -1;
  clear_packets();
  converter.reset();
  resampler.reset();
  work_picture.reset();
  current_picture = nullptr;
  video_decoder.reset();
  audio_decoder.reset();
  format.reset();
  probe_pending = true;
  probe_picture_held = false;
  draining = false;
  flush_sent = false;
  audio_untimed = false;
  audio_buffer.clear();
  audio_buffer.shrink_to_fit();
  audio_block_bytes = 0;
}

void zvr_moviereader::close() { reset(); }

int32_t zvr_moviereader::decoding_threads_for(int64_t width, int64_t height, int64_t bit_rate) {
  constexpr int64_t k_full_hd = 1920 * 1080;
  const int64_t pixels = width * height;
  if (pixels > k_full_hd) {
    static const int32_t processors = av_cpu_count();
    return processors;
  }
  if (pixels == k_full_hd) {
    if (bit_rate > 20000000) return 4;
    if (bit_rate > 10000000) return 2;
  }
  return 1;
}

t_readerstatus zvr_moviereader::open_input() {
  if (!is_regular_file(name)) return rs_file_open_error;
  AVFormatContext* opened = avformat_alloc_context();
  if (!opened) return rs_file_open_error;
  opened->interrupt_callback.callback = &zvr_moviereader::interrupted;
  opened->interrupt_callback.opaque = this;
  open_deadline_ns_ = steady_ns() + static_cast<int64_t>(std::max(open_deadline_ms, 1)) * 1000000;
  // The "file:" prefix keeps a name such as "concat:..." or "http://..." a
  // file name, and the white list keeps formats from opening other protocols.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const std::string url = "file:" + name;
  const int opened_status = avformat_open_input(&opened, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened_status < 0) {  // FFmpeg freed the context
    open_deadline_ns_ = 0;
    return rs_file_open_error;
  }
  t_ffmpeg_ptr<AVFormatContext> input(opened);
  const int found = avformat_find_stream_info(input.get(), nullptr);
  open_deadline_ns_ = 0;
  if (found < 0) return rs_format_unsupported;
  if (format) {
    // Opened again: the streams must be the ones the decoders were made for.
    if (input->nb_streams != format->nb_streams) return rs_format_unsupported;
    for (unsigned i = 0; i < input->nb_streams; ++i)
      if (input->streams[i]->codecpar->codec_id != format->streams[i]->codecpar->codec_id)
        return rs_format_unsupported;
  }
  format = std::move(input);
  return rs_ok;
}

bool zvr_moviereader::rewind() {
  clear_packets();
  work_picture.reset();
  current_picture = nullptr;
  probe_picture_held = false;
  draining = false;
  flush_sent = false;
  // A stream without timestamps cannot seek by time: it is opened again.
  bool back = false;
  if (!video_untimed_) {
    const int64_t start = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
    back = av_seek_frame(format.get(), -1, start, AVSEEK_FLAG_BACKWARD) >= 0;
  }
  if (!back) back = open_input() == rs_ok;
  if (video_decoder) avcodec_flush_buffers(video_decoder.get());
  if (audio_decoder) avcodec_flush_buffers(audio_decoder.get());
  // The clocks count again as after the open.
  untimed_pictures_ = 0;
  video_packets_read_ = 0;
  video_position_ms = 0;
  audio_position_ms = 0;
  first_video_packet_ms = 0;
  first_video_packet_known = false;
  first_audio_packet_ms = 0;
  first_audio_packet_known = false;
  audio_block_bytes = 0;
  return back;
}

int64_t zvr_moviereader::key_frame_seek_ms(int64_t target_ms) const {
  if (!is_open || video_stream < 0 || video_untimed_) return -1;
  AVStream* const stream = format->streams[video_stream];
  const AVRational base = stream->time_base;
  if (base.num <= 0 || base.den <= 0) return target_ms;
  // The seek takes its target as a time of the whole file, so does this.
  const AVIndexEntry* const entry =
      avformat_index_get_entry_from_timestamp(stream, ms_to_ts(target_ms, base), AVSEEK_FLAG_BACKWARD);
  if (!entry || entry->timestamp == AV_NOPTS_VALUE) return target_ms;
  if (relative_ms(entry->timestamp, first_video_packet_ms, base) <= video_position_ms) return -1;
  // Truncated, the time is not past the key frame: a forward seek lands on it.
  return ts_to_ms(entry->timestamp, base);
}

t_readerstatus zvr_moviereader::open() {
  if (is_open) return rs_already_open;
  reset();
  first_video_packet_known = false;
  first_audio_packet_known = false;
  decoder_delays = false;

  if (!lazy_group_usable(t_lazy_group::movies, &missing_library)) return rs_library_missing;
  const t_readerstatus input = open_input();
  if (input != rs_ok) return input;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* stream = format->streams[i];
    const AVMediaType type = stream->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_AUDIO && audio_stream < 0) audio_stream = static_cast<int32_t>(i);
    if (type == AVMEDIA_TYPE_VIDEO && video_stream < 0 && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
      video_stream = static_cast<int32_t>(i);
  }
  if (video_stream < 0 && audio_stream < 0) {
    reset();
    return rs_no_stream;
  }

  t_readerstatus result = rs_ok;
  if (video_stream >= 0) {
    const AVStream& stream = *format->streams[video_stream];
    const AVCodecParameters& par = *stream.codecpar;
    if (par.width == 0 || par.height == 0) {
      reset();
      return rs_format_unsupported;
    }
    const AVCodec* codec = avcodec_find_decoder(par.codec_id);
    if (!codec) {
      result = rs_codec_unsupported;
    } else {
      decoder_delays = (codec->capabilities & AV_CODEC_CAP_DELAY) != 0;
      const int32_t threads = video_decoding_threads > 0
                                  ? video_decoding_threads
                                  : decoding_threads_for(par.width, par.height, par.bit_rate);
      video_decoder = open_decoder(stream, *codec, threads);
      if (!video_decoder) result = rs_codec_unsupported;
    }
  }
  if (audio_stream >= 0) {
    const AVStream& stream = *format->streams[audio_stream];
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (codec) audio_decoder = open_decoder(stream, *codec, 0);
    if (!audio_decoder) audio_stream = -1;  // plays without sound
  }
  if (result != rs_ok) {
    reset();
    return result;
  }

  // Rates beyond any sound card's make the resampler's tables huge: such a
  // sound is left out like one that cannot be resampled.
  constexpr int k_max_source_rate = 768000;
  if (audio_stream >= 0 && (audio_decoder->sample_rate <= 0 || audio_decoder->sample_rate > k_max_source_rate)) {
    audio_decoder.reset();
    audio_stream = -1;
  }
  if (audio_stream >= 0) {
    output_rate = zvr_audiomanager::published_sample_rate_int();
    const int channels = audio_decoder->ch_layout.nb_channels;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, output_rate, &layout, audio_decoder->sample_fmt,
                            audio_decoder->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
      swr_free(&swr);
      audio_decoder.reset();
      audio_stream = -1;  // a sound that cannot be resampled is left out like an undecodable one
    } else {
      resampler.reset(swr);
    }
    av_channel_layout_uninit(&layout);
  }

  if (video_stream >= 0) {
    const AVRational rate = format->streams[video_stream]->r_frame_rate;
    video_rate_ = rate.den != 0 ? static_cast<double>(rate.num) / rate.den : -1.0;
  }
  first_video_packet_ms = 0;
  first_video_frame_ms = -1;
  first_audio_packet_ms = 0;
  first_audio_frame_ms = -1;
  is_open = true;
  return rs_ok;
}

int zvr_moviereader::interrupted(void* self) {
  const int64_t deadline = static_cast<const zvr_moviereader*>(self)->open_deadline_ns_;
  return deadline != 0 && steady_ns() > deadline ? 1 : 0;
}

double zvr_moviereader::frame_rate() const { return is_open && video_stream >= 0 ? video_rate_ : -1.0; }

int32_t zvr_moviereader::video_width() const { return video_decoder ? video_decoder->width : 0; }
int32_t zvr_moviereader::video_height() const { return video_decoder ? video_decoder->height : 0; }
int32_t zvr_moviereader::audio_sample_rate() const { return audio_decoder ? audio_decoder->sample_rate : 0; }
int32_t zvr_moviereader::audio_channels() const { return audio_decoder ? audio_decoder->ch_layout.nb_channels : 0; }
int32_t zvr_moviereader::video_pixel_format() const { return video_decoder ? video_decoder->pix_fmt : -1; }
std::string zvr_moviereader::video_codec_name() const {
  return video_decoder && video_decoder->codec ? video_decoder->codec->name : "";
}
int32_t zvr_moviereader::decoding_threads() const { return video_decoder ? video_decoder->thread_count : 0; }

int64_t zvr_moviereader::packet_ms(const AVPacket& packet, int32_t stream) const {
  return ts_to_ms(packet.pts, format->streams[stream]->time_base);
}

t_readerstatus zvr_moviereader::probe() {
  probe_pending = false;
  if (format->duration != AV_NOPTS_VALUE)
    duration_ms = static_cast<int64_t>(static_cast<double>(format->duration) * 0.001);
  t_readerstatus r = read_first();
  if (r == rs_queue_empty) {
    // The first picture lies past more sound than is kept: a later read,
    // once sound was taken, probes again.
    probe_pending = true;
    return r;
  }
  if (r != rs_ok) return r;
  // The first picture stays for the next_video_frame that asks for it.
  probe_picture_held = video_stream >= 0 && work_picture != nullptr;

  if (format->duration == AV_NOPTS_VALUE) {
    const bool video = video_stream >= 0;
    const int64_t& position = video ? video_position_ms : audio_position_ms;
    PacketBuffer& main = video ? video_packets : audio_packets;
    // The scan throws the packets away: sound kept would only stop it at the bound.
    scanning_duration = true;
    while (peek_packet(video) == rs_ok) {
      if (!main.pop()) break;
      duration_ms = position;
    }
    scanning_duration = false;
    // Without timestamps each packet is a picture.
    if (video && video_untimed_ && frame_rate() > 0.0)
      duration_ms = saturated(static_cast<double>(video_packets_read_) * 1000.0 / frame_rate());
    // The scan read the file to its end: the reader goes back to its start
    // and reads the first picture (or block) again.
    if (!rewind()) return rs_file_open_error;
    first_video_frame_ms = -1;
    first_audio_frame_ms = -1;
    r = read_first();
    if (r != rs_ok) return r;
    probe_picture_held = video_stream >= 0 && work_picture != nullptr;
  }
  return r;
}

t_readerstatus zvr_moviereader::read_first() {
  t_readerstatus r = rs_ok;
  if (video_stream >= 0) {
    do r = next_video_frame();
    while ((r == rs_ok || r == rs_no_frame) && first_video_frame_ms == -1);
  } else {
    do r = next_audio_block();
    while ((r == rs_ok || r == rs_no_frame) && first_audio_frame_ms == -1);
  }
  return r;
}

void zvr_moviereader::clear_packets() {
  video_packets.clear();
  audio_packets.clear();
  video_overflow.clear();
  audio_overflow.clear();
}

t_readerstatus zvr_moviereader::peek_packet(bool video) {
  if (probe_pending && is_open) probe();
  if (!is_open) return rs_not_open;
  video_overflow.refill(video_packets);
  audio_overflow.refill(audio_packets);
  const bool sound_kept = keeps_sound && audio_stream >= 0 && !scanning_duration;
  PacketBuffer& wanted = video ? video_packets : audio_packets;
  // One stream far behind the other in the file is read ahead for, keeping
  // the other's packets on the way (video packets depend on each other;
  // sound is kept for a user that takes it); past the bound the read waits
  // until the other's are taken.
  const bool other_waits = video ? sound_kept : video_stream >= 0;
  const PacketBuffer& other = video ? audio_packets : video_packets;
  const PacketOverflow& other_overflow = video ? audio_overflow : video_overflow;
  while (wanted.empty()) {
    if (other_waits && other.full() && other_overflow.full()) return rs_queue_empty;
    t_ffmpeg_ptr<AVPacket> packet(av_packet_alloc());
    if (!packet || av_read_frame(format.get(), packet.get()) < 0) return rs_end_of_input;
    if (packet->stream_index == video_stream) {
      ++video_packets_read_;
      video_overflow.add(video_packets, std::move(packet), true);
    }
    else if (packet->stream_index == audio_stream)
      audio_overflow.add(audio_packets, std::move(packet), sound_kept);
  }
  AVPacket& front = *wanted.front();
  if (front.size == 0) return rs_ok;

  if (!video) {
    const AVRational base = format->streams[audio_stream]->time_base;
    if (audio_untimed || (video_stream < 0 && first_audio_packet_known && first_audio_packet_ms != 0 &&
                          front.pts == 0 && front.dts == 0)) {
      front.dts = AV_NOPTS_VALUE;
      audio_untimed = true;
    }
    if (front.dts != AV_NOPTS_VALUE) {
      const int64_t pts = front.pts != AV_NOPTS_VALUE ? front.pts : front.dts;
      const int64_t t = ts_to_ms(pts, base);
      if (!first_audio_packet_known || t < first_audio_packet_ms) {
        first_audio_packet_ms = t;
        first_audio_packet_known = true;
      }
      audio_position_ms = relative_ms(pts, first_audio_packet_ms, base);
    } else {
      const int64_t per_second = 2LL * audio_channels() * output_rate;
      if (per_second > 0)
        audio_position_ms = saturated_add(audio_position_ms, static_cast<int64_t>(audio_block_bytes) * 1000 / per_second);
      if (!first_audio_packet_known) {
        first_audio_packet_ms = video_position_ms;
        first_audio_packet_known = true;
      } else if (audio_position_ms < first_audio_packet_ms) {
        first_audio_packet_ms = audio_position_ms;
      }
    }
    return rs_ok;
  }

  if (front.pts == AV_NOPTS_VALUE && front.dts == AV_NOPTS_VALUE) video_untimed_ = true;
  if (front.pts == AV_NOPTS_VALUE)
    video_position_ms = saturated_add(video_position_ms, frame_ms(frame_rate()));
  else
    video_position_ms = packet_ms(front, video_stream);
  if (!first_video_packet_known || video_position_ms < first_video_packet_ms) {
    first_video_packet_ms = video_position_ms;
    first_video_packet_known = true;
  }
  return rs_ok;
}

void zvr_moviereader::took_picture(t_ffmpeg_ptr<AVFrame> picture) {
  const AVRational base = format->streams[video_stream]->time_base;
  if (video_untimed_ && frame_rate() > 0.0) {
    // No timestamps: the pictures are counted (the packets' clock, counted
    // too, runs ahead by the pictures the decoder holds).
    video_position_ms = saturated(static_cast<double>(untimed_pictures_++) * 1000.0 / frame_rate());
  } else if (!draining && picture->best_effort_timestamp != AV_NOPTS_VALUE) {
    video_position_ms = relative_ms(picture->best_effort_timestamp, first_video_packet_ms, base);
  } else {
    video_position_ms = saturated_add(video_position_ms, frame_ms(frame_rate()));
  }
  if (first_video_frame_ms == -1) first_video_frame_ms = video_position_ms;
  work_picture = std::move(picture);
  current_picture = work_picture.get();
}

t_readerstatus zvr_moviereader::decode_video_packet() {
  if (video_packets.empty()) return rs_queue_empty;
  work_picture.reset();
  current_picture = nullptr;
  t_ffmpeg_ptr<AVFrame> picture = new_frame();
  if (!picture) return rs_no_frame;
  // A picture the decoder already finished goes out before more input.
  if (avcodec_receive_frame(video_decoder.get(), picture.get()) == 0) {
    took_picture(std::move(picture));
    return rs_ok;
  }
  const t_ffmpeg_ptr<AVPacket> packet = video_packets.pop();
  if (!is_open) return rs_not_open;
  if (avcodec_send_packet(video_decoder.get(), packet.get()) < 0) return rs_no_frame;
  if (avcodec_receive_frame(video_decoder.get(), picture.get()) != 0) return rs_no_frame;
  took_picture(std::move(picture));
  return rs_ok;
}

t_readerstatus zvr_moviereader::next_video_frame() {
  if (!is_open) return rs_not_open;
  // A sound file is probed too: the first read settles the duration.
  if (probe_pending) {
    probe();
    if (probe_pending) return rs_queue_empty;  // the first picture waits for sound to be taken
  }
  if (video_stream < 0) return rs_no_stream;
  if (probe_picture_held) {
    probe_picture_held = false;
    return rs_ok;
  }
  for (;;) {
    if (!draining) {
      t_readerstatus r = peek_packet(true);
      if (r == rs_end_of_input && video_decoder) {
        // Every decoder is drained: with send/receive even those without
        // announced delay may still hold pictures of frame threads.
        draining = true;
      } else if (r != rs_ok) {
        return r;
      } else {
        const AVPacket* front = video_packets.front();
        if (!front) return rs_queue_empty;
        if (front->size == 0) {
          video_packets.pop();
          continue;
        }
        r = decode_video_packet();
        if (r == rs_no_frame) continue;
        return r;
      }
    }
    if (!flush_sent) {
      avcodec_send_packet(video_decoder.get(), nullptr);
      flush_sent = true;
    }
    work_picture.reset();
    current_picture = nullptr;
    t_ffmpeg_ptr<AVFrame> picture = new_frame();
    if (picture && avcodec_receive_frame(video_decoder.get(), picture.get()) == 0) {
      took_picture(std::move(picture));
      return rs_ok;
    }
    draining = false;
    return rs_end_of_input;
  }
}

// Whether the frame has the channels, format and rate the resampler was made
// for: a stream that changes them mid-way would have it read planes the frame
// lacks. Such frames give no sound.
bool zvr_moviereader::resampler_takes(const AVFrame& frame) const {
  int64_t rate = 0, format_in = 0;
  AVChannelLayout layout{};
  if (av_opt_get_int(resampler.get(), "in_sample_rate", 0, &rate) < 0 ||
      av_opt_get_int(resampler.get(), "in_sample_fmt", 0, &format_in) < 0 ||
      av_opt_get_chlayout(resampler.get(), "in_chlayout", 0, &layout) < 0)
    return false;
  const bool same = layout.nb_channels == frame.ch_layout.nb_channels && format_in == frame.format &&
                    rate == frame.sample_rate;
  av_channel_layout_uninit(&layout);
  return same;
}

t_readerstatus zvr_moviereader::decode_audio_packet() {
  if (audio_packets.empty()) return rs_queue_empty;
  t_ffmpeg_ptr<AVFrame> frame = new_frame();
  if (!frame) return rs_decode_error;
  int got = avcodec_receive_frame(audio_decoder.get(), frame.get());
  if (got != 0) {
    const t_ffmpeg_ptr<AVPacket> packet = audio_packets.pop();
    if (!is_open) return rs_not_open;
    if (packet->size == 0) return rs_bad_argument;
    if (avcodec_send_packet(audio_decoder.get(), packet.get()) < 0) return rs_decode_error;
    got = avcodec_receive_frame(audio_decoder.get(), frame.get());
  }
  int32_t bytes = 0;
  const int channels = audio_channels();
  if (got == 0 && frame->nb_samples > 0 && channels > 0 && audio_decoder->sample_rate > 0 &&
      resampler_takes(*frame)) {
    const float ratio = std::floor(static_cast<float>(output_rate) / static_cast<float>(audio_decoder->sample_rate));
    const auto needed = static_cast<std::size_t>(static_cast<float>(frame->nb_samples) * channels * 2.0f * (ratio + 1.0f));
    if (audio_buffer.size() < needed) audio_buffer.assign(needed, 0);
    uint8_t* out = audio_buffer.data();
    const int room = static_cast<int>(audio_buffer.size() / (2 * static_cast<std::size_t>(channels)));
    const int n = swr_convert(resampler.get(), &out, room, const_cast<const uint8_t**>(frame->extended_data),
                              frame->nb_samples);
    if (n > 0) bytes = av_samples_get_buffer_size(nullptr, channels, n, AV_SAMPLE_FMT_S16, 1);
    if (bytes < 0) bytes = 0;
  }
  if (first_audio_frame_ms == -1) first_audio_frame_ms = audio_position_ms;
  audio_block_bytes = bytes;
  return rs_ok;
}

t_readerstatus zvr_moviereader::next_audio_block() {
  if (!is_open) return rs_not_open;
  if (audio_stream < 0) return rs_no_stream;
  for (;;) {
    const t_readerstatus r = peek_packet(false);
    if (r != rs_ok) return r;
    const AVPacket* front = audio_packets.front();
    if (!front) return rs_queue_empty;
    if (front->size == 0) {
      audio_packets.pop();
      continue;
    }
    const t_readerstatus d = decode_audio_packet();
    if (d != rs_ok) return d;
    if (audio_block_bytes >= 1) return rs_ok;
  }
}

void zvr_moviereader::give_back_picture() {
  if (video_stream >= 0 && work_picture) probe_picture_held = true;
}

t_readerstatus zvr_moviereader::seek(int64_t target) {
  if (!is_open) return rs_not_open;
  t_readerstatus r = rs_ok;
  if (video_stream >= 0 && first_video_frame_ms == -1) {
    r = next_video_frame();
    if (audio_stream >= 0) r = next_audio_block();
  } else if (audio_stream >= 0 && first_audio_frame_ms == -1) {
    // The pictures' first time is known: decoding one more would lose it.
    r = next_audio_block();
  }
  if (r == rs_ok && duration_ms < target) r = rs_bad_argument;
  if (r != rs_ok) return r;

  const bool video = video_stream >= 0;
  const int64_t cur = video ? video_position_ms : audio_position_ms;
  const int64_t fst = video ? first_video_frame_ms : first_audio_frame_ms;
  const double tolerance = video ? 500.0 / frame_rate() : 1000.0 / audio_sample_rate();
  if (std::abs(static_cast<double>(target) - static_cast<double>(cur)) <= tolerance) return rs_ok;

  clear_packets();
  probe_picture_held = false;
  draining = false;
  flush_sent = false;
  const int64_t t = target < fst ? 0 : target;
  const int64_t goal = std::max(fst, target);
  if (video_untimed_) {
    // Without timestamps only the start is found again; the pictures up to
    // the target are decoded on by the user.
    if (!rewind()) return rs_file_open_error;
  } else if (!audio_untimed) {
    const int flags = t < cur ? AVSEEK_FLAG_BACKWARD : 0;
    const int64_t t_us = saturated(static_cast<double>(t) * 1000.0);
    // A forward seek past the last key frame finds none: land on the one before.
    bool sought = av_seek_frame(format.get(), -1, t_us, flags) >= 0;
    if (!sought && flags == 0) sought = av_seek_frame(format.get(), -1, t_us, AVSEEK_FLAG_BACKWARD) >= 0;
    if (video_decoder) avcodec_flush_buffers(video_decoder.get());
    if (audio_decoder) avcodec_flush_buffers(audio_decoder.get());
    // A file that cannot seek there starts again, rather than read on from
    // wherever it was (the end, after a loop).
    if (!sought && video && !rewind()) return rs_file_open_error;
  }

  if (!video) {
    if (goal < first_audio_packet_ms || duration_ms < goal) return rs_bad_argument;
    audio_position_ms = saturated_add(goal, -500);
    const double sample_ms = 1000.0 / audio_sample_rate();
    r = peek_packet(false);
    while (r == rs_ok) {
      if (std::abs(static_cast<double>(goal) - static_cast<double>(audio_position_ms)) <= sample_ms ||
          goal < audio_position_ms)
        return rs_ok;
      audio_packets.pop();
      r = peek_packet(false);
    }
    return r;
  }

  r = next_video_frame();  // the landing picture, to learn the position
  // It is the next one handed out: a paused clip that seeks shows the frame it sought.
  probe_picture_held = r == rs_ok && work_picture != nullptr;
  if (audio_stream >= 0) {
    r = peek_packet(false);
    if (r == rs_ok && video_position_ms > audio_position_ms) {
      audio_position_ms = first_audio_packet_ms;
      while (r == rs_ok && video_position_ms > audio_position_ms) {
        peek_packet(false);
        if (audio_packets.empty()) return r;
        r = decode_audio_packet();  // blocks before the landing point are dropped
      }
    }
  }
  return r;
}
