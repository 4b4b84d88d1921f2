#include "io/script_watchdog.h"

#include <utility>

namespace {

std::atomic<int32_t> limit{2000};  // written by tests and the start-up, read by the watchdog

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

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

void zvr_script_watchdog::begin_call() {
  expired_ = false;
  started_ns_ = now_ns();
}

void zvr_script_watchdog::end_call() { started_ns_ = -1; }

void zvr_script_watchdog::set_limit_ms(int32_t ms) { limit = ms > 0 ? ms : 1; }
int32_t zvr_script_watchdog::limit_ms() { return limit.load(); }

void zvr_script_watchdog::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    wake_.wait_for(lock, std::chrono::milliseconds(20));
    const int64_t started = started_ns_.load();
    if (started < 0 || expired_.load()) continue;
    if (now_ns() - started > static_cast<int64_t>(limit.load()) * 1000000) {
      expired_ = true;
      interrupt_();
    } else if (tick_) {
      tick_();
    }
  }
}
