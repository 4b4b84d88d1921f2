#include "app/frame_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <wx/app.h>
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

// A timed wait returns at its deadline or a little after: this much past
// the moment a tick becomes due, so that the poll finds it due.
constexpr double k_due_margin_ms = 0.05;
// The shortest sleep, for a clock that lags the wait's own.
constexpr double k_min_sleep_ms = 0.25;

// Written by a benchmark before it starts a clock, read by every clock thread.
std::atomic<zvr_frame_schedule::polling> g_polling{zvr_frame_schedule::polling::sleeps};

// The end of each frame, counted, for a clock thread that sleeps until one.
// All under mutex, on whose condition the clock threads wait. frame_ends:
// written by the frame handler (main thread), read by clock threads.
// waiting: clock threads that a frame's end would wake, written by them;
// without one the handler signals nobody (a signal wakes every waiter, even
// one sleeping only until its next tick).
// turn_owed: set by the handler at a frame's end, cleared by the toolkit's
// turn (main thread) or by a clock thread whose wait for it ran out; read
// without the lock first so that an idle event costs no lock when nothing is owed.
struct frame_end_signal {
  std::mutex mutex;
  std::condition_variable ended;
  uint64_t frame_ends = 0;
  int waiting = 0;
  std::atomic<bool> turn_owed{false};
};

frame_end_signal& frame_end() {
  static frame_end_signal signal;
  return signal;
}

}  // namespace

void zvr_frame_clock_frame_ended() {
  frame_end_signal& signal = frame_end();
  bool wake = false;
  {
    const std::lock_guard<std::mutex> lock(signal.mutex);
    ++signal.frame_ends;
    signal.turn_owed = true;
    wake = signal.waiting > 0;
  }
  if (wake) signal.ended.notify_all();
}

void zvr_frame_clock_toolkit_turn() {
  frame_end_signal& signal = frame_end();
  if (!signal.turn_owed.load()) return;
  bool wake = false;
  {
    const std::lock_guard<std::mutex> lock(signal.mutex);
    signal.turn_owed = false;
    wake = signal.waiting > 0;
  }
  if (wake) signal.ended.notify_all();
}

void zvr_frame_schedule::set_polling(polling mode) { g_polling = mode; }

zvr_frame_schedule::polling zvr_frame_schedule::polling_mode() { return g_polling.load(); }

bool zvr_frame_schedule::poll(int32_t polls) {
  polls = std::max<int32_t>(polls, 1);
  idle_ms_ = k_poll_ms;
  plan_ = {max_idle_ms, true};  // a frame runs: until it ends
  if (zvr_frame_busy.load()) return false;
  if (zvr_pending_ticks.load() > 0) {
    if (pending_countdown_ >= polls) {
      pending_countdown_ -= polls;
      // Until the handler has taken it, or until the poll that forgets it.
      plan_ = {static_cast<double>(pending_countdown_ + 1) * k_poll_ms, true};
      return false;
    }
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

  const bool eager = g_polling.load(std::memory_order_relaxed) == polling::eager;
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
    plan_ = {std::min(max_idle_ms, until_read), false};
    return false;
  }
  const double period = 1000.0 / static_cast<double>(framerate_);
  const bool post = !stepped_back && due(now);
  if (post) {
    const double next = last_tick_ms_ + period;
    const double stamp = std::max(now, next);
    zvr_tick_stamp.store(stamp);
    last_tick_ms_ = std::max(stamp - period, next);
  }
  // Due once more than period - lead has passed since the last tick.
  const double until_due = last_tick_ms_ + period - k_early_ms - now;
  if (post) {
    // Pending from now on: the countdown runs. When the next tick is due at
    // once (a late one), only the handler taking this one lets it go out.
    const double countdown_ms = static_cast<double>(pending_countdown_ + 1) * k_poll_ms;
    if (until_due <= 0.0)
      plan_ = {countdown_ms, true};
    else
      plan_ = {std::min({until_due + k_due_margin_ms, countdown_ms, until_read}), false};
    return true;  // by the Part's cadence: poll again in 1 ms
  }
  plan_ = {std::clamp(until_due + k_due_margin_ms, k_min_sleep_ms, std::min(max_idle_ms, until_read)), false};
  // By the Part's cadence: wake one poll before the tick can be due.
  if (!eager) idle_ms_ = std::clamp(until_due - k_poll_ms, k_poll_ms, std::min(max_idle_ms, until_read));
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
  if (wxTheApp) {
    wxTheApp->Bind(wxEVT_IDLE, &zvr_timer::on_idle, this);
    idle_bound_ = true;
  }
  if (Create() == wxTHREAD_NO_ERROR) Run();
}

