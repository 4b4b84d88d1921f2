/*
 * Turns the frames of cached media into packed chunk files on a background thread and reports the
 * progress. Callers put chunks into a task list under one recursive mutex; the thread takes them
 * out one at a time, first tries to load an existing chunk file and builds a new one when that
 * fails. Building loads each frame, brings it to raw or DXT form, compresses it and appends it to
 * a partial file that gets its real name once whole. Counts go to an attached widget and, as OSC
 * packets, to an installed sender. The media cache starts and stops the one program-wide writer
 * through hooks, and a medium must be forgotten here before it is deleted, because tasks are keyed
 * by its pointer.
 */
#include "media/cache_writer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <osc/OscOutboundPacketStream.h>
#include <wx/filename.h>
#include <wx/time.h>
#include <wx/utils.h>

#include "blockpack.h"
#include "core/config.h"
#include "core/heapmanager.h"
#include "core/logging.h"
#include "core/replacing_file.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "media/cache_reader.h"
#include "media/cached_media.h"
#include "media/chunk_file.h"
#include "media/compression_progress.h"
#include "media/frame_slot.h"
#include "media/media_cache_hooks.h"
#include "media/media_kinds.h"

namespace {

constexpr std::size_t k_status_buffer_size = 8192;

// The status sender and the lock that keeps it from changing during a send.
std::mutex& status_sender_mutex() {
  static std::mutex m;
  return m;
}
std::function<void(const char*, std::size_t)>& status_sender() {
  static std::function<void(const char*, std::size_t)> sender;
  return sender;
}

// Written by the start-up (main thread), read by the writer thread.
std::atomic<bool>& editor_exists_flag() {
  // False until the start-up sets it, and until then the writer thread only idles: chunks queued
  // earlier stay in the list and are taken once the flag is true.
  static std::atomic<bool> exists{false};
  return exists;
}

// The program's one writer, made and deleted by the media cache's hooks. Main thread.
std::unique_ptr<zvr_compressthread>& program_writer() {
  static std::unique_ptr<zvr_compressthread> writer;
  return writer;
}

bool write_int32_le(std::FILE* f, int32_t value) {
  // Lowest byte first whatever the machine's byte order, which is how the cache reader puts a
  // record's next field together. 0x01020304 is written as 04 03 02 01.
  const uint32_t v = static_cast<uint32_t>(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                  static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  return std::fwrite(bytes, 1, 4, f) == 4;
}

// The chunk's frame slots carry state 1 while it is written; the trim leaves them alone.
void mark_chunk_frames(zvr_cached_media* medium, long first_frame, int32_t frame_count, uint8_t state) {
  // The second bound matters for a medium's last chunk, which may hold fewer than k_chunk_frames
  // frames.
  for (long i = 0; i < k_chunk_frames && first_frame + i < frame_count; ++i)
    if (zvr_cachedmediaframe* slot = medium->get_frame(static_cast<int32_t>(first_frame + i))) slot->state = state;
}

t_frameformat slot_format(zvr_cachedmediaframe* slot) {
  // The format is a snapshot: a loader may fill the slot right after the lock is gone, so the wait
  // loop in write_chunk asks again at each turn.
  std::lock_guard<std::recursive_mutex> lock(slot->mutex);
  return slot->format;
}

// The DXT5 encoder of "quality" under "/compression/".
void encode_dxt5(const unsigned char* rgba, unsigned char* blocks, int width, int height) {
  int quality = 0;
  {
    // Read anew for each frame, so a changed setting applies from the next frame on, even inside a
    // chunk. The inner scope ends the config accessor before the long encoding starts.
    SingletonAccessor<zvr_config> cfg;
    quality = cfg->get_int("/compression/", "quality", 0);
  }
  // 0 is the default and takes fastdxtc, 2 takes the fast squish variant, and every other value,
  // negative ones included, ends at stb.
  if (quality == 0)
    mt_compress_dxt5_fastdxtc(rgba, blocks, width, height);
  else if (quality == 2)
    mt_compress_dxt5_squish_fast(rgba, blocks, width, height);
  else
    mt_compress_dxt5_stb(rgba, blocks, width, height);
}

}  // namespace

// ---- seams ----

void set_cache_status_sender(std::function<void(const char* data, std::size_t size)> sender) {
  std::lock_guard<std::mutex> lock(status_sender_mutex());
  status_sender() = std::move(sender);
}

void send_cache_status(const char* word, const wxString& media_path, float value) {
  // Held until the sender returns, so a sender cannot be replaced while it runs. The mutex is not
  // recursive: a sender that calls send_cache_status or set_cache_status_sender itself would
  // deadlock.
  std::lock_guard<std::mutex> lock(status_sender_mutex());
  if (!status_sender()) return;
  char buffer[k_status_buffer_size];
  try {
    osc::OutboundPacketStream p(buffer, sizeof buffer);
    const std::string path = to_bytes(media_path);
    p << osc::BeginBundleImmediate << osc::BeginMessage("/zvr/reply") << osc::TimeTag(1) << word
      << path.c_str() << value << osc::EndMessage << osc::EndBundle;
    status_sender()(p.Data(), p.Size());
  } catch (const osc::Exception&) {
    // A path too long for the packet: this status is not sent.
  }
}

void set_cache_writer_editor_exists(bool exists) { editor_exists_flag().store(exists); }
bool cache_writer_editor_exists() { return editor_exists_flag().load(); }

void install_cache_writer() {
  t_media_cache_hooks& hooks = media_cache_hooks();
  hooks.start_cache_writer = [] {
    std::unique_ptr<zvr_compressthread>& writer = program_writer();
    // A second start keeps the running writer and its queue.
    if (writer) return;
    writer = std::make_unique<zvr_compressthread>();
    writer->start();
  };
  hooks.stop_cache_writer = [] { program_writer().reset(); };
  hooks.forget_compression_tasks = [](zvr_cached_media* medium) {
    if (zvr_compressthread* writer = program_writer().get()) writer->forget(medium);
  };
}

zvr_compressthread* cache_writer() { return program_writer().get(); }

// ---- the writer ----

zvr_compressthread::zvr_compressthread(int32_t frame_wait_ms)
    : wxThread(wxTHREAD_JOINABLE), frame_wait_ms_(frame_wait_ms) {}

zvr_compressthread::~zvr_compressthread() {
  // The thread has to be gone first: it works in the two buffers and reports to the widget, both
  // of which are given up below.
  stop();
  {
    std::lock_guard<std::recursive_mutex> lock(task_mutex_);
    if (progress_) progress_->writer_gone();
    // Cleared under the lock after the widget has been told, so nothing here can reach it later.
    progress_ = nullptr;
  }
  release_buffers();
}

bool zvr_compressthread::start() {
  if (Create() != wxTHREAD_NO_ERROR) return false;
  SetPriority(10);
  return Run() == wxTHREAD_NO_ERROR;
}

void zvr_compressthread::stop() {
  // Delete makes TestDestroy return true in the thread and blocks until Entry has returned. A
  // thread that never ran is skipped, since there is nothing to wait for. Must be called from
  // another thread than the writer.
  if (IsRunning() || IsPaused()) Delete(nullptr, wxTHREAD_WAIT_BLOCK);
}

void zvr_compressthread::queue_frames(zvr_cached_media* medium, const std::vector<int32_t>& frames) {
  if (!medium) return;
  if (!media_kind::uses_cache_chunks(medium->get_type())) return;
  const long frame_count = medium->frame_count;
  // Held for the whole batch, so the writer cannot take a chunk while the list is half entered and
  // the total still incomplete.
  std::lock_guard<std::recursive_mutex> lock(task_mutex_);
  for (const int32_t frame : frames) {
    if (frame < 0 || frame >= frame_count) continue;
    const long first = chunk_first_frame(frame);
    // Reached only with a frame inside the medium, so a batch without a valid frame creates no
    // empty task.
    t_cachetask& task = tasks_[medium];
    // Several frames of one chunk count once, as the set holds the chunk's first frame. A chunk
    // already taken by the writer is no longer in the set; queued again, it adds to the total
    // again and is also processed again.
    if (task.chunks.insert(first).second) {
      // The last chunk adds just the frames that exist: with 10 frames left from its first one,
      // and more than 10 to a full chunk, the total grows by 10.
      task.total += static_cast<int>(std::min<long>(frame_count - first, k_chunk_frames));
      new_job_list();
    }
  }
}

void zvr_compressthread::queue_medium(zvr_cached_media* medium) {
  if (!medium) return;
  std::vector<int32_t> firsts;
  for (uint32_t f = 0; f < medium->frame_count; f += k_chunk_frames) firsts.push_back(static_cast<int32_t>(f));
  queue_frames(medium, firsts);
}

void zvr_compressthread::forget(zvr_cached_media* medium) {
  std::lock_guard<std::recursive_mutex> lock(task_mutex_);
  // The sum makes both erases run; a short-circuiting "or" would leave the medium's pointer in
  // ended_ whenever it was found in tasks_.
  const bool listed = tasks_.erase(medium) + ended_.erase(medium) > 0;
  if (listed) new_job_list();
  if (progress_) progress_->forget_medium(medium);
}

t_cachetask_map zvr_compressthread::tasks() const {
  std::lock_guard<std::recursive_mutex> lock(task_mutex_);
  return tasks_;
}

t_cachetask_map zvr_compressthread::job_list(uint64_t& number) const {
  std::lock_guard<std::recursive_mutex> lock(task_mutex_);
  // Number and list are copied under the same lock and so belong together; a caller can compare
  // numbers to see whether the set of jobs was renewed.
  number = job_list_;
  t_cachetask_map list = tasks_;
  // insert does not overwrite, so a medium present in both maps would show its running task.
  list.insert(ended_.begin(), ended_.end());
  return list;
}

void zvr_compressthread::new_job_list() {
  // The caller holds task_mutex_. Finished jobs stay visible only until a chunk is added or a
  // listed medium is forgotten; from then on the list counts as a new one.
  ended_.clear();
  ++job_list_;
}

void zvr_compressthread::set_suspended(zvr_cached_media* medium, bool suspended) {
  std::lock_guard<std::recursive_mutex> lock(task_mutex_);
  const auto found = tasks_.find(medium);
  // Looked at only when work is taken: a chunk already being written is finished. Unknown media
  // are ignored.
  if (found != tasks_.end()) found->second.suspended = suspended;
}

void zvr_compressthread::attach_progress(zvr_compressionprogress* widget) {
  std::lock_guard<std::recursive_mutex> lock(task_mutex_);
  progress_ = widget;
}

wxThread::ExitCode zvr_compressthread::Entry() {
  while (!TestDestroy()) {
    // Paces the polling; without it an empty queue would keep a core busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!cache_writer_editor_exists()) continue;
    zvr_cached_media* medium = nullptr;
    long first_frame = 0;
    if (!take_work(medium, first_frame)) continue;

    if (zvr_readcache(medium, static_cast<int32_t>(first_frame))) {
      // A good chunk is as good as a written one: it counts, so a complete
      // cache reaches its total.
      const long frames = std::min<long>(static_cast<long>(medium->frame_count) - first_frame, k_chunk_frames);
      // Kept at zero or above in case the medium's frame count has dropped below this chunk since
      // it was queued.
      count_done(medium, static_cast<int>(std::max<long>(frames, 0)));
      complete_if_done(medium);
      continue;
    }
    log_info_text("corrupt or missing cache, re-build");
    const t_chunk_result result = write_chunk(medium, first_frame);
    if (result == t_chunk_result::stopped) break;
    // A failed chunk is not retried, as it has already left the queue. Its uncounted frames keep
    // done below total, so the cache is not marked complete.
    if (result == t_chunk_result::written) complete_if_done(medium);
  }
  return nullptr;
}

bool zvr_compressthread::take_work(zvr_cached_media*& medium, long& first_frame) {
  std::lock_guard<std::recursive_mutex> lock(task_mutex_);
  for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
    t_cachetask& task = it->second;
    // Done before the suspension counts: a job suspended while its last
    // chunk was written has nothing left to hold back.
    if (task.chunks.empty()) {
      // The job is moved to the ended ones so that its final counts can still be shown. Erasing
      // invalidates the iterator, so this pass ends and the next one starts from the beginning.
      ended_[it->first] = task;
      tasks_.erase(it);
      return false;
    }
    // Only this medium is held back; the search goes on to the others.
    if (task.suspended) continue;
    // A medium still being opened keeps its chunks queued.
    if (it->first->opening) return false;
    medium = it->first;
    first_frame = *task.chunks.begin();
    // Taken out before it is processed, so queue_frames can enter the same chunk again in the
    // meantime.
    task.chunks.erase(task.chunks.begin());
    return true;
  }
  return false;
}

