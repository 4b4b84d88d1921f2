#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "media/audio_manager.h"
#include "media/movie_reader.h"
#include "movie_fixtures.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;

// Pictures whose brightness jumps with the frame number.
const char* const k_ramp = zvr_mtest::k_frame_ramp;

struct t_movie {
  const char* file;
  const char* rate;  // as lavfi takes it
  int width, height;
  bool sound;
  double seconds;
};

const t_movie k_movies[] = {
    {"a25.mp4", "25", 64, 48, true, 2.0},
    {"b2997.mp4", "30000/1001", 64, 48, true, 2.0},
    {"silent.mp4", "25", 64, 48, false, 2.0},
    {"odd.mp4", "25", 66, 50, true, 3.0},
};

class MovieReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = zvr_test::scratch_directory() + "movie_reader/";
    fs::create_directories(dir_);
    for (const t_movie& m : k_movies) {
      const std::string video = "-f lavfi -i \"nullsrc=s=" + std::to_string(m.width) + "x" +
                                std::to_string(m.height) + ":r=" + m.rate + "," + k_ramp + "\"";
      const std::string sound = m.sound ? " -f lavfi -i sine=frequency=1000:sample_rate=44100" : "";
      // x264's default B-frames: the decoder holds pictures back until the end.
      make(m.file, video + sound + " -t " + std::to_string(m.seconds) + " -g 10 -sc_threshold 0 -c:v libx264" +
                       (m.sound ? " -c:a aac" : ""));
    }
    // Sound starting at 15 s: more than 300 video packets come before the first sound packet.
    make("late_sound.mp4", std::string("-f lavfi -i \"nullsrc=s=64x48:r=25,") + k_ramp +
                               "\" -itsoffset 15 -f lavfi -i sine=frequency=1000:duration=3 -t 18 -map 0:v "
                               "-map 1:a -c:v libx264 -preset ultrafast -c:a aac");
    // Sound at 130 s at 50 pictures a second: past the reader's read-ahead bound.
    make("far_sound.mp4", std::string("-f lavfi -i \"nullsrc=s=64x48:r=50,") + k_ramp +
                              "\" -itsoffset 130 -f lavfi -i sine=frequency=1000:duration=2 -t 132 -map 0:v "
                              "-map 1:a -c:v libx264 -preset ultrafast -c:a aac");
    // Pictures at 150 s: more sound before them than the reader keeps.
    make("early_sound.mp4", "-f lavfi -i sine=frequency=1000:duration=152 -itsoffset 150 -f lavfi -i \"nullsrc=s=64x48:r=50:d=2," +
                                std::string(k_ramp) +
                                "\" -map 1:v -map 0:a -c:v libx264 -preset ultrafast -c:a aac -fps_mode passthrough");
    make("tone.wav", "-f lavfi -i sine=frequency=1000:duration=1");
    make("cover.png", "-f lavfi -i color=red:s=16x16 -frames:v 1");
    make("cover.m4a", "-i '" + path("tone.wav") + "' -i '" + path("cover.png") +
                          "' -map 0 -map 1 -c:a aac -c:v png -disposition:v attached_pic");
    // A raw stream states no duration.
    make("raw.h264", std::string("-f lavfi -i \"nullsrc=s=64x48:r=25,") + k_ramp + "\" -t 2 -c:v libx264");
    make("raw.m2v", std::string("-f lavfi -i \"nullsrc=s=64x48:r=25,") + k_ramp + "\" -t 2 -c:v mpeg2video -q:v 1");
  }
  static void make(const std::string& file, const std::string& args) {
    const std::string cmd = "ffmpeg -nostdin -v error -y " + args + " '" + dir_ + file + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  static std::string path(const std::string& file) { return dir_ + file; }
  static std::string probe(const std::string& file, const std::string& entries) {
    return zvr_mtest::command_output("ffprobe -v error -select_streams v:0 -count_frames -show_entries " + entries +
                     " -of default=nw=1:nk=1 '" + path(file) + "'");
  }
  // The luma planes of the first pictures as ffmpeg decodes them, one after the other.
  static std::vector<uint8_t> ffmpeg_luma(const std::string& file, int frames, int w, int h) {
    const std::string raw = path(file) + ".yuv";
    const std::string cmd = "ffmpeg -nostdin -v error -y -i '" + path(file) + "' -vframes " + std::to_string(frames) +
                            " -f rawvideo -pix_fmt yuv420p '" + raw + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(raw, std::ios::binary);
    const std::vector<uint8_t> yuv(std::istreambuf_iterator<char>(in), {});
    const std::size_t luma = static_cast<std::size_t>(w * h);
    const std::size_t frame = luma + 2 * static_cast<std::size_t>(((w + 1) / 2) * ((h + 1) / 2));
    std::vector<uint8_t> out;
    for (std::size_t at = 0; at + frame <= yuv.size(); at += frame)
      out.insert(out.end(), yuv.begin() + static_cast<std::ptrdiff_t>(at),
                 yuv.begin() + static_cast<std::ptrdiff_t>(at + luma));
    return out;
  }

  // The luma plane of picture n alone.
  static std::vector<uint8_t> ffmpeg_luma_at(const std::string& file, int n, int w, int h) {
    const std::vector<uint8_t> all = ffmpeg_luma(file, n + 1, w, h);
    const std::size_t luma = static_cast<std::size_t>(w * h);
    if (all.size() < luma * static_cast<std::size_t>(n + 1)) return {};
    return std::vector<uint8_t>(all.end() - static_cast<std::ptrdiff_t>(luma), all.end());
  }

  static std::string dir_;
};
std::string MovieReaderTest::dir_;

