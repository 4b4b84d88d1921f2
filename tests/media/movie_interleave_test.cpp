// Movies whose sound lies far behind or ahead of its pictures in the file (a
// badly interleaved file: the sound of second 0 is stored beside the
// pictures of second 8, or the other way round). The decoder's unpacker must
// find the sound and the pictures anyway, losing neither and filling no gap
// with silence.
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

#include "core/heapmanager.h"
#include "core/singleton.h"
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
// sound packet only after the pictures up to `lag_seconds` later (before
// those from `-lag_seconds` earlier when it is negative): the muxer's own
// interleaving would put them side by side, so the packets are written one
// by one in this order.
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

// 12 s of pictures at 50 a second and of a 1000 Hz tone in packets of 256
// samples, the tone `lag` seconds behind (ahead of, when negative) its
// pictures in the file.
std::string interleaved_movie(const std::string& out_name, double lag) {
  const std::string video = zvr_mtest::movie_path("interleave_pictures.mp4");
  const std::string sound = zvr_mtest::movie_path("interleave_tone_256.mka");
  const std::string out = zvr_mtest::movie_path(out_name);
  if (std::filesystem::exists(out)) return out;
  const bool made =
      (std::filesystem::exists(video) ||
       zvr_mtest::make_movie("interleave_pictures.mp4", std::string("-f lavfi -i \"nullsrc=s=64x48:r=50,") +
                                                            zvr_mtest::k_frame_ramp +
                                                            "\" -t 12 -c:v libx264 -preset ultrafast -g 25")) &&
      (std::filesystem::exists(sound) ||
       zvr_mtest::make_movie("interleave_tone_256.mka",
                             "-f lavfi -i sine=frequency=1000:sample_rate=44100:samples_per_frame=256:duration=12 -c:a pcm_s16le")) &&
      write_lagging_sound(video, sound, out, lag);
  return made ? out : std::string();
}

