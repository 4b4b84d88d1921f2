#include "core/zvr_clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace zvr_clock {

namespace {
// All written by set_ms/step_ms/release (tests), read by every clock reader.
std::atomic<bool> g_frozen{false};
std::atomic<double> g_frozen_ms{0.0};
// Written by set_time_source, read by now_ms; g_readers counts the readers
// that may be inside a source, so that replacing it can wait for them.
std::atomic<const time_source*> g_source{nullptr};
std::atomic<int> g_readers{0};

double monotonic_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double source_or_monotonic_ms() {
  // The count goes up before the pointer is read, so set_time_source, which
  // stores first and then waits for a zero count, never misses this reader.
  g_readers.fetch_add(1);
  const time_source* const source = g_source.load();
  const double ms = source ? source->read(source->context) : monotonic_ms();
  g_readers.fetch_sub(1);
  return ms;
}
}  // namespace

double now_ms() { return g_frozen.load() ? g_frozen_ms.load() : source_or_monotonic_ms(); }

void set_ms(double ms) {
  g_frozen_ms.store(ms);
  g_frozen.store(true);
}

void step_ms(double delta) {
  if (!g_frozen.load()) set_ms(source_or_monotonic_ms());
  double cur = g_frozen_ms.load();
  while (!g_frozen_ms.compare_exchange_weak(cur, cur + delta)) {
  }
}

void release() { g_frozen.store(false); }
bool is_frozen() { return g_frozen.load(); }

void set_time_source(const time_source* source) {
  g_source.store(source);
  while (g_readers.load() != 0) std::this_thread::yield();
}

bool has_time_source() { return g_source.load() != nullptr; }

}  // namespace zvr_clock
