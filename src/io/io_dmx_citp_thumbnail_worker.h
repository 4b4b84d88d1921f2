#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/string.h>

#include "net/citp_packets.h"

// One element of a GETh, as the request found it in the footage model.
struct t_citp_thumbnail_entry {
  uint8_t element = 0;
  wxString path;              // the file; empty for the clear-clip entry and live devices
  wxString label;             // the placeholder's text when the file has no thumbnail
  uint8_t update_flags = 0;   // not 0: an ELUp with these flags, and the request ends here
};

// A GETh to answer: its entries in request order.
struct t_citp_thumbnail_job {
  uint8_t library_type = 1;
  uint8_t library_number = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<t_citp_thumbnail_entry> entries;
};

// Loads, rescales and JPEG-encodes thumbnails on a thread of its own, so a
// console browsing a library costs the frame only the sending. Replies come
// out in the order of the requests and of their entries.
class zvr_citp_thumbnail_worker {
 public:
  // Requests waiting at most; a console that asks faster loses the surplus.
  static constexpr std::size_t max_waiting_jobs = 64;

  zvr_citp_thumbnail_worker();
  // Ends after the thumbnail in work; jobs not started are dropped.
  ~zvr_citp_thumbnail_worker();
  zvr_citp_thumbnail_worker(const zvr_citp_thumbnail_worker&) = delete;
  zvr_citp_thumbnail_worker& operator=(const zvr_citp_thumbnail_worker&) = delete;

  // Any thread. False (nothing queued) when max_waiting_jobs are waiting.
  bool submit(t_citp_thumbnail_job job);
  // The finished EThn and ELUp messages, oldest first. Any thread.
  std::vector<citp_packet_stream> take_finished();
  // Nothing waiting, in work or finished and not taken.
  bool idle() const;

 private:
  void run();

  mutable std::mutex mutex_;       // guards everything below but the thread
  std::condition_variable wake_;   // a job came, or the end
  std::deque<t_citp_thumbnail_job> jobs_;
  std::deque<citp_packet_stream> finished_;
  bool working_ = false;  // a job is taken and not all of it finished
  bool stop_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

namespace zvr_citp {
// ELUp: LibraryType, LibraryNumber, UpdateFlags after the MSEX header.
citp_packet_stream elup_packet(uint8_t library_type, uint8_t library_number, uint8_t update_flags);
}  // namespace zvr_citp
