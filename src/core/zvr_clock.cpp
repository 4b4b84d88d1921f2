#include "core/zvr_clock.h"

#include <atomic>
#include <chrono>

namespace zvr_clock {

namespace {
std::atomic<bool> g_frozen{false};
std::atomic<double> g_frozen_ms{0.0};

double monotonic_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

double now_ms() { return g_frozen.load() ? g_frozen_ms.load() : monotonic_ms(); }

void set_ms(double ms) {
  g_frozen_ms.store(ms);
  g_frozen.store(true);
}

void step_ms(double delta) {
  if (!g_frozen.load()) set_ms(monotonic_ms());
  double cur = g_frozen_ms.load();
  while (!g_frozen_ms.compare_exchange_weak(cur, cur + delta)) {
  }
}

void release() { g_frozen.store(false); }
bool is_frozen() { return g_frozen.load(); }

}  // namespace zvr_clock
