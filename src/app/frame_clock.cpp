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

}  // namespace

bool zvr_frame_schedule::poll() {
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
  if (last_tick_ms_ - now > k_backstep_ms) {
    last_tick_ms_ = now;
    return false;
  }
  const int framerate = configured_framerate();
  if (framerate <= 0) return false;  // no period: the canvas stands still
  const double period = 1000.0 / static_cast<double>(framerate);
  const double elapsed = now - last_tick_ms_;
  const double lead = elapsed < 0.0 ? k_early_ms : elapsed + k_early_ms;
  if (lead <= period) return false;

  const double next = last_tick_ms_ + period;
  const double stamp = std::max(now, next);
  zvr_tick_stamp.store(stamp);
  last_tick_ms_ = std::max(stamp - period, next);
  return true;
}

zvr_timer::zvr_timer(wxEvtHandler* target) : wxThread(wxTHREAD_JOINABLE), target_(target) {
  if (Create() == wxTHREAD_NO_ERROR) Run();
}

zvr_timer::~zvr_timer() {
  // Asks the loop to stop and joins it, dispatching no events meanwhile.
  Delete(nullptr, wxTHREAD_WAIT_BLOCK);
}

wxThread::ExitCode zvr_timer::Entry() {
  while (!TestDestroy()) {
    if (schedule_.poll()) {
      if (target_) target_->QueueEvent(new wxCommandEvent(zvr_evt_frame_tick, wxID_ANY));
      zvr_pending_ticks.fetch_add(1);
    }
    std::this_thread::sleep_for(std::chrono::nanoseconds(1000000));
  }
  return nullptr;
}
