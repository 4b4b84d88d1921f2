#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "io/io_dmx_citp_thumbnail_worker.h"
#include "net/msex_handler.h"

class zvr_iodmx;
struct zvr_fileinfo;

// Per library number its elements: element 0 is the clear-clip entry (the
// empty string), then a file's full path or a live device's name.
using t_footage_elements = std::map<int32_t, wxString>;
using t_footage_libraries = std::map<int32_t, t_footage_elements>;

// The program as a CITP/MSEX media server: answers a console's requests
// from the footage library model, sends the layer status, and keeps the
// model in step with the footage folder from a worker thread that crawls
// every 2500 ms. The worker and the thumbnail thread run at the lowest
// priority the system has.
//
// Threads: the console callbacks and send_layer_status run on the main
// thread (the peer's poll and the DMX dispatch); the worker only crawls.
// The model is process-wide and lives under library_mutex.
class zvr_iodmx_citp_mediaserver : public CITP_Mediaserver {
 public:
  // Registers with the peer for "MSEX" and "PINF" and starts the worker.
  zvr_iodmx_citp_mediaserver(CITP_Peer* peer, zvr_iodmx* device);
  // Stops the worker (within one 250 ms sleep, or at the next entry of a
  // running walk) and joins it.
  ~zvr_iodmx_citp_mediaserver() override;

  // ---- console callbacks (io_dmx_citp_replies.cpp, io_dmx_citp_thumbnail.cpp) ----
  void On_Get_Media_Library_Information_Message(std::uint8_t library_count, std::uint32_t library_numbers_word,
                                                const std::vector<std::uint8_t>& library_numbers) override;
  void On_Get_Effect_Library_Information_Message(std::uint8_t, std::uint32_t,
                                                 const std::vector<std::uint8_t>&) override {}
  void On_Get_Media_Information_Message(std::uint8_t library_number, std::uint8_t element_count,
                                        std::uint32_t element_numbers_word,
                                        const std::vector<std::uint8_t>& element_numbers) override;
  void On_Get_Effect_Information_Message(std::uint8_t, std::uint8_t, std::uint32_t,
                                         const std::vector<std::uint8_t>&) override {}
  void On_Get_Element_Thumbnail_Message(const citp_message& message) override;
  void On_Receive_PNam_Message(const citp_message& message) override;
  // LSta of the first citp_layercount preload places (io_dmx_citp_layer_status.cpp).
  void send_layer_status() override;
  // ELUp: library type, library number, update flags.
  bool send_elup(std::uint8_t library_type, std::uint8_t library_number, std::uint8_t update_flags);
  // What the worker threads finished for the console: the thumbnails in
  // request order, and the library list that waited for a crawl. The DMX
  // dispatch calls it every frame after the peer's poll.
  void send_pending_replies();
  // No thumbnail request waiting, in work or unsent (tests, benchmarks).
  bool thumbnails_idle() const { return thumbnails_.idle(); }

  // Thumbnails larger than this per side are answered at this size (in the
  // proportions asked), with a note; a side of 0 is refused.
  static constexpr int32_t max_thumbnail_side = 512;

  // ---- footage library model (io_dmx_citp_library.cpp) ----
  static t_footage_libraries footage_libraries;          // under library_mutex
  static std::map<int32_t, wxString> footage_library_paths;  // under library_mutex
  static std::recursive_mutex library_mutex;

  // One crawl of "media_base_lib_path" under "/windows/misc/preload". The
  // walk itself runs without library_mutex, so the main thread's readers
  // wait only while its result goes in; a stopped walk changes nothing.
  // Runs on the worker; a library request on an empty model has it crawl
  // at once and is answered when that crawl is done.
  void thread_crawl_footage_library();
  // The folder name (after the last separator) contains "live", case-sensitively.
  static bool is_live_folder(const wxString& path);
  // The caller holds library_mutex.
  static bool is_live_library(int32_t library);
  // The element's string, or empty when the model has no such entry. Any thread.
  static wxString element_path(int32_t library, int32_t element);
  // Empties the model (a new footage folder was chosen). Any thread.
  static void clear_footage_libraries();

  // The names of the open live capture devices, in the media cache's order;
  // tests put their own list in. Called by the crawl, on any thread.
  using t_live_device_source = std::function<std::vector<wxString>()>;
  static void set_live_device_source(t_live_device_source source);

  zvr_iodmx* device() const { return device_; }

 private:
  // The worker: every 250 ms adds to the process-wide tick and crawls when
  // it reaches a multiple of 2500 once the start-up is complete.
  void Entry();
  bool TestDestroy() const { return stop_.load(); }
  // ELUp for each library when announce, then ELIn; under library_mutex.
  void send_library_information(bool announce);

  zvr_iodmx* const device_;  // not owned
  // GETh answers: the callback queues, its thread encodes, the main thread sends.
  zvr_citp_thumbnail_worker thumbnails_;
  std::atomic<bool> stop_{false};  // main thread writes (destructor); the worker reads
  // A library request found the model empty: the main thread asks the
  // worker for a crawl at once and answers when crawls_done_ passes
  // crawl_wanted_ (both main thread writes / worker writes, read by both).
  std::atomic<bool> crawl_requested_{false};
  std::atomic<uint64_t> crawls_done_{0};
  uint64_t crawl_wanted_ = 0;     // main thread
  int32_t waiting_requests_ = 0;  // main thread: library requests to answer then
  std::mutex wake_mutex_;          // guards nothing but the wake-up below
  std::condition_variable wake_;   // cuts the worker's sleep short: a crawl request, the end
  std::thread worker_;             // last: starts once everything above exists
};

// The parts of a CITP reply that are pure arithmetic, for the replies and tests.
namespace zvr_citp {
// The first DMX channel of each layer SInf announces.
std::vector<int32_t> layer_first_channels(int32_t layer_count, int32_t channels_per_layer, bool ultra,
                                          int32_t cue, int32_t master, int32_t track, int32_t mapping,
                                          int32_t soft_mapping);
// Major and minor number of a version text such as "5.2.22" (5 and 2).
void version_numbers(const wxString& version, int32_t& major, int32_t& minor);
// MediaVersionTimestamp of a file modified at that time: all bits set when
// it is not a signed 32-bit count of seconds.
std::uint64_t version_timestamp(int64_t modified);
// A text cut so that its UTF-16 form with the terminator fits 1024 bytes.
wxString fit_ucs2(const wxString& text);
// A thumbnail size whose longer side is at most largest, in the proportions
// of width x height (each side at least 1); unchanged when it fits.
std::pair<int32_t, int32_t> fit_thumbnail_size(int32_t width, int32_t height, int32_t largest);
}  // namespace zvr_citp