// Where the file's packets lie, as ffprobe reads them: the first packet of
// the type ("audio", "video") among the packets.
int first_packet_index(const std::string& file, const std::string& type) {
  const std::string types =
      zvr_mtest::command_output("ffprobe -v error -show_entries packet=codec_type -of csv=p=0 '" + file + "'");
  int index = 0;
  for (std::size_t at = 0; at < types.size(); ++index) {
    const std::size_t end = types.find('\n', at);
    if (types.compare(at, type.size(), type) == 0) return index;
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

// Samples of 16-bit interleaved sound without its trailing near-zero ones
// (the silence the unpacker adds after the end).
std::size_t heard_samples(const std::vector<int16_t>& samples) {
  std::size_t n = samples.size();
  while (n > 0 && std::abs(samples[n - 1]) < 64) --n;
  return n;
}

// Moves the pictures the unpacker has made into `pictures`, by frame index.
void take_pictures(t_unpacker& unpacker, std::vector<int32_t>& pictures) {
  std::lock_guard<std::recursive_mutex> lock(unpacker.video_mutex);
  for (const t_unpacked_frame& picture : unpacker.video_frames) pictures.push_back(picture.frame_index);
  unpacker.video_frames.clear();
}

TEST(BadlyInterleavedMovie, SoundFarFromItsPicturesInTheFilePlaysWhollyWithEveryPictureInOrder) {
  // The pool outlives the frames it hands out, as the program's does.
  const SingletonAccessor<zvr_heapmanager> heap;
  struct t_case {
    const char* file;
    double lag;               // seconds the sound lies behind its pictures in the file
    const char* first_later;  // the stream whose first packet lies behind a full packet queue
  };
  const t_case cases[] = {
      {"sound_8s_behind.mkv", 8.0, "audio"},
      {"sound_4s_ahead.mkv", -4.0, "video"},  // FFmpeg's stream search looks 5 s far
  };
  constexpr int k_pictures = 600;
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = interleaved_movie(c.file, c.lag);
    ASSERT_FALSE(file.empty()) << "ffmpeg could not make the movie";
    ASSERT_GT(first_packet_index(file, c.first_later), PacketBuffer::k_slots);

    zvr_moviereader reader(file);
    ASSERT_EQ(reader.open(), rs_ok);
    ASSERT_GE(reader.audio_stream, 0);
    const int channels = reader.audio_channels();
    const int64_t per_second = 2LL * channels * zvr_audiomanager::published_sample_rate_int();

    // The decoder's side: takes every picture and every piece of sound as
    // soon as the unpacker queues them, until all pictures and more sound
    // than the movie holds came (the unpacker pads silence at the end).
    t_unpacker unpacker(&reader);
    ASSERT_TRUE(unpacker.start());
    unpacker.wake.Post();  // the start signal
    std::vector<int16_t> sound;
    std::vector<int32_t> pictures;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((static_cast<int64_t>(sound.size()) * 2 < 13 * per_second || pictures.size() < k_pictures) &&
           std::chrono::steady_clock::now() < give_up) {
      {
        std::lock_guard<std::recursive_mutex> lock(unpacker.audio_mutex);
        for (const t_unpacked_frame& piece : unpacker.audio_blocks) {
          const std::size_t at = sound.size();
          sound.resize(at + static_cast<std::size_t>(piece.size) / 2);
          std::memcpy(sound.data() + at, piece.data, static_cast<std::size_t>(piece.size / 2) * 2);
        }
        unpacker.audio_blocks.clear();
      }
      take_pictures(unpacker, pictures);
      unpacker.wake.Post();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    unpacker.stop();

    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(k_pictures)) << "every picture came";
    for (int i = 0; i < k_pictures; ++i)
      if (pictures[static_cast<std::size_t>(i)] != i) {
        ADD_FAILURE() << "picture " << i << " is frame " << pictures[static_cast<std::size_t>(i)];
        break;
      }
    // All 12 s of the tone, give or take a block of the resampler.
    const std::size_t millisecond = static_cast<std::size_t>(per_second / 2 / 1000);
    sound.resize(heard_samples(sound));
    EXPECT_GE(sound.size(), 11950 * millisecond)
        << "heard " << sound.size() / static_cast<double>(millisecond) << " ms of 12000";
    // The tone crosses zero twice a millisecond: anything longer than a
    // millisecond of near-zero samples is a gap the unpacker filled.
    EXPECT_LE(longest_silence(sound), millisecond)
        << "a gap of " << longest_silence(sound) / static_cast<double>(millisecond) << " ms";
  }
}

// Sound nobody takes (a clip in slow motion plays none) is let go: the
// pictures never wait for it, however far ahead of them it lies.
TEST(BadlyInterleavedMovie, PicturesNeverWaitForSoundThatIsNotTaken) {
  // The pool outlives the frames it hands out, as the program's does.
  const SingletonAccessor<zvr_heapmanager> heap;
  const bool made = zvr_mtest::make_movie(
      "pictures_150s_late.mp4", std::string("-f lavfi -i sine=frequency=1000:duration=152 -itsoffset 150 -f lavfi -i "
                                            "\"nullsrc=s=64x48:r=50:d=2,") +
                                    zvr_mtest::k_frame_ramp +
                                    "\" -map 1:v -map 0:a -c:v libx264 -preset ultrafast -c:a aac -fps_mode passthrough");
  ASSERT_TRUE(made) << "ffmpeg could not make the movie";
  zvr_moviereader reader(zvr_mtest::movie_path("pictures_150s_late.mp4"));
  reader.keeps_sound = true;  // as a player's reader; the unpacker follows the clip
  ASSERT_EQ(reader.open(), rs_ok);
  ASSERT_GE(reader.audio_stream, 0);

  t_unpacker unpacker(&reader);
  unpacker.sound_taken.store(false);
  ASSERT_TRUE(unpacker.start());
  unpacker.wake.Post();  // the start signal
  std::vector<int32_t> pictures;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (pictures.size() < 100 && std::chrono::steady_clock::now() < give_up) {
    take_pictures(unpacker, pictures);
    unpacker.wake.Post();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  unpacker.stop();
  ASSERT_EQ(pictures.size(), 100u);
  for (std::size_t i = 0; i < pictures.size(); ++i)
    if (pictures[i] != pictures[0] + static_cast<int32_t>(i)) {
      ADD_FAILURE() << "picture " << i << " is frame " << pictures[i];
      break;
    }
}

}  // namespace
