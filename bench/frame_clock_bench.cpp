// The frame clock thread's own CPU time per second of wall time at 25 frames
// a second, with a stand-in frame handler on the main thread that takes each
// tick as the canvas does. An idle clock costs what its wake-ups cost.
// Measured twice: polling every millisecond and reading the frame rate from
// the settings at each poll (eager polling), and as the clock runs, with the
// rate cached and sleeping between ticks while no frame runs or tick waits.
// A plain report, not Google Benchmark: each measurement is one real-time run.
//   frame_clock_bench [seconds per run] [runs]
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/canvas_events.h"
#include "app/frame_clock.h"
#include "core/config.h"
#include "core/singleton.h"

namespace {

using steady = std::chrono::steady_clock;

double thread_cpu_ms(pthread_t thread) {
  clockid_t id;
  if (pthread_getcpuclockid(thread, &id) != 0) return -1.0;
  timespec ts{};
  if (clock_gettime(id, &ts) != 0) return -1.0;
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct run_result {
  double cpu_ms_per_s;
  double ticks_per_s;
};

run_result run_clock(double seconds) {
  std::atomic<int> ticks{0};
  wxEvtHandler canvas;
  canvas.Bind(zvr_evt_frame_tick, [&](wxCommandEvent&) {
    --zvr_pending_ticks;
    ++ticks;
  });
  zvr_pending_ticks = 0;
  zvr_frame_busy = false;

  zvr_timer clock(&canvas);
  const auto thread = static_cast<pthread_t>(clock.GetId());
  // Past the start: the first reading and the thread's own set-up.
  const auto settle = steady::now() + std::chrono::milliseconds(200);
  while (steady::now() < settle) {
    wxTheApp->ProcessPendingEvents();  // the canvas among the handlers with events
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const int ticks_before = ticks;
  const double cpu_before = thread_cpu_ms(thread);
  const auto start = steady::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  while (steady::now() < end) {
    wxTheApp->ProcessPendingEvents();  // the canvas among the handlers with events
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double cpu_after = thread_cpu_ms(thread);
  const double wall_s = std::chrono::duration<double>(steady::now() - start).count();
  return {(cpu_after - cpu_before) / wall_s, (ticks - ticks_before) / wall_s};
}

void report(const char* name, double seconds, int runs) {
  std::vector<double> cpu;
  double ticks = 0.0;
  for (int i = 0; i < runs; ++i) {
    const run_result r = run_clock(seconds);
    cpu.push_back(r.cpu_ms_per_s);
    ticks += r.ticks_per_s;
  }
  std::sort(cpu.begin(), cpu.end());
  std::printf("%-28s clock thread CPU %6.2f ms/s (%.2f %% of a core; runs %.2f .. %.2f), %.1f ticks/s\n", name,
              cpu[cpu.size() / 2], cpu[cpu.size() / 2] / 10.0, cpu.front(), cpu.back(), ticks / runs);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  // Settings of its own: a scratch resources folder, gone afterwards.
  char folder[] = "/tmp/zvr-frame-clock-XXXXXX";
  if (!mkdtemp(folder)) return 2;
  setenv("ZVR_RESOURCES", folder, 1);

  wxInitializer toolkit;
  wxLogNull quiet;
  {
    SingletonAccessor<zvr_config> settings;
    settings->set_int("/performance/", "framerate", 25);
    zvr_frame_schedule::set_eager_polling(true);
    report("25 fps, eager polling", seconds, runs);
    zvr_frame_schedule::set_eager_polling(false);
    report("25 fps, idle sleeps", seconds, runs);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