double psnr(const AVFrame& picture, const uint8_t* luma, int width, int height) {
  double squared = 0.0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double d = picture.data[0][y * picture.linesize[0] + x] - luma[y * width + x];
      squared += d * d;
    }
  const double mse = squared / (width * height);
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Every picture in order, as ffprobe counts them, at the times and rate it states.
TEST_F(MovieReaderTest, FramesDurationAndRateAgreeWithFfprobe) {
  for (const t_movie& m : k_movies) {
    SCOPED_TRACE(m.file);
    zvr_moviereader reader(path(m.file));
    ASSERT_EQ(reader.open(), rs_ok);
    EXPECT_EQ(reader.open(), rs_already_open);
    EXPECT_EQ(reader.video_width(), m.width);
    EXPECT_EQ(reader.video_height(), m.height);
    EXPECT_EQ(reader.audio_stream >= 0, m.sound);

    const std::string rate = probe(m.file, "stream=r_frame_rate");
    int num = 0, den = 1;
    ASSERT_EQ(std::sscanf(rate.c_str(), "%d/%d", &num, &den), 2);
    EXPECT_DOUBLE_EQ(reader.frame_rate(), static_cast<double>(num) / den);

    int frames = 0;
    int64_t last = -1;
    t_readerstatus r;
    while ((r = reader.next_video_frame()) == rs_ok) {
      if (frames == 0) {
        EXPECT_EQ(reader.video_position_ms, 0);
      }
      EXPECT_GT(reader.video_position_ms, last) << "frame " << frames;
      if (frames > 0 && std::string(m.rate) == "25") {
        EXPECT_EQ(reader.video_position_ms - last, 40) << "frame " << frames;
      }
      last = reader.video_position_ms;
      ++frames;
    }
    EXPECT_EQ(r, rs_end_of_input);
    EXPECT_EQ(reader.next_video_frame(), rs_end_of_input);
    EXPECT_EQ(frames, std::stoi(probe(m.file, "stream=nb_read_frames")));

    const double seconds = std::stod(zvr_mtest::command_output("ffprobe -v error -show_entries format=duration -of "
                                               "default=nw=1:nk=1 '" + path(m.file) + "'"));
    EXPECT_NEAR(static_cast<double>(reader.duration_ms), seconds * 1000.0, 1.0);
    // The frame count the cached movies compute.
    const double probed_ms = std::trunc(seconds * 1000.0 + 0.5);
    EXPECT_EQ(static_cast<int64_t>(reader.frame_rate() * (reader.duration_ms * 0.001)),
              static_cast<int64_t>(static_cast<double>(num) / den * (probed_ms * 0.001)));
  }
}

