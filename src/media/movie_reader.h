#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// FFmpeg stays behind this header: users see its records only by pointer.
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

// Status of the reader's operations.
enum t_readerstatus : int32_t {
  rs_ok = 0,
  rs_format_unsupported = 2,  // no stream information, or a video stream of width or height 0
  rs_no_stream = 3,           // neither audio nor a usable video stream
  rs_codec_unsupported = 4,   // no video decoder, or it would not open
  rs_end_of_input = 5,        // no more packets and no delayed pictures
  rs_queue_empty = 9,         // the packet buffer to decode from is empty
  rs_not_open = 11,
  rs_decode_error = 12,       // the audio decoder rejected a packet
  rs_file_open_error = 13,
  rs_bad_argument = 14,       // an empty audio packet, or a seek target beyond the movie
  rs_already_open = 15,
  rs_no_frame = 18,           // a video packet gave no picture; never returned by next_video_frame
  rs_library_missing = 19,    // the movie libraries cannot be loaded (missing_library says which)
};

struct t_ffmpeg_deleter {
  void operator()(AVFormatContext* p) const;
  void operator()(AVCodecContext* p) const;
  void operator()(AVFrame* p) const;
  void operator()(AVPacket* p) const;
  void operator()(SwrContext* p) const;
  void operator()(SwsContext* p) const;
  void operator()(uint8_t* p) const;  // av_malloc'd bytes
};
template <typename T>
using t_ffmpeg_ptr = std::unique_ptr<T, t_ffmpeg_deleter>;

// A queue of up to 300 compressed packets of one stream; it owns them.
class PacketBuffer {
 public:
  static constexpr int32_t k_slots = 300;

  PacketBuffer() = default;
  PacketBuffer(const PacketBuffer&) = delete;
  PacketBuffer& operator=(const PacketBuffer&) = delete;
  ~PacketBuffer() { clear(); }

  // Takes the packet at the back. A full buffer releases its oldest packet
  // first (only readers that may lose packets push into a full one).
  void push(t_ffmpeg_ptr<AVPacket> packet);
  // Puts a packet back at the front; false (and the packet released) when full.
  bool push_front(t_ffmpeg_ptr<AVPacket> packet);
  // The front packet, still queued; null when empty.
  AVPacket* front() const { return count_ > 0 ? slots_[read_index_].get() : nullptr; }
  // Takes the front packet out; null when empty.
  t_ffmpeg_ptr<AVPacket> pop();
  void clear();

  int32_t count() const { return count_; }
  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == k_slots; }

 private:
  std::array<t_ffmpeg_ptr<AVPacket>, k_slots> slots_;
  int32_t read_index_ = 0;
  int32_t write_index_ = 0;
  int32_t count_ = 0;
};

// The packets of one stream read past its full PacketBuffer, oldest first;
// they move into the buffer as it empties. Bounded: past the bound the
// reader waits for the buffer to be read rather than let packets go (only
// packets nobody reads are let go).
class PacketOverflow {
 public:
  static constexpr std::size_t k_packets = 6000;  // 100 s at 60 frames a second
  static constexpr int64_t k_bytes = 64LL << 20;

  // Queues the packet behind `queue`'s: into it while it has room and none
  // wait here. Without `keep`, or at the bound, a full queue first lets the
  // oldest packet of the two go.
  void add(PacketBuffer& queue, t_ffmpeg_ptr<AVPacket> packet, bool keep);
  // Moves waiting packets into `queue` while it has room.
  void refill(PacketBuffer& queue);
  void clear();

  bool full() const { return packets_.size() >= k_packets || bytes_ >= k_bytes; }
  bool empty() const { return packets_.empty(); }
  std::size_t size() const { return packets_.size(); }

 private:
  std::deque<t_ffmpeg_ptr<AVPacket>> packets_;
  int64_t bytes_ = 0;
};

// One movie file opened for decoding: demuxes into a video and an audio
// packet queue, decodes pictures and blocks of signed 16-bit interleaved
// samples at the output rate, keeps each stream's clock in milliseconds
// relative to its first packet, and seeks. It converts no pictures: its
// users fill `converter` and the converted picture.
//
// Opens regular files only, through FFmpeg's file protocol alone: a FIFO, a
// device or a name FFmpeg would take for another protocol is no movie. The
// open and its stream search give up after open_deadline_ms.
//
// No lock: one thread uses a reader at a time (its creator, then the
// decoder's threads under their work lock). Users read the public fields
// directly; they change only `converter`, the converted picture and
// `work_picture` (by taking it).
class zvr_moviereader {
 public:
  explicit zvr_moviereader(const std::string& file_name);
  ~zvr_moviereader();  // close
  zvr_moviereader(const zvr_moviereader&) = delete;
  zvr_moviereader& operator=(const zvr_moviereader&) = delete;

  t_readerstatus open();
  // On rs_ok the picture is in current_picture (and work_picture) and its
  // time in video_position_ms. The first picture after open is the stream's first.
  t_readerstatus next_video_frame();
  // On rs_ok the block is the first audio_block_bytes bytes of audio_buffer.
  t_readerstatus next_audio_block();
  // After a seek the landing picture is the next one handed out.
  t_readerstatus seek(int64_t target_ms);
  // The picture the last next_video_frame handed out (still in work_picture)
  // is handed out again by the next one: for a read that only probes.
  void give_back_picture();
  void close();
  // Where a seek goes to land on the key frame before target_ms when that
  // lies past the reading position: its time as seek takes it; target_ms
  // itself when the file's index tells no key frame; -1 when no seek gets
  // nearer (the key frame is not past the position, or the pictures have
  // no timestamps to seek by).
  int64_t key_frame_seek_ms(int64_t target_ms) const;

