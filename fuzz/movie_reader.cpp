// Movie files as the movie reader meets them: open, pictures and sound
// blocks read in turn, a seek, a few more reads, close. FFmpeg parses the
// containers; what is checked is the reader on top: its packet queues,
// statuses, clocks from the first packets, the draining of delayed pictures,
// the sound blocks at the output rate, the duration measurement and seeking.
// Input: a choice byte, three bytes of seek target, then the file.
//   choice bit 0: sound is read before pictures in each turn;
//   choice bits 1-3: the seek target: 0 the three bytes as milliseconds,
//     1 that share (of 2^24) of the duration, 2 minus the milliseconds,
//     3 the duration plus the milliseconds, 4 the first picture's time,
//     5 the largest, 6 the smallest 64-bit value, 7 the current position;
//   choice bit 4: seek a second time, to the start;
//   choice bit 5: the reader keeps sound, as a player's does (passed
//     packets wait in the bounded overflow instead of being let go).
// The output rate is the audio manager's published one (44100: no manager).
//   Every status is one the operation may return; a picture comes with rs_ok;
//   a block fits the buffer in whole sample frames; nothing undefined happens.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include "fuzz_check.h"
#include "media/movie_reader.h"

namespace {

// Larger pictures make an input slow without reaching more of the reader.
constexpr int64_t k_max_pixels = 1024 * 1024;
constexpr int k_max_reads = 200;
constexpr int k_reads_after_seek = 12;

// The file the reader opens by name, in memory, once per process.
class t_memory_file {
 public:
  t_memory_file() : fd_(memfd_create("fuzz_movie", 0)) {
    if (fd_ < 0) zvr_fuzz::fail("cannot make the memory file");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~t_memory_file() { ::close(fd_); }
  t_memory_file(const t_memory_file&) = delete;
  t_memory_file& operator=(const t_memory_file&) = delete;

  void replace(const uint8_t* data, std::size_t size) const {
    if (ftruncate(fd_, 0) != 0) zvr_fuzz::fail("cannot empty the memory file");
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) zvr_fuzz::fail("cannot write the memory file");
      done += static_cast<std::size_t>(n);
    }
  }
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

bool is_read_status(t_readerstatus r) {
  switch (r) {
    case rs_ok:
    case rs_no_stream:
    case rs_end_of_input:
    case rs_queue_empty:
    case rs_decode_error:
    case rs_bad_argument:
      return true;
    default:
      return false;
  }
}

void check_video(const zvr_moviereader& reader, t_readerstatus r) {
  ZVR_FUZZ_CHECK(is_read_status(r) && r != rs_bad_argument && r != rs_decode_error);
  if (reader.video_stream < 0) ZVR_FUZZ_CHECK(r == rs_no_stream);
  if (r == rs_ok) ZVR_FUZZ_CHECK(reader.current_picture != nullptr && reader.current_picture == reader.work_picture.get());
  ZVR_FUZZ_CHECK(reader.video_packets.count() >= 0 && reader.video_packets.count() <= PacketBuffer::k_slots);
}

void check_audio(const zvr_moviereader& reader, t_readerstatus r) {
  ZVR_FUZZ_CHECK(is_read_status(r));
  if (reader.audio_stream < 0) ZVR_FUZZ_CHECK(r == rs_no_stream);
  if (r == rs_ok) {
    const int64_t frame_bytes = 2LL * reader.audio_channels();
    ZVR_FUZZ_CHECK(reader.audio_block_bytes > 0 && frame_bytes > 0);
    ZVR_FUZZ_CHECK(static_cast<std::size_t>(reader.audio_block_bytes) <= reader.audio_buffer.size());
    ZVR_FUZZ_CHECK(reader.audio_block_bytes % frame_bytes == 0);
  }
  ZVR_FUZZ_CHECK(reader.audio_packets.count() >= 0 && reader.audio_packets.count() <= PacketBuffer::k_slots);
}

// One turn of reads; false once both streams ended (or are absent).
bool read_turn(zvr_moviereader& reader, bool sound_first, bool& video_ended, bool& audio_ended) {
  for (int step = 0; step < 2; ++step) {
    if ((step == 0) == sound_first) {
      if (!audio_ended) {
        const t_readerstatus r = reader.next_audio_block();
        check_audio(reader, r);
        audio_ended = r == rs_end_of_input || r == rs_no_stream;
      }
    } else if (!video_ended) {
      const t_readerstatus r = reader.next_video_frame();
      check_video(reader, r);
      video_ended = r == rs_end_of_input || r == rs_no_stream;
    }
  }
  return !(video_ended && audio_ended);
}

int64_t seek_target(const zvr_moviereader& reader, uint8_t choice, uint32_t value) {
  switch ((choice >> 1) & 7) {
    case 0: return value;
    case 1: return static_cast<int64_t>(static_cast<double>(reader.duration_ms) * value / (1 << 24));
    case 2: return -static_cast<int64_t>(value);
    case 3: return reader.duration_ms + value;
    case 4: return reader.first_video_frame_ms;
    case 5: return std::numeric_limits<int64_t>::max();
    case 6: return std::numeric_limits<int64_t>::min();
    default: return reader.video_stream >= 0 ? reader.video_position_ms : reader.audio_position_ms;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  av_log_set_level(AV_LOG_QUIET);
  // FFmpeg's demuxers trust sizes stated in the file (a MOV atom of some
  // gigabytes is allocated while opening): inside FFmpeg, not the reader, so
  // its single allocations are capped and such files fail to open instead.
  av_max_alloc(64 << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  static const t_memory_file file;
  const uint8_t choice = data[0];
  const uint32_t value = static_cast<uint32_t>(data[1]) << 16 | static_cast<uint32_t>(data[2]) << 8 | data[3];
  file.replace(data + 4, size - 4);

  zvr_moviereader reader(file.path());
  reader.keeps_sound = (choice & 0x20) != 0;
  const t_readerstatus opened = reader.open();
  ZVR_FUZZ_CHECK(opened == rs_ok || opened == rs_file_open_error || opened == rs_format_unsupported ||
                 opened == rs_no_stream || opened == rs_codec_unsupported);
  ZVR_FUZZ_CHECK(reader.is_open == (opened == rs_ok));
  if (opened != rs_ok) {
    ZVR_FUZZ_CHECK(reader.next_video_frame() == rs_not_open && reader.seek(0) == rs_not_open);
    return 0;
  }
  ZVR_FUZZ_CHECK(reader.open() == rs_already_open);
  if (static_cast<int64_t>(reader.video_width()) * reader.video_height() > k_max_pixels) return 0;

  const bool sound_first = choice & 1;
  bool video_ended = false, audio_ended = false;
  for (int i = 0; i < k_max_reads / 2 && read_turn(reader, sound_first, video_ended, audio_ended); ++i) {
  }

  for (int pass = 0; pass < ((choice & 0x10) ? 2 : 1); ++pass) {
    const int64_t target = pass == 0 ? seek_target(reader, choice, value) : 0;
    const t_readerstatus r = reader.seek(target);
    ZVR_FUZZ_CHECK(is_read_status(r) && r != rs_no_stream);
    if (target > reader.duration_ms) ZVR_FUZZ_CHECK(r != rs_ok);
    video_ended = audio_ended = false;
    for (int i = 0; i < k_reads_after_seek / 2 && read_turn(reader, sound_first, video_ended, audio_ended); ++i) {
    }
  }
  reader.close();
  ZVR_FUZZ_CHECK(!reader.is_open && reader.video_packets.empty() && reader.audio_packets.empty());
  return 0;
}
