#include "io/io_dmx_citp_mediaserver.h"

#include <chrono>

#include "core/process_state.h"
#include "platform/thread_priority.h"

namespace {
// Milliseconds of worker sleep so far, over every worker the process ran:
// a rebuilt server keeps the crawl rhythm. Workers write, one at a time.
std::atomic<int64_t> g_worker_tick{0};
constexpr int64_t k_sleep_ms = 250;
constexpr int64_t k_crawl_period_ms = 2500;
}  // namespace

zvr_iodmx_citp_mediaserver::zvr_iodmx_citp_mediaserver(CITP_Peer* peer, zvr_iodmx* device)
    : CITP_Mediaserver(peer), device_(device), worker_([this] { Entry(); }) {}

zvr_iodmx_citp_mediaserver::~zvr_iodmx_citp_mediaserver() {
  {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    stop_.store(true);
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void zvr_iodmx_citp_mediaserver::Entry() {
  // Crawls are background work: the frame and the console replies come first.
  zvr_platform::make_background_thread("zvr-citp-crawl");
  while (!TestDestroy()) {
    bool requested = false;
    {
      std::unique_lock<std::mutex> lock(wake_mutex_);
      requested = wake_.wait_for(lock, std::chrono::milliseconds(k_sleep_ms),
                                 [this] { return stop_.load() || crawl_requested_.load(); });
    }
    if (TestDestroy()) break;
    if (requested) {
      // A console waits for the list: now, start-up or not, and off the tick.
      crawl_requested_ = false;
      thread_crawl_footage_library();
      ++crawls_done_;
      continue;
    }
    const int64_t tick = g_worker_tick.fetch_add(k_sleep_ms) + k_sleep_ms;
    if (tick % k_crawl_period_ms == 0 && zvr_startup_complete.load()) {
      thread_crawl_footage_library();
      ++crawls_done_;
    }
  }
}
