// compress_video: one job's source into the chunk files of its cache folder.
#include <algorithm>
#include <ctime>
#include <deque>
#include <memory>

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/datetime.h>

#include "core/text_codec.h"
#include "media/chunk_file.h"
#include "standalone_encoder/encoder_cache_files.h"
#include "standalone_encoder/encoder_movie_source.h"
#include "standalone_encoder/encoding_job_thread.h"
#include "standalone_encoder/frame_compression_worker.h"
#include "standalone_encoder/image_sequence.h"

namespace {

constexpr int32_t k_prerun_status_step = 5;
// A shorter frame time ends the job with the frame_rate result. A rate of exactly 100 gives 10 ms
// and still passes.
constexpr int32_t k_min_ms_per_frame = 10;
constexpr double k_high_rate = 100.0;

wxString progress_text(const char* prefix, int32_t count) {
  return wxGetTranslation(prefix, "zvr_seapp") + wxString::Format("%d", count);
}

// The workers of a batch in the order they were started. Whatever way the
// procedure leaves, every started worker is waited for before it is freed.
struct t_batch {
  std::deque<std::unique_ptr<zvrse_framecompressor>> workers;
  ~t_batch() {
    for (auto& worker : workers) worker->wait();
  }
};

// Lowest byte first, whatever the byte order of the machine: 300 (0x12C) becomes 2C 01 00 00.
void write_le32(uint8_t out[4], int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(v >> (8 * k));
}

// One run over one job. The steps hand their results on through the members: open_source sets the
// size, count_frames the total, and encode writes both into the chunk headers, so their order is
// fixed. Each step returns an empty string for success and a result text otherwise. The thread and
// the job are held by reference and must outlive the object.
class t_encoding {
 public:
  t_encoding(zvrse_compressthread& thread, const compressiontask& job)
      : thread_(thread), job_(job), movie_(to_bytes(job.filename)) {}

  wxString run();

 private:
  wxString open_source();
  wxString count_frames();
  wxString encode();
  // Closes the chunk being written under its own name; a chunk that holds
  // fewer records than its header claims is not kept.
  wxString finish_chunk();
  wxString decoding_error(int32_t code) const {
    return zvrse_result::ffmpeg_decoding + zvrse_movie_source::error_text(code);
  }
  void post_text(const wxEventType& type, const wxString& text) {
    wxCommandEvent event(type, wxID_ANY);
    event.SetString(text);
    thread_.post(event);
  }

  zvrse_compressthread& thread_;
  const compressiontask& job_;
  zvrse_movie_source movie_;
  int32_t picture_type_ = -1;  // >= 0: an image sequence
  wxArrayString files_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t total_ = 0;
  int32_t millisperframe_ = 0;
  wxString folder_;  // full path with its trailing separator