// The first picture after open is frame 0 of the stream, not frame 1.
TEST_F(MovieReaderTest, FirstPictureIsFrameZero) {
  for (const char* file : {"a25.mp4", "odd.mp4"}) {
    SCOPED_TRACE(file);
    zvr_moviereader reader(path(file));
    ASSERT_EQ(reader.open(), rs_ok);
    const int w = reader.video_width();
    const int h = reader.video_height();
    const std::vector<uint8_t> luma = ffmpeg_luma(file, 2, w, h);
    ASSERT_EQ(luma.size(), static_cast<std::size_t>(2 * w * h));

    ASSERT_EQ(reader.next_video_frame(), rs_ok);
    ASSERT_NE(reader.current_picture, nullptr);
    EXPECT_GE(psnr(*reader.current_picture, luma.data(), w, h), 45.0);
    EXPECT_LT(psnr(*reader.current_picture, luma.data() + w * h, w, h), 30.0);

    ASSERT_EQ(reader.next_video_frame(), rs_ok);
    EXPECT_GE(psnr(*reader.current_picture, luma.data() + w * h, w, h), 45.0);
    EXPECT_EQ(reader.video_position_ms, static_cast<int64_t>(1000.0 / reader.frame_rate()));
  }
}

// Reading ahead for sound never throws away video packets: all 450 pictures
// come out, 40 ms apart, and the late sound still arrives.
// Sound that starts late in the file is read ahead for, keeping every video
// packet on the way; past the read-ahead bound the sound waits for pictures
// to be taken instead. Either way every picture comes, in order.
TEST_F(MovieReaderTest, SoundLateInTheFileIsReadAheadForWithinABoundAndNoPictureIsLost) {
  struct t_case {
    const char* file;
    t_readerstatus first_sound;  // at once, before any picture is taken
    int frames;
    int64_t frame_ms;
  };
  const t_case cases[] = {
      {"late_sound.mp4", rs_ok, 450, 40},       // 375 pictures before the sound
      {"far_sound.mp4", rs_queue_empty, 6600, 20},  // 6500: more than the bound
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.file);
    zvr_moviereader reader(path(c.file));
    ASSERT_EQ(reader.open(), rs_ok);
    ASSERT_GE(reader.audio_stream, 0);
    EXPECT_EQ(reader.next_audio_block(), c.first_sound);
    EXPECT_EQ(reader.video_packets.count(), PacketBuffer::k_slots);
    EXPECT_LE(reader.video_overflow.size(), PacketOverflow::k_packets);
    if (c.first_sound != rs_ok) {
      EXPECT_EQ(reader.video_overflow.size(), PacketOverflow::k_packets);
    }

    int frames = 0;
    int64_t expected = 0;
    bool sound = c.first_sound == rs_ok;
    while (reader.next_video_frame() == rs_ok) {
      if (reader.video_position_ms != expected) {
        ADD_FAILURE() << "frame " << frames << " at " << reader.video_position_ms;
        break;
      }
      expected = reader.video_position_ms + c.frame_ms;
      ++frames;
      if (!sound && reader.next_audio_block() == rs_ok) sound = true;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_TRUE(sound);
  }
}

