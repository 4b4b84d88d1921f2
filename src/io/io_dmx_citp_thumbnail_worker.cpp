/*
 * Turns queued thumbnail jobs into finished network messages. Callers append with submit and
 * collect with take_finished, while run, on the worker's thread, takes one job at a time and has
 * build_ethn make each picture's message. One mutex guards both queues and the two flags; run
 * gives it up while a picture is built and while it waits for work.
 */
#include "io/io_dmx_citp_thumbnail_worker.h"

#include <utility>

#include <wx/log.h>

#include "core/logging.h"
#include "filebrowser/file_info.h"
#include "io/io_dmx_citp_jpeg.h"
#include "platform/thread_priority.h"

namespace zvr_citp {
citp_packet_stream elup_packet(uint8_t library_type, uint8_t library_number, uint8_t update_flags) {
  citp_packet_stream out;
  // Room for the header comes first, and write_msex_header is called only once the body is
  // complete. build_ethn keeps the same order.
  out.write_zeros(CITP_MSEX_Header::size);
  out.write_u8(library_type);
  out.write_u8(library_number);
  out.write_u8(update_flags);
  write_msex_header(out, citp_content_type("ELUp"));
  return out;
}
}  // namespace zvr_citp

namespace {

// The EThn of one entry; false when no JPEG of the size fits the message.
bool build_ethn(const t_citp_thumbnail_job& job, const t_citp_thumbnail_entry& entry, citp_packet_stream& out) {
  zvr_fileinfo record;
  if (!entry.path.empty()) {
    record = browser_fileinfo(entry.path);
    if (!record.valid) wxLogDebug("zvr_iodmx_citp_mediaserver::On_Get_Element_Thumbnail_Message: no ");
  }
  // An entry without a path arrives here with a default record; whenever no thumbnail loads, the
  // label is drawn instead, so the console still gets a picture.
  if (!zvr_fileinfo::load_thumbnail(record)) make_text_thumbnail(record, entry.label);
  const std::vector<uint8_t> jpeg = zvr_citp::encode_bgr_jpeg(
      record.pixels.get(), record.pixels ? record.pixel_bytes : 0, static_cast<int32_t>(record.thumb_width),
      static_cast<int32_t>(record.thumb_height), job.width, job.height);
  if (jpeg.empty()) return false;
  out.write_zeros(CITP_MSEX_Header::size);
  out.write_u8(job.library_type);
  out.write_u8(job.library_number);
  out.write_u8(entry.element);
  out.write_bytes("JPEG", 4);
  out.write_u16(static_cast<uint16_t>(job.width));
  out.write_u16(static_cast<uint16_t>(job.height));
  // The count has 16 bits: 65535 is the largest it can carry, and the cast would cut a bigger one
  // without notice.
  out.write_u16(static_cast<uint16_t>(jpeg.size()));
  out.write_bytes(jpeg.data(), jpeg.size());
  write_msex_header(out, citp_content_type("EThn"));
  return true;
}

}  // namespace

zvr_citp_thumbnail_worker::zvr_citp_thumbnail_worker() : thread_([this] { run(); }) {}

zvr_citp_thumbnail_worker::~zvr_citp_thumbnail_worker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so the change cannot fall between run's test of the flag and its going
    // to sleep, where the wake-up would be lost.
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool zvr_citp_thumbnail_worker::submit(t_citp_thumbnail_job job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only jobs not yet started count: run has already removed the one in work, so 64 can wait
    // beside it.
    if (jobs_.size() >= max_waiting_jobs) return false;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

std::vector<citp_packet_stream> zvr_citp_thumbnail_worker::take_finished() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<citp_packet_stream> out(std::make_move_iterator(finished_.begin()),
                                      std::make_move_iterator(finished_.end()));
  finished_.clear();
  return out;
}

bool zvr_citp_thumbnail_worker::idle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_.empty() && finished_.empty() && !working_;
}

void zvr_citp_thumbnail_worker::run() {
  // Encoding is background work: the frame comes first.
  zvr_platform::make_background_thread("zvr-citp-thumbs");
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    const t_citp_thumbnail_job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Set under the same lock as the removal, so idle never sees an empty queue while the job is
    // still to be done.
    working_ = true;
    for (const t_citp_thumbnail_entry& entry : job.entries) {
      if (entry.update_flags != 0) {
        finished_.push_back(zvr_citp::elup_packet(1, job.library_number, entry.update_flags));
        // Leaves with the mutex still held, as the line that clears working_ needs.
        break;
      }
      // Loading and encoding are slow; submit, take_finished and idle would block meanwhile. The
      // job is a local copy, so its entries can be read without the lock.
      lock.unlock();
      citp_packet_stream ethn;
      const bool built = build_ethn(job, entry, ethn);
      if (!built)
        log_info_text(wxString::Format("CITP: no thumbnail of %d x %d for element %d of library %d fits an EThn",
                                       job.width, job.height, static_cast<int>(entry.element),
                                       static_cast<int>(job.library_number)));
      lock.lock();
      // The flag may have changed while unlocked; the picture just built is then dropped.
      if (stop_) return;
      if (built) finished_.push_back(std::move(ethn));
    }
    working_ = false;
  }
}