  // Declared before the batch: the workers are waited for before the partial
  // chunk goes.
  zvrse_chunk_output chunk_;
  int32_t chunk_claimed_ = 0;  // frames the open chunk's header announces
  int32_t chunk_records_ = 0;  // records written into it
  t_batch batch_;
};

wxString t_encoding::run() {
  picture_type_ = zvrse_picture_type(job_.filename);
  wxString result = open_source();
  if (!result.empty()) return result;
  // This has to wait for open_source, which fills in the size. Lossless is exempt from the rule.
  if (job_.quality != compressiontask::lossless && (width_ % 4 != 0 || height_ % 4 != 0))
    return zvrse_result::size_rule;
  const wxFileName folder = zvrse_cache_folder(wxFileName(job_.filename));
  folder_ = folder.GetFullPath();
  if (folder_.empty()) return zvrse_result::no_cachepath;
  result = count_frames();
  if (!result.empty()) return result;
  result = encode();
  if (!result.empty()) return result;
  movie_.close();
  return zvrse_result::no_error;
}

wxString t_encoding::open_source() {
  if (picture_type_ >= 0) {
    // The first picture sets the size for the whole sequence; encode passes that size along when
    // it loads each later one.
    zvrse_picture first;
    if (!zvrse_load_picture(job_.filename, picture_type_, 0, 0, first)) return zvrse_result::freeimage_open;
    width_ = first.width;
    height_ = first.height;
    // The clamp keeps a stored index from reading past the rate table. The integer division below
    // drops the remainder, so a rate of 30 gives 33 ms.
    const int32_t index = std::clamp(job_.fps_index, 0, 5);
    millisperframe_ = 1000 / zvrse_frame_rates[index];
    wxLogDebug("compress_video: Image sequence info: width=%i height=%i", width_, height_);
    return {};
  }
  const int32_t code = movie_.open();
  if (code != 0) return zvrse_result::ffmpeg_open + zvrse_movie_source::error_text(code);
  width_ = movie_.width();
  height_ = movie_.height();
  return {};
}

// The chunk headers carry the total number of frames, so it must be known before the first chunk
// is written. A sequence counts its files; a movie is decoded once from start to end and then
// rewound for encode.
wxString t_encoding::count_frames() {
  if (picture_type_ >= 0) {
    files_ = zvrse_sequence_files(wxFileName(job_.filename));
    total_ = static_cast<int32_t>(files_.size());
    wxLogDebug("compress_video: Number of frames in image sequence: %i", total_);
    // The job's own file is hidden or gone: nothing to encode.
    if (total_ == 0) return zvrse_result::freeimage_open;
    return {};
  }
  wxLogDebug("compress_video: Video info: Width=%i Height=%i BitRate=%lld FrameRate=%f", width_, height_,
             static_cast<long long>(movie_.bit_rate_kbits()), movie_.frame_rate());
  const std::clock_t started = std::clock();
  int32_t r = movie_.next_frame();
  int32_t count = 0;
  double first_time = movie_.frame_time();
  double last_time = first_time;
  // r belongs to the frame read before this pass, and the pass counts that frame while reading the
  // next one. With three frames, the fourth read ends the loop with count at 3.
  while (r == 0) {
    r = movie_.next_frame();
    if (r == 0) last_time = movie_.frame_time();
    ++count;
    if (count % k_prerun_status_step == 0)
      post_text(zvrse_evt_status_text, progress_text("Prerun, Frame ", count));
    if (thread_.cancel_requested()) return zvrse_result::cancel_prerun;
  }
  const double spent = static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC;
  wxLogDebug("compress_video: %sNumber of frames decoded: %i loop I end...Time spent = %f average time per frame %f "
             "stream duration %lld",
             r != movie_.end_of_stream ? "Error: " + zvrse_movie_source::error_text(r) + " " : wxString(), count,
             spent, count > 1 ? (last_time - first_time) / (count - 1) : 0.0,
             static_cast<long long>(movie_.duration_ms()));
  // A read error after at least one frame just ends the counting; it becomes a result here if no
  // frame came before it.
  total_ = count;
  // A movie without one readable frame would end "Ready" with an empty cache.
  if (total_ == 0) return r == movie_.end_of_stream ? wxString(zvrse_result::no_frames) : decoding_error(r);

  const double rate = movie_.frame_rate();
  // Above k_high_rate the reported rate is not used, and the time comes from what was counted:
  // 10000 ms with 400 frames gives 25 ms. A rate of 0 gives 0 ms and fails the minimum check
  // below.
  if (rate > k_high_rate)
    millisperframe_ = static_cast<int32_t>(movie_.duration_ms() / total_);
  else
    millisperframe_ = rate > 0.0 ? static_cast<int32_t>(1000.0 / rate) : 0;
  if (millisperframe_ < k_min_ms_per_frame) return zvrse_result::frame_rate;
  const int32_t code = movie_.rewind();
  if (code != 0) return zvrse_result::ffmpeg_open + zvrse_movie_source::error_text(code);
  return {};
}

// Called at every chunk start and once after the loop. Without an open chunk, as before the first
// one, it does nothing and reports success.
wxString t_encoding::finish_chunk() {
  if (!chunk_.is_open()) return {};
  if (chunk_records_ < chunk_claimed_) {
    chunk_.discard();
    return zvrse_result::ffmpeg_decoding + wxString("fewer frames than the first pass counted");
  }
  if (!chunk_.commit()) return zvrse_result::cannot_write;
  return {};
}

// Each pass of the outer loop opens a new chunk if i stands at a chunk start, starts a batch of
// workers, and then writes their output in order. i counts the frames finished, while j runs ahead
// of it over the frames being started.
wxString t_encoding::encode() {
  const bool sequence = picture_type_ >= 0;
  const int32_t status_step =
      job_.quality == compressiontask::fast || job_.quality == compressiontask::lossless ? 10 : 2;
  int32_t i = 0;
  // File offset of the next record. The header writer returns the first one, and 0 from it means
  // failure.
  int64_t record = 0;
  bool end = false;
  const std::clock_t started = std::clock();

  while (!end) {
    // Checked once per batch. The early return leaves the clean-up to the destructors of batch_
    // and chunk_.
    if (thread_.cancel_requested()) return zvrse_result::cancel_encoding;

    // A batch stays within one chunk, so i cannot jump over a chunk start and this test meets each
    // of them.
    if (i % k_chunk_frames == 0) {
      wxString result = finish_chunk();
      if (!result.empty()) return result;
      const wxString chunk_path = folder_ + zvrse_chunk_file_name(i);
      if (!job_.overwrite && wxFileExists(chunk_path)) {
        // A chunk under its own name is whole (chunks are renamed into place
        // only once written): its frames are read past.
        const int32_t last = std::min(total_, i + k_chunk_frames);
        // A sequence is indexed by i and needs no loading here, but a movie has to be read frame
        // by frame to keep its position in step with i.
        while (i < last && !end) {
          if (sequence) {
            if (i == total_ - 1) end = true;
          } else {
            const int32_t r = movie_.next_frame();
            if (r == movie_.end_of_stream) {
              end = true;
              break;
            }
            if (r != 0) return decoding_error(r);
          }
          ++i;
        }
        // i has moved on, so the outer loop must test for cancelling, the end and a new chunk
        // start again before any worker is started.
        continue;
      }
      if (!chunk_.open(chunk_path)) return zvrse_result::cannot_create;
      record = zvrse_write_chunk_header(chunk_, chunk_path, width_, height_, total_, millisperframe_, i,
                                        job_.quality);
      if (record == 0) return zvrse_result::cannot_write;
      // The last chunk announces just the frames that are left; finish_chunk compares this number
      // with the records written.
      chunk_claimed_ = std::min(k_chunk_frames, total_ - i);
      chunk_records_ = 0;
    }

    {
      std::lock_guard<std::recursive_mutex> lock(thread_.inflight_mutex);
      // The previous batch has been written out completely, so the slots are numbered from 0
      // again.
      thread_.inflight = 0;
    }
    // The batch grows until the thread allows no more workers or j would enter the next chunk,
    // whose records belong in another file.
    for (int32_t j = i; thread_.can_start_worker() && zvrse_chunk_start(j) == zvrse_chunk_start(i); ++j) {
      std::unique_ptr<zvrse_framecompressor> worker;
      const int32_t slot = thread_.inflight;
      if (sequence) {
        zvrse_picture picture;
        if (!zvrse_load_picture(files_[static_cast<std::size_t>(j)], picture_type_, width_, height_, picture))
          return zvrse_result::freeimage_frame;
        worker = std::make_unique<zvrse_framecompressor>(&thread_, slot, width_, height_, total_, millisperframe_,
                                                         job_, picture.pixels.data());
        // A sequence knows its last frame from total_, whereas a movie notices the end when a read
        // finds no more frames.
        if (j + 1 >= total_) end = true;
      } else {
        const int32_t r = movie_.next_frame();
        if (r == movie_.end_of_stream) {
          // No worker is made for this read, but those started earlier in the batch are still
          // written out below.
          end = true;
        } else if (r != 0) {
          return decoding_error(r);
        } else {
          const uint8_t* pixels = movie_.picture();
          if (!pixels) return zvrse_result::ffmpeg_decoding + wxString("picture cannot be converted");
          worker = std::make_unique<zvrse_framecompressor>(&thread_, slot, width_, height_, total_,
                                                           millisperframe_, job_, pixels);
        }
      }
      if (worker) {
        // The worker joins the batch before it starts, so any early return from then on waits for
        // it in the destructor of t_batch.
        batch_.workers.push_back(std::move(worker));
        batch_.workers.back()->start();
      }
      if (end) break;
      std::lock_guard<std::recursive_mutex> lock(thread_.inflight_mutex);
      ++thread_.inflight;
    }

    // Workers may finish in any order. Waiting for the oldest first keeps the records in frame
    // order.
    while (!batch_.workers.empty()) {
      zvrse_framecompressor& worker = *batch_.workers.front();
      worker.wait();
      if (worker.packed_size <= 0) return zvrse_result::severe;
      // A record is the 4-byte offset of the following record and then the packed frame. At offset
      // 100 with 500 packed bytes, the next record starts at 604.
      const int64_t next = record + worker.packed_size + 4;
      uint8_t next_bytes[4];
      write_le32(next_bytes, static_cast<int32_t>(next));
      if (!chunk_.write_at(record, next_bytes, 4) ||
          !chunk_.write_at(record + 4, worker.packed.data(), static_cast<std::size_t>(worker.packed_size)))
        return zvrse_result::cannot_write;
      record = next;
      ++chunk_records_;
      ++i;
      if (i % status_step == 0) post_text(zvrse_evt_status_text, progress_text("Compress, Frame ", i));
      batch_.workers.pop_front();
      std::lock_guard<std::recursive_mutex> lock(thread_.inflight_mutex);
      --thread_.inflight;
    }

    const float elapsed = static_cast<float>(std::clock() - started) * 1000.0f / CLOCKS_PER_SEC;
    const float progress = static_cast<float>(i) / static_cast<float>(total_);
    // With no frame finished the division below would be by zero. Otherwise, 20 s spent at a
    // progress of 0.25 gives 80 s in total and 60 s remaining.
    if (progress > 0.0f) {
      const auto remaining = static_cast<long long>(elapsed / progress - elapsed);
      post_text(zvrse_evt_remaining_text, wxTimeSpan::Milliseconds(remaining).Format("%D:%H:%M:%S"));
    }
  }

  // No further chunk start follows the last chunk, so it is closed here. The video info is written
  // after it, once all chunks have succeeded.
  wxString result = finish_chunk();
  if (!result.empty()) return result;
  if (!zvrse_write_videoinfo(folder_, width_, height_, total_, millisperframe_))
    return zvrse_result::cannot_write_videoinfo;
  return {};
}

}  // namespace

wxString zvrse_compressthread::compress_video(compressiontask& job) {
  // Set in advance, so every way out except no_error leaves the job in the error state, an
  // exception included.
  job.state = compressiontask::error;
  wxString result;
  try {
    // The temporary is destroyed at the end of this statement, so all workers have been waited for
    // before the job can turn ready.
    result = t_encoding(*this, job).run();
  } catch (...) {
    result = zvrse_result::severe;
  }
  if (result == zvrse_result::no_error) job.state = compressiontask::ready;
  return result;
}