// The mirror for a player's reader: pictures far behind their sound in the
// file keep the sound on the way, and past the bound the pictures wait until
// sound is taken. Every block of sound comes, in order, and every picture.
TEST_F(MovieReaderTest, PicturesLateInTheFileWaitPastTheBoundAndNoSoundIsLost) {
  zvr_moviereader reader(path("early_sound.mp4"));
  reader.keeps_sound = true;
  ASSERT_EQ(reader.open(), rs_ok);
  ASSERT_GE(reader.audio_stream, 0);
  EXPECT_EQ(reader.next_video_frame(), rs_queue_empty);
  EXPECT_EQ(reader.audio_packets.count(), PacketBuffer::k_slots);
  EXPECT_EQ(reader.audio_overflow.size(), PacketOverflow::k_packets);

  const int64_t per_second = 2LL * reader.audio_channels() * zvr_audiomanager::published_sample_rate_int();
  int frames = 0;
  int64_t sound_bytes = 0, last_sound_ms = -1;
  bool pictures_done = false, sound_done = false;
  for (int turn = 0; turn < 100000 && !(pictures_done && sound_done); ++turn) {
    if (!pictures_done) {
      const t_readerstatus r = reader.next_video_frame();
      if (r == rs_ok) {
        if (reader.video_position_ms != frames * 20) {
          ADD_FAILURE() << "frame " << frames << " at " << reader.video_position_ms;
          break;
        }
        ++frames;
        continue;
      }
      pictures_done = r == rs_end_of_input;
      if (!pictures_done) {
        ASSERT_EQ(r, rs_queue_empty) << "frame " << frames;
      }
    }
    if (sound_done) continue;
    const t_readerstatus r = reader.next_audio_block();
    if (r == rs_end_of_input) {
      sound_done = true;
    } else {
      ASSERT_EQ(r, rs_ok) << "after " << sound_bytes * 1000 / per_second << " ms of sound";
      if (reader.audio_position_ms <= last_sound_ms || reader.audio_position_ms > last_sound_ms + 50) {
        ADD_FAILURE() << "a block at " << reader.audio_position_ms << " ms after one at " << last_sound_ms;
        break;
      }
      last_sound_ms = reader.audio_position_ms;
      sound_bytes += reader.audio_block_bytes;
    }
  }
  EXPECT_EQ(frames, 100);
  EXPECT_NEAR(static_cast<double>(sound_bytes) / per_second, 152.0, 0.1);
}

// Blocks of 16-bit interleaved samples at the output rate, about as many as the sound lasts.
TEST_F(MovieReaderTest, SoundBlocksAtTheOutputRate) {
  zvr_moviereader reader(path("tone.wav"));
  ASSERT_EQ(reader.open(), rs_ok);
  EXPECT_LT(reader.video_stream, 0);
  EXPECT_DOUBLE_EQ(reader.frame_rate(), -1.0);
  EXPECT_EQ(reader.next_video_frame(), rs_no_stream);
  int64_t bytes = 0;
  while (reader.next_audio_block() == rs_ok) bytes += reader.audio_block_bytes;
  const int64_t per_second = 2LL * reader.audio_channels() * zvr_audiomanager::published_sample_rate_int();
  // The probe's first block is not counted.
  EXPECT_NEAR(static_cast<double>(bytes), static_cast<double>(per_second), per_second * 0.1);
  EXPECT_EQ(reader.duration_ms, 1000);
}

