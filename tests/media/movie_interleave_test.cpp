// Movies whose sound lies far behind its pictures in the file (a badly
// interleaved file: the sound of second 0 is stored beside the pictures of
// second 8). The decoder's unpacker must find the sound anyway instead of
// filling the gap with silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "media/audio_manager.h"
#include "media/movie_decoder.h"
#include "media/movie_reader.h"
#include "movie_fixtures.h"

namespace {

struct t_input {
  AVFormatContext* format = nullptr;
  ~t_input() { avformat_close_input(&format); }
};

// Copies the only stream of each input into a Matroska file, writing each
// sound packet only after the pictures up to `lag_seconds` later: the
// muxer's own interleaving would put them side by side, so the packets are
// written one by one in this order.
bool write_lagging_sound(const std::string& video_file, const std::string& sound_file, const std::string& out_file,
                         double lag_seconds) {
  t_input video, sound;
  if (avformat_open_input(&video.format, video_file.c_str(), nullptr, nullptr) < 0 ||
      avformat_open_input(&sound.format, sound_file.c_str(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(video.format, nullptr) < 0 || avformat_find_stream_info(sound.format, nullptr) < 0)
    return false;
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "matroska", out_file.c_str()) < 0) return false;
  const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owned(out, [](AVFormatContext* f) {
    if (f->pb) avio_closep(&f->pb);
    avformat_free_context(f);
  });
  AVFormatContext* const inputs[2] = {video.format, sound.format};
  for (AVFormatContext* in : inputs) {
    AVStream* stream = avformat_new_stream(out, nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, in->streams[0]->codecpar) < 0) return false;
    stream->codecpar->codec_tag = 0;
    stream->time_base = in->streams[0]->time_base;
  }
  if (avio_open(&out->pb, out_file.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(out, nullptr) < 0)
    return false;

  auto seconds = [](const AVPacket& p, const AVStream& s) {
    return static_cast<double>(p.dts != AV_NOPTS_VALUE ? p.dts : p.pts) * av_q2d(s.time_base);
  };
  AVPacket* picture = av_packet_alloc();
  AVPacket* block = av_packet_alloc();
  bool ok = picture && block;
  bool block_waiting = false, sound_done = false;
  auto write = [&](AVPacket* p, int index, AVFormatContext* in) {
    av_packet_rescale_ts(p, in->streams[0]->time_base, out->streams[index]->time_base);
    p->stream_index = index;
    p->pos = -1;
    ok = ok && av_write_frame(out, p) >= 0;
    av_packet_unref(p);
  };
  // Writes the sound up to `until` seconds (all of it when `all`).
  auto write_sound = [&](double until, bool all) {
    while (ok && !sound_done) {
      if (!block_waiting) {
        if (av_read_frame(sound.format, block) < 0) {
          sound_done = true;
          break;
        }
        block_waiting = true;
      }
      if (!all && seconds(*block, *sound.format->streams[0]) > until) break;
      block_waiting = false;
      write(block, 1, sound.format);
    }
  };
  while (ok && av_read_frame(video.format, picture) >= 0) {
    write_sound(seconds(*picture, *video.format->streams[0]) - lag_seconds, false);
    write(picture, 0, video.format);
  }
  write_sound(0.0, true);
  av_packet_free(&picture);
  av_packet_free(&block);
  return ok && av_write_trailer(out) >= 0;
}

// 12 s of pictures at 50 a second and of a 1000 Hz tone; the tone's first
// packet comes after 400 pictures, more than the reader's packet queue holds.
const std::string& lagging_movie() {
  static const std::string file = [] {
    const std::string video = zvr_mtest::movie_path("interleave_pictures.mp4");
    const std::string sound = zvr_mtest::movie_path("interleave_tone.mka");
    const std::string out = zvr_mtest::movie_path("sound_8s_behind.mkv");
    if (std::filesystem::exists(out)) return out;
    const bool made =
        zvr_mtest::make_movie("interleave_pictures.mp4", std::string("-f lavfi -i \"nullsrc=s=64x48:r=50,") +
                                                             zvr_mtest::k_frame_ramp +
                                                             "\" -t 12 -c:v libx264 -preset ultrafast -g 25") &&
        zvr_mtest::make_movie("interleave_tone.mka",
                              "-f lavfi -i sine=frequency=1000:sample_rate=44100:duration=12 -c:a pcm_s16le") &&
        write_lagging_sound(video, sound, out, 8.0);
    return made ? out : std::string();
  }();
  return file;
}

// Where the file's packets lie, as ffprobe reads them: the first sound
// packet's place among the packets.
int first_sound_packet_index(const std::string& file) {
  const std::string types =
      zvr_mtest::command_output("ffprobe -v error -show_entries packet=codec_type -of csv=p=0 '" + file + "'");
  int index = 0;
  for (std::size_t at = 0; at < types.size(); ++index) {
    const std::size_t end = types.find('\n', at);
    if (types.compare(at, 5, "audio") == 0) return index;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return -1;
}

// The longest run of near-zero samples in 16-bit interleaved sound.
std::size_t longest_silence(const std::vector<int16_t>& samples) {
  std::size_t longest = 0, run = 0;
  for (int16_t s : samples) {
    run = std::abs(s) < 64 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

TEST(BadlyInterleavedMovie, SoundFarBehindItsPicturesInTheFilePlaysWithoutSilence) {
  const std::string& file = lagging_movie();
  ASSERT_FALSE(file.empty()) << "ffmpeg could not make the movie";
  ASSERT_GT(first_sound_packet_index(file), PacketBuffer::k_slots) << "the sound lies behind a full packet queue";

  zvr_moviereader reader(file);
  ASSERT_EQ(reader.open(), rs_ok);
  ASSERT_GE(reader.audio_stream, 0);
  const int channels = reader.audio_channels();
  const int64_t per_second = 2LL * channels * zvr_audiomanager::published_sample_rate_int();

  // The decoder's side: takes every picture and every piece of sound as
  // soon as the unpacker queues them, until three seconds of sound came.
  t_unpacker unpacker(&reader);
  ASSERT_TRUE(unpacker.start());
  unpacker.wake.Post();  // the start signal
  std::vector<int16_t> sound;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (static_cast<int64_t>(sound.size()) * 2 < 3 * per_second && std::chrono::steady_clock::now() < give_up) {
    {
      std::lock_guard<std::recursive_mutex> lock(unpacker.audio_mutex);
      for (const t_unpacked_frame& piece : unpacker.audio_blocks) {
        const std::size_t at = sound.size();
        sound.resize(at + static_cast<std::size_t>(piece.size) / 2);
        std::memcpy(sound.data() + at, piece.data, static_cast<std::size_t>(piece.size / 2) * 2);
      }
      unpacker.audio_blocks.clear();
    }
    {
      std::lock_guard<std::recursive_mutex> lock(unpacker.video_mutex);
      unpacker.video_frames.clear();
    }
    unpacker.wake.Post();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  unpacker.stop();
  ASSERT_GE(static_cast<int64_t>(sound.size()) * 2, 3 * per_second) << "three seconds of sound came";
  sound.resize(static_cast<std::size_t>(3 * per_second / 2));
  // The tone crosses zero twice a millisecond: anything longer than a
  // millisecond of near-zero samples is a gap the unpacker filled.
  const std::size_t millisecond = static_cast<std::size_t>(per_second / 2 / 1000);
  EXPECT_LE(longest_silence(sound), millisecond)
      << "a gap of " << longest_silence(sound) / static_cast<double>(millisecond) << " ms";
}

}  // namespace
