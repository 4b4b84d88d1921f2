/*
 * Runs a thread that wakes about every 20 ms, or sooner for a near deadline, and checks the script
 * call marked as running. A call past the limit is flagged expired and interrupted, one past its
 * deadline is flagged overran and interrupted, and otherwise the tick runs. Call times and flags
 * pass between the threads as atomics, while mutex_ guards the stop request and the wake time.
 */
#include "io/script_watchdog.h"

#include <utility>

namespace {

std::atomic<int32_t> limit{2000};  // written by tests and the start-up, read by the watchdog

constexpr int64_t tick_ns = 20 * 1000000;

}  // namespace

int64_t zvr_script_watchdog::now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

zvr_script_watchdog::zvr_script_watchdog(std::function<void()> interrupt, std::function<void()> tick)
    : interrupt_(std::move(interrupt)), tick_(std::move(tick)), thread_([this] { run(); }) {}

zvr_script_watchdog::~zvr_script_watchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void zvr_script_watchdog::begin_call(int64_t deadline_ns) {
  // Cleared before the start time is set: a flag still up would make run() skip the new call.
  expired_ = false;
  overran_ = false;
  deadline_ns_ = deadline_ns;
  started_ns_ = now_ns();
  if (deadline_ns < 0) return;
  // A deadline before the watchdog's next look wakes it: a frame's script
  // time is a few milliseconds, its own period 20.
  std::lock_guard<std::mutex> lock(mutex_);
  if (deadline_ns < wake_at_ns_) wake_.notify_all();
}

void zvr_script_watchdog::end_call() {
  started_ns_ = -1;
  deadline_ns_ = -1;
}

void zvr_script_watchdog::set_limit_ms(int32_t ms) { limit = ms > 0 ? ms : 1; }
int32_t zvr_script_watchdog::limit_ms() { return limit.load(); }

void zvr_script_watchdog::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    const int64_t before = now_ns();
    wake_at_ns_ = before + tick_ns;
    const int64_t deadline = deadline_ns_.load();
    if (started_ns_.load() >= 0 && deadline > before && deadline < wake_at_ns_) wake_at_ns_ = deadline;
    wake_.wait_for(lock, std::chrono::nanoseconds(wake_at_ns_ - before));
    if (stop_) break;
    const int64_t started = started_ns_.load();
    // A flagged call is not interrupted again until its flag is cleared.
    if (started < 0 || expired_.load() || overran_.load()) continue;
    const int64_t now = now_ns();
    const int64_t due = deadline_ns_.load();
    // Tested before the deadline, so a call past both counts as expired.
    if (now - started > static_cast<int64_t>(limit.load()) * 1000000) {
      expired_ = true;
      interrupt_();
    } else if (due >= 0 && now >= due) {
      overran_ = true;
      interrupt_();
    } else if (tick_) {
      tick_();
    }
  }
}