// Sound the resampler cannot take: a stream that drops from two channels to
// one mid-way gives no sound for the mono part (instead of reading a second
// plane it lacks); a stated rate beyond any card's is left out at open.
TEST_F(MovieReaderTest, SoundTheResamplerCannotTake) {
  make("stereo.mp2", "-f lavfi -i sine=frequency=500:duration=0.5 -ac 2 -c:a mp2");
  make("mono.mp2", "-f lavfi -i sine=frequency=500:duration=0.5 -ac 1 -c:a mp2");
  {
    std::ofstream out(path("channels.mp2"), std::ios::binary);
    for (const char* part : {"stereo.mp2", "mono.mp2"}) {
      std::ifstream in(path(part), std::ios::binary);
      out << in.rdbuf();
    }
  }
  zvr_moviereader reader(path("channels.mp2"));
  ASSERT_EQ(reader.open(), rs_ok);
  ASSERT_EQ(reader.audio_channels(), 2);
  int blocks = 0;
  while (reader.next_audio_block() == rs_ok) {
    EXPECT_EQ(reader.audio_block_bytes % 4, 0);
    ++blocks;
  }
  EXPECT_GT(blocks, 5);

  // tone.wav with the rate of its format chunk (bytes 24 to 27) set to 10^9.
  std::ifstream in(path("tone.wav"), std::ios::binary);
  std::vector<char> wav(std::istreambuf_iterator<char>(in), {});
  ASSERT_GT(wav.size(), 28u);
  const uint32_t rate = 1000000000;
  for (int i = 0; i < 4; ++i) wav[24 + i] = static_cast<char>(rate >> (8 * i) & 0xff);
  std::ofstream(path("fast.wav"), std::ios::binary).write(wav.data(), static_cast<std::streamsize>(wav.size()));
  zvr_moviereader fast(path("fast.wav"));
  ASSERT_EQ(fast.open(), rs_ok);
  EXPECT_EQ(fast.audio_stream, -1);
  EXPECT_EQ(fast.next_audio_block(), rs_no_stream);
}

// A cover picture is not a video stream.
TEST_F(MovieReaderTest, CoverPictureOfASoundFile) {
  zvr_moviereader reader(path("cover.m4a"));
  ASSERT_EQ(reader.open(), rs_ok);
  EXPECT_EQ(reader.video_stream, -1);
  EXPECT_GE(reader.audio_stream, 0);
  EXPECT_EQ(reader.next_audio_block(), rs_ok);
}

TEST_F(MovieReaderTest, Seeking) {
  zvr_moviereader reader(path("a25.mp4"));
  EXPECT_EQ(reader.seek(0), rs_not_open);
  ASSERT_EQ(reader.open(), rs_ok);
  ASSERT_EQ(reader.next_video_frame(), rs_ok);  // frame 0
  ASSERT_EQ(reader.next_video_frame(), rs_ok);  // 40 ms
  // Within half a frame: nothing decoded, reading goes on where it was.
  EXPECT_EQ(reader.seek(50), rs_ok);
  ASSERT_EQ(reader.next_video_frame(), rs_ok);
  EXPECT_EQ(reader.video_position_ms, 80);
  EXPECT_EQ(reader.seek(2001), rs_bad_argument);  // the movie lasts 2000 ms
  ASSERT_EQ(reader.next_video_frame(), rs_ok);
  EXPECT_EQ(reader.video_position_ms, 120);

  EXPECT_EQ(reader.seek(1200), rs_ok);  // a key frame every 10 pictures: 1200 ms is one
  EXPECT_EQ(reader.video_position_ms, 1200);
  // The landing picture comes out first: a paused clip shows the frame it sought.
  ASSERT_EQ(reader.next_video_frame(), rs_ok);
  EXPECT_EQ(reader.video_position_ms, 1200);
  const std::vector<uint8_t> landing = ffmpeg_luma_at("a25.mp4", 30, 64, 48);
  ASSERT_EQ(landing.size(), 64u * 48u);
  EXPECT_GE(psnr(*reader.current_picture, landing.data(), 64, 48), 45.0);
  ASSERT_EQ(reader.next_video_frame(), rs_ok);
  EXPECT_EQ(reader.video_position_ms, 1240);

  EXPECT_EQ(reader.seek(-100), rs_ok);  // before the first picture: to 0
  EXPECT_EQ(reader.video_position_ms, 0);
  // The farthest targets (the distance to them overflows 64 bits): beyond
  // the end refused, before the start to 0.
  EXPECT_EQ(reader.seek(std::numeric_limits<int64_t>::max()), rs_bad_argument);
  ASSERT_EQ(reader.seek(1200), rs_ok);
  EXPECT_EQ(reader.seek(std::numeric_limits<int64_t>::min()), rs_ok);
  EXPECT_EQ(reader.video_position_ms, 0);

  // Seeking after the end resumes reading.
  while (reader.next_video_frame() == rs_ok) {
  }
  EXPECT_EQ(reader.seek(400), rs_ok);
  EXPECT_EQ(reader.video_position_ms, 400);
  EXPECT_EQ(reader.next_video_frame(), rs_ok);
  EXPECT_EQ(reader.video_position_ms, 400);
}