void zvr_compressthread::count_done(zvr_cached_media* medium, int frames) {
  int done = 0, total = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(task_mutex_);
    const auto found = tasks_.find(medium);
    if (found == tasks_.end()) return;  // forgotten meanwhile
    t_cachetask& task = found->second;
    task.done += frames;
    done = task.done;
    total = task.total;
    // Called under the lock, so the widget cannot be detached or told to forget the medium during
    // the call. It must not wait for another thread that needs task_mutex_.
    if (progress_) progress_->show_progress(medium, done, total);
  }
  // Sent after the lock is released, so a slow sender does not block those who queue or list
  // tasks. The value is the finished share: 30 of 120 frames gives 0.25.
  send_cache_status("compressionstatus", medium->filename.GetFullPath(),
                    total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.0f);
}

void zvr_compressthread::complete_if_done(zvr_cached_media* medium) {
  std::lock_guard<std::recursive_mutex> lock(task_mutex_);
  const auto found = tasks_.find(medium);
  // The task is still listed even after its last chunk, because only the next take_work, on this
  // same thread, moves it away.
  if (found != tasks_.end() && found->second.done == found->second.total) medium->set_cache_complete(true);
}

bool zvr_compressthread::reserve(t_work_buffer& buffer, std::size_t need) {
  if (buffer.data && buffer.capacity >= need) return true;
  // The old block goes before the new one is requested, so both are never needed at once. Its
  // contents are lost, which is fine because each frame fills the buffers afresh. On failure the
  // capacity becomes 0 and the next call tries again.
  heap_->release(buffer.data);
  buffer.data = heap_->cachemalloc(need);
  buffer.capacity = buffer.data ? need : 0;
  return buffer.data != nullptr;
}