  // The video stream's real base frame rate; -1 while not open or without video.
  double frame_rate() const;
  // The decoders' facts; 0 (or empty) without the stream.
  int32_t video_width() const;
  int32_t video_height() const;
  int32_t audio_sample_rate() const;
  int32_t audio_channels() const;
  int32_t video_pixel_format() const;  // AVPixelFormat, -1 without video
  std::string video_codec_name() const;
  int32_t decoding_threads() const;  // of the open video decoder, 0 without

  // Decoding threads for a picture size and stream bit rate.
  static int32_t decoding_threads_for(int64_t width, int64_t height, int64_t bit_rate);
  // Set before open: the video decoder's threads, in place of the player's
  // rule above (0 keeps the rule). A batch encoder decodes one movie at a
  // time and may take every core.
  int32_t video_decoding_threads = 0;
  // Set before open: how long the open and its stream search may take.
  int32_t open_deadline_ms = 5000;

  const std::string name;  // path in the C library's multibyte encoding
  t_ffmpeg_ptr<AVFormatContext> format;
  t_ffmpeg_ptr<AVCodecContext> video_decoder;
  t_ffmpeg_ptr<AVCodecContext> audio_decoder;
  bool draining = false;        // input ended, the video decoder hands out its delayed pictures
  bool decoder_delays = false;  // the video decoder announces delayed output
  int32_t video_stream = -1;
  int32_t audio_stream = -1;    // also -1 when its decoder would not open
  bool is_open = false;

  // The converted picture its users fill (a thumbnail's BGR picture).
  int64_t converted_time = 0;
  bool converted_valid = false;
  std::array<uint8_t*, 4> converted_data{};
  std::array<int32_t, 4> converted_linesize{};
  t_ffmpeg_ptr<uint8_t> converted_buffer;  // av_malloc'd by the user, freed by close
  t_ffmpeg_ptr<SwsContext> converter;      // made by the users, freed by the reader

  // The last decoded picture, valid until the next video decode. The reader
  // owns it in work_picture; a user keeps it by taking work_picture.
  AVFrame* current_picture = nullptr;
  t_ffmpeg_ptr<AVFrame> work_picture;

  bool audio_untimed = false;  // audio timestamps ignored, the clock counts the blocks
  int64_t duration_ms = 0;
  int64_t video_position_ms = 0;
  int64_t first_video_packet_ms = 0;
  bool first_video_packet_known = false;
  int64_t first_video_frame_ms = -1;
  std::vector<uint8_t> audio_buffer;  // only grows
  int32_t audio_block_bytes = 0;
  int64_t first_audio_frame_ms = -1;
  int64_t audio_position_ms = 0;
  int64_t first_audio_packet_ms = 0;
  bool first_audio_packet_known = false;

  PacketBuffer video_packets;
  PacketBuffer audio_packets;
  // Each stream's packets read past its full queue while the other stream
  // was sought further on in a badly interleaved file.
  PacketOverflow video_overflow;
  PacketOverflow audio_overflow;
  // Whether sound read past while pictures are sought is kept for later
  // next_audio_block calls (up to the overflow's bound, past which reading
  // pictures waits for sound to be taken) or its oldest let go. True for a
  // user that takes the sound as it plays; it may change between reads.
  bool keeps_sound = false;
  // After open() answered rs_library_missing: "<SONAME>: <the loader's reason>".
  std::string missing_library;

 private:
  void reset();
  // Opens the file into `format`; again (the decoders kept) only when the
  // streams are the same. On failure `format` stays as it was.
  t_readerstatus open_input();
  // Back to the file's start: packets dropped, decoders flushed, the clocks
  // as after the open; false when the file could not be opened again.
  bool rewind();
  // Reads until the first picture (or sound block) is known.
  t_readerstatus read_first();
  // Reads the first picture (or block) and the duration once (a file that
  // states none is read to its end, then from its start again); stays
  // pending while the first picture waits for sound to be taken.
  t_readerstatus probe();
  t_readerstatus peek_packet(bool video);
  void clear_packets();
  t_readerstatus decode_video_packet();
  t_readerstatus decode_audio_packet();
  // Takes a decoded picture: its time, first_video_frame_ms, current_picture.
  void took_picture(t_ffmpeg_ptr<AVFrame> picture);
  int64_t packet_ms(const AVPacket& packet, int32_t stream) const;
  bool resampler_takes(const AVFrame& frame) const;

  // FFmpeg's interrupt callback: true once the open's deadline passed.
  static int interrupted(void* self);

  // Steady-clock nanoseconds after which FFmpeg's blocking calls give up;
  // 0 while no open runs. The reader's one thread only.
  int64_t open_deadline_ns_ = 0;
  t_ffmpeg_ptr<SwrContext> resampler;
  double video_rate_ = -1.0;    // the video stream's, taken at open: any thread reads it
  bool video_untimed_ = false;  // video packets came without timestamps: seeks start again
  int64_t untimed_pictures_ = 0;  // pictures handed out since the start of such a stream
  int64_t video_packets_read_ = 0;  // from the file since the open or the last rewind
  int32_t output_rate = 44100;  // the audio manager's published rate, taken at open
  bool probe_pending = true;
  bool scanning_duration = false;  // the probe reads to the end: sound is let go
  bool flush_sent = false;      // the end of input was handed to the video decoder
  // The probe decoded the stream's first picture for the next_video_frame
  // that ran it: that call hands it out instead of decoding another.
  bool probe_picture_held = false;
};