// Without a stated duration the first read measures it by reading to the
// end; the reader then goes back to its start: every picture comes out in
// order, and after the end a seek to the start (a loop) plays it again,
// though a raw stream has no timestamps to seek by.
TEST_F(MovieReaderTest, MeasuredDurationThenPlaysFromTheStartAndLoops) {
  for (const char* file : {"raw.h264", "raw.m2v"}) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> expected = ffmpeg_luma(file, 50, 64, 48);
    const std::size_t luma = 64u * 48u;
    ASSERT_EQ(expected.size(), 50 * luma);
    zvr_moviereader reader(path(file));
    ASSERT_EQ(reader.open(), rs_ok);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      int n = 0;
      while (reader.next_video_frame() == rs_ok && n < 60) {
        if (n < 50) {
          EXPECT_GE(psnr(*reader.current_picture, expected.data() + luma * static_cast<std::size_t>(n), 64, 48), 40.0)
              << "picture " << n;
        }
        ++n;
      }
      EXPECT_EQ(n, 50) << "every picture once";
      EXPECT_NEAR(static_cast<double>(reader.duration_ms), 2000.0, 80.0);
      ASSERT_EQ(reader.seek(0), rs_ok);
    }
  }
}

TEST_F(MovieReaderTest, OpenFailures) {
  {
    zvr_moviereader reader(path("missing.mp4"));
    EXPECT_EQ(reader.next_video_frame(), rs_not_open);
    EXPECT_EQ(reader.open(), rs_file_open_error);
    EXPECT_FALSE(reader.is_open);
  }
  {
    const std::string text = path("text.mov");
    std::ofstream(text) << "not a movie at all\n";
    zvr_moviereader reader(text);
    EXPECT_NE(reader.open(), rs_ok);
    EXPECT_FALSE(reader.is_open);
    EXPECT_EQ(reader.frame_rate(), -1.0);
  }
}

// A name over 12 bytes is noted once on standard output and opens as any other.
TEST_F(MovieReaderTest, LongNamesAreNotedOnStandardOutput) {
  const struct {
    std::string name;
    bool noted;
  } cases[] = {{"", false}, {"123456789012", false}, {"1234567890123", true}};
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    { const zvr_moviereader reader(c.name); }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.noted ? "STACK SMASH\n" : "") << '"' << c.name << '"';
  }
  testing::internal::CaptureStdout();
  zvr_moviereader reader(path("a25.mp4"));
  EXPECT_EQ(reader.open(), rs_ok);
  EXPECT_EQ(reader.name, path("a25.mp4"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "STACK SMASH\n");
}

TEST(MovieReaderThreadCount, ByPictureSizeAndBitRate) {
  struct {
    int64_t w, h, bits;
    int32_t threads;
  } const cases[] = {
      {1280, 720, 50000000, 1},  {1920, 1080, 10000000, 1}, {1920, 1080, 15000000, 2},
      {1920, 1080, 20000000, 2}, {1920, 1080, 20000001, 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zvr_moviereader::decoding_threads_for(c.w, c.h, c.bits), c.threads) << c.w << "x" << c.h << " " << c.bits;
  EXPECT_EQ(zvr_moviereader::decoding_threads_for(1920, 1088, 0), zvr_moviereader::decoding_threads_for(3840, 2160, 0));
  EXPECT_GE(zvr_moviereader::decoding_threads_for(1920, 1088, 0), 1);
}

}  // namespace