void zvr_compressthread::release_buffers() {
  heap_->release(buffer_a_.data);
  heap_->release(buffer_b_.data);
  buffer_a_ = t_work_buffer{};
  buffer_b_ = t_work_buffer{};
}

void zvr_compressthread::report_failed_chunk(zvr_cached_media* medium, long first_frame, const wxString& path,
                                             bool remove) {
  log_error(wxString("Compression of ") + medium->filename.GetName() +
            wxString::Format(" frames %ld-%ld failed.\n", first_frame, first_frame + k_chunk_frames - 1) +
            "Built in encoder failed. Please use the standalone encoder.");
  if (remove && !path.empty()) std::remove(path.fn_str());
  // For this word the value is the chunk's first frame number, not a share.
  send_cache_status("compressionfailed", medium->filename.GetFullPath(), static_cast<float>(first_frame));
}

zvr_compressthread::t_chunk_result zvr_compressthread::write_chunk(zvr_cached_media* medium, long first_frame) {
  wxFileName chunk_name = medium->cache_folder;
  make_cache_chunk_name(chunk_name, static_cast<int32_t>(first_frame));
  const wxString path = chunk_name.GetFullPath();

  int32_t width = 0, height = 0, frame_count = 0;
  int64_t dxt_frame_size = 0;
  float ms_per_frame = 0.0f;
  {
    // Copied together under the lock, so that header, buffer sizes and every frame of the chunk
    // rest on the same dimensions.
    std::lock_guard<std::recursive_mutex> lock(medium->frame_mutex);
    width = static_cast<int32_t>(medium->width);
    height = static_cast<int32_t>(medium->height);
    frame_count = static_cast<int32_t>(medium->frame_count);
    dxt_frame_size = medium->dxt_frame_size;
    ms_per_frame = medium->frame_time;
  }
  const bool lossless = medium->is_lossless();

  // Written under a partial name and renamed when whole: a chunk cut by a
  // crash never carries the chunk's name.
  zvr_replacing_file file(to_bytes(path));
  if (!file.is_open()) {
    // Reported, and the writer goes on: a folder that cannot take this chunk
    // must not end the cache writing of every other medium.
    log_error(wxString("compressor: cannot write cache file ") + path);
    report_failed_chunk(medium, first_frame, path, false);
    return t_chunk_result::failed;
  }
  set_cache_writelock_path(path);

  // Every way out of a failed chunk: partial file removed, lock released, frames unmarked, report.
  auto fail = [&]() {
    file.discard();
    set_cache_writelock_path(k_no_writelocked_file);
    mark_chunk_frames(medium, first_frame, frame_count, 0);
    report_failed_chunk(medium, first_frame, path, false);
    release_buffers();
    return t_chunk_result::failed;
  };

  const int32_t records = static_cast<int32_t>(std::min<long>(frame_count - first_frame, k_chunk_frames));
  // The reader sets the medium's packing flags from this codec, so the digit has to agree with the
  // form the frames are packed in below.
  const char codec[4] = {'z', 'v', 'r', lossless ? '5' : '6'};
  const t_cacheheader header =
      make_cache_header(k_chunk_build_main, static_cast<int32_t>(wxGetLocalTime()), records, codec, width, height,
                        static_cast<int32_t>(ms_per_frame * 1000.0f), to_bytes(medium->filename.GetFullName()));
  const std::vector<uint8_t> header_bytes = encode_cache_header(header);
  if (std::fwrite(header_bytes.data(), 1, header_bytes.size(), file.stream()) != header_bytes.size()) return fail();
  long record_offset = k_chunk_first_record;

  // A holds the frame as it is packed; B the raw frame before DXT encoding,
  // then the packed stream, which can be larger than the frame it packs.
  const std::size_t raw_size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
  const std::size_t encoded_size = static_cast<std::size_t>(blockpack_dxt5_size(width, height));
  const std::size_t dxt_size = static_cast<std::size_t>(std::max<int64_t>(dxt_frame_size, 0));
  // A lossy frame may come from the slot's own DXT data or from the encoder here, and the two
  // sizes can differ; the buffer must take the larger.
  const std::size_t packed_size = lossless ? raw_size : std::max(encoded_size, dxt_size);
  const std::size_t need_a = std::max(raw_size, packed_size);
  const std::size_t need_b =
      std::max(raw_size, static_cast<std::size_t>(blockpack_compress_bound(static_cast<long>(packed_size), 1)));
  // A medium without width or height gives a raw size of 0 and fails here, before any frame is
  // touched.
  if (raw_size == 0 || !reserve(buffer_a_, need_a) || !reserve(buffer_b_, need_b)) {
    log_error("compressor: no memory allocable");
    release_buffers();
    return fail();
  }
  unsigned char* const a = static_cast<unsigned char*>(buffer_a_.data);
  unsigned char* const b = static_cast<unsigned char*>(buffer_b_.data);

  mark_chunk_frames(medium, first_frame, frame_count, 1);

  for (int32_t i = 0; i < k_chunk_frames; ++i) {
    if (TestDestroy()) return t_chunk_result::stopped;
    const int32_t n = static_cast<int32_t>(first_frame) + i;
    if (n >= frame_count) break;

    try {
      medium->loadFrame(n, 4);
    } catch (...) {
      log_error("compressor: _crm->loadFrame crashed, restart recommended");
      return fail();
    }
    zvr_cachedmediaframe* slot = medium->get_frame(n);
    if (!slot) return fail();
    const auto started = std::chrono::steady_clock::now();
    auto waited_ms = [&] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
          .count();
    };
    // The format is checked before the clock, so a frame that is already there costs no delay. The
    // wait runs in steps of 100 ms and can overshoot: a limit of 250 ends after about 300.
    while (slot_format(slot) == frameformat_none && waited_ms() < frame_wait_ms_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (TestDestroy()) return t_chunk_result::stopped;
    }
    // Asked once more, because the frame may have arrived during the last sleep; its value also
    // picks the branch below.
    const t_frameformat format = slot_format(slot);
    if (format == frameformat_none) {
      log_info_text(wxString::Format("no frame data during compression of frame %d", n) + path);
      return fail();
    }

    // The frame in the form it is packed: raw pixels, DXT blocks the slot
    // already holds, or DXT5 blocks encoded here from the raw frame.
    std::size_t length = 0;
    bool have_frame = false;
    if (lossless) {
      length = raw_size;
      have_frame = slot->unpack(a, raw_size);
    } else if (format == frameformat_dxt1 || format == frameformat_dxt5 || format == frameformat_dxt5_sliced) {
      length = dxt_size;
      // A medium with no known DXT size cannot be unpacked this way and counts as having no frame.
      have_frame = dxt_size > 0 && slot->unpack(a, dxt_size);
    } else {
      // The raw frame goes to B because the encoder writes its blocks to A, from where all three
      // forms are packed.
      have_frame = slot->unpack(b, raw_size);
      if (have_frame) {
        mt_flip_it_bgra(b, static_cast<long>(raw_size));  // the encoders take RGBA
        encode_dxt5(b, a, width, height);
        length = encoded_size;
      }
    }
    if (!have_frame) {
      log_info_text(wxString::Format("no frame data during compression of frame %d", n) + path);
      return fail();
    }

    const long written =
        mt_compress(a, static_cast<long>(length), b, static_cast<long>(buffer_b_.capacity), 1);
    if (written <= 0) return fail();
    // Each record is a 4-byte offset of the following record, then the packed bytes. With 1000
    // packed bytes at offset p, the next record starts at p + 1004; the last record points at the
    // end of the data.
    const long next = record_offset + 4 + written;
    if (std::fseek(file.stream(), record_offset, SEEK_SET) != 0 ||
        !write_int32_le(file.stream(), static_cast<int32_t>(next)) ||
        std::fwrite(b, 1, static_cast<std::size_t>(written), file.stream()) != static_cast<std::size_t>(written))
      return fail();
    record_offset = next;

    // Large raw frames leave their slot as soon as they are packed; otherwise a whole chunk of
    // them could sit in memory at once.
    if (static_cast<int64_t>(raw_size) > k_release_frame_bytes) slot->setData(nullptr, 0, frameformat_none);
    // Counted frame by frame, so the progress also moves within a chunk.
    count_done(medium, 1);
  }

  // Whole and in place before the lock lets readers at the file.
  if (!file.commit(file.mode_for_target())) return fail();
  set_cache_writelock_path("nowritelockedfile");
  mark_chunk_frames(medium, first_frame, frame_count, 0);
  release_buffers();
  return t_chunk_result::written;
}
