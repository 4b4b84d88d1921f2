#include "app/frame_clock.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <wx/event.h>

#include "app/canvas_events.h"
#include "core/show_framerate.h"
#include "core/zvr_clock.h"

std::atomic<bool> zvr_frame_busy{false};
std::atomic<int32_t> zvr_pending_ticks{0};
std::atomic<double> zvr_tick_stamp{0.0};

double zvr_frame_clock_now_ms() { return zvr_clock::now_ms(); }

namespace {

constexpr int32_t k_pending_polls = 100;
constexpr double k_early_ms = 2.0;
constexpr double k_backstep_ms = 1000.0;
constexpr double k_poll_ms = 1.0;

// Written by a benchmark before it starts a clock, read by every clock thread.
std::atomic<bool> g_eager_polling{false};

}  // namespace

void zvr_frame_schedule::set_eager_polling(bool on) { g_eager_polling = on; }

bool zvr_frame_schedule::poll() {
  idle_ms_ = k_poll_ms;
  if (zvr_frame_busy.load()) return false;
  if (zvr_pending_ticks.load() > 0) {
    if (pending_countdown_-- > 0) return false;
    zvr_pending_ticks.store(0);  // never handled: forget it
  }
  pending_countdown_ = k_pending_polls;

  const double now = zvr_frame_clock_now_ms();
  if (!have_reading_) {
    have_reading_ = true;
    last_tick_ms_ = now;
  }
  const bool stepped_back = last_tick_ms_ - now > k_backstep_ms;
  if (stepped_back) last_tick_ms_ = now;

  const bool eager = g_eager_polling.load(std::memory_order_relaxed);
  // Read again after a while, and after the clock stepped back.
  bool fresh = false;
  if (!have_rate_ || eager || now - rate_read_ms_ >= rate_refresh_ms || now < rate_read_ms_) {
    read_rate(now);
    fresh = true;
  }
  if (!stepped_back && due(now) && !fresh) {
    // Checked against the setting itself before posting, so that a lower
    // rate acts at the next tick; a higher one acts within the refresh.
    read_rate(now);
  }
  // Never asleep past the next read of the rate.
  const double until_read = std::max(rate_read_ms_ + rate_refresh_ms - now, k_poll_ms);
  if (framerate_ <= 0) {  // no period: the canvas stands still
    if (!eager) idle_ms_ = std::min(max_idle_ms, until_read);
    return false;
  }
  const double period = 1000.0 / static_cast<double>(framerate_);
  if (!stepped_back && due(now)) {
    const double next = last_tick_ms_ + period;
    const double stamp = std::max(now, next);
    zvr_tick_stamp.store(stamp);
    last_tick_ms_ = std::max(stamp - period, next);
    return true;  // pending from now on: poll again in 1 ms
  }
  // Due once more than period - lead has passed since the last tick; wake
  // one poll before that.
  if (!eager) {
    const double until_due = last_tick_ms_ + period - k_early_ms - now;
    idle_ms_ = std::clamp(until_due - k_poll_ms, k_poll_ms, std::min(max_idle_ms, until_read));
  }
  return false;
}

void zvr_frame_schedule::read_rate(double now) {
  framerate_ = configured_framerate();
  rate_read_ms_ = now;
  have_rate_ = true;
}

bool zvr_frame_schedule::due(double now) const {
  if (framerate_ <= 0) return false;
  const double period = 1000.0 / static_cast<double>(framerate_);
  const double elapsed = now - last_tick_ms_;
  const double lead = elapsed < 0.0 ? k_early_ms : elapsed + k_early_ms;
  return lead > period;
}

zvr_timer::zvr_timer(wxEvtHandler* target) : wxThread(wxTHREAD_JOINABLE), target_(target) {
  if (Create() == wxTHREAD_NO_ERROR) Run();
}

zvr_timer::~zvr_timer() {
  {
    const std::lock_guard<std::mutex> lock(wake_mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Asks the loop to stop and joins it, dispatching no events meanwhile.
  Delete(nullptr, wxTHREAD_WAIT_BLOCK);
}

wxThread::ExitCode zvr_timer::Entry() {
  // The loop ends only through TestDestroy, inside Delete: a thread that
  // left on its own before Delete would never be joined.
  while (!TestDestroy()) {
    {
      std::unique_lock<std::mutex> lock(wake_mutex_);
      if (stopping_) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // Delete is on its way
        continue;
      }
    }
    if (schedule_.poll()) {
      if (target_) target_->QueueEvent(new wxCommandEvent(zvr_evt_frame_tick, wxID_ANY));
      zvr_pending_ticks.fetch_add(1);
    }
    const auto idle = std::chrono::duration<double, std::milli>(schedule_.idle_ms());
    std::unique_lock<std::mutex> lock(wake_mutex_);
    wake_.wait_for(lock, idle, [this] { return stopping_; });
  }
  return nullptr;
}