void zvr_timer::on_idle(wxIdleEvent& event) {
  event.Skip();  // the windows' own idle work goes on
  zvr_frame_clock_toolkit_turn();
}

zvr_timer::~zvr_timer() {
  frame_end_signal& signal = frame_end();
  {
    const std::lock_guard<std::mutex> lock(signal.mutex);
    stopping_ = true;
  }
  signal.ended.notify_all();
  // Asks the loop to stop and joins it, dispatching no events meanwhile.
  Delete(nullptr, wxTHREAD_WAIT_BLOCK);
  if (idle_bound_ && wxTheApp) wxTheApp->Unbind(wxEVT_IDLE, &zvr_timer::on_idle, this);
}

wxThread::ExitCode zvr_timer::Entry() {
  // The loop ends only through TestDestroy, inside Delete: a thread that
  // left on its own before Delete would never be joined.
  using steady = std::chrono::steady_clock;
  frame_end_signal& signal = frame_end();
  auto last_poll = steady::now();
  bool first = true;
  while (!TestDestroy()) {
    uint64_t ends_seen = 0;
    {
      std::unique_lock<std::mutex> lock(signal.mutex);
      if (stopping_) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // Delete is on its way
        continue;
      }
      // Read before the poll: a frame that ends after it still wakes the wait.
      ends_seen = signal.frame_ends;
    }
    {
      // The toolkit's turn after a frame: what waited (clicks, keys, a
      // resize) is served before the next tick, however long the frames take.
      std::unique_lock<std::mutex> lock(signal.mutex);
      if (signal.turn_owed.load() && !stopping_) {
        ++signal.waiting;
        signal.ended.wait_for(lock, std::chrono::duration<double, std::milli>(k_toolkit_turn_bound_ms),
                              [&] { return stopping_ || !signal.turn_owed.load(); });
        --signal.waiting;
        signal.turn_owed = false;
      }
    }
    using polling = zvr_frame_schedule::polling;
    const polling mode = zvr_frame_schedule::polling_mode();
    int32_t polls = 1;
    const auto now = steady::now();
    if (mode == polling::sleeps && !first) {
      // The one-millisecond polls this sleep stood for.
      const double slept = std::chrono::duration<double, std::milli>(now - last_poll).count();
      polls = static_cast<int32_t>(std::clamp(std::floor(slept / k_poll_ms), 1.0, 1.0e6));
    }
    first = false;
    last_poll = now;
    if (schedule_.poll(polls)) {
      if (target_) target_->QueueEvent(new wxCommandEvent(zvr_evt_frame_tick, wxID_ANY));
      zvr_pending_ticks.fetch_add(1);
    }
    const zvr_frame_schedule::wait_plan plan =
        mode == polling::sleeps ? schedule_.sleep_plan() : zvr_frame_schedule::wait_plan{schedule_.idle_ms(), false};
    std::unique_lock<std::mutex> lock(signal.mutex);
    if (plan.until_frame_end) ++signal.waiting;
    signal.ended.wait_for(lock, std::chrono::duration<double, std::milli>(plan.ms), [&] {
      return stopping_ || (plan.until_frame_end && signal.frame_ends != ends_seen);
    });
    if (plan.until_frame_end) --signal.waiting;
  }
  return nullptr;
}
