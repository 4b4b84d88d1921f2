// The frame clock thread's wake-ups and CPU time per second of wall time, and
// the jitter of the frames it paces, at 25 and 60 frames a second, with a
// stand-in frame handler on the main thread that takes each tick as the
// canvas does: busy flag set, pacing sleep to the tick stamp, a frame's work
// of a third of the period, busy flag cleared and the clock told.
// Measured in three pacing modes of the clock: polling every millisecond and
// reading the rate at each poll (eager), polling every millisecond only while
// a frame runs or a tick waits (idle sleeps), and as the clock runs (sleeps
// until a tick is due or a frame ends).
// Wake-ups are the clock thread's voluntary context switches; jitter is the
// 99th percentile of |frame start interval - period| after the pacing sleep.
// A plain report, not Google Benchmark: each measurement is one real-time run.
//   frame_clock_bench [seconds per run] [runs]
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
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

std::set<std::string> task_ids() {
  std::set<std::string> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(entry.path().filename().string());
  return ids;
}

// The thread's voluntary context switches: one per sleep it woke from.
long voluntary_switches(const std::string& tid) {
  std::ifstream status("/proc/self/task/" + tid + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
  return -1;
}

double p99(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(0.99 * static_cast<double>(v.size()))) - 1)];
}

struct run_result {
  double cpu_ms_per_s;
  double wakeups_per_s;
  double ticks_per_s;
  double jitter_p99_ms;
};

// Runs the main loop for seconds, handling events every 0.2 ms.
void pump_for(double seconds) {
  const auto end = steady::now() + std::chrono::duration<double>(seconds);
  while (steady::now() < end) {
    wxTheApp->ProcessPendingEvents();  // the canvas among the handlers with events
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

run_result run_clock(int fps, double seconds) {
  const double period = 1000.0 / fps;
  std::atomic<int> ticks{0};
  std::vector<double> starts;  // ms of steady time, main thread only
  bool measuring = false;
  wxEvtHandler canvas;
  canvas.Bind(zvr_evt_frame_tick, [&](wxCommandEvent&) {
    --zvr_pending_ticks;
    zvr_frame_busy = true;
    const double wait = zvr_tick_stamp.load() - zvr_frame_clock_now_ms();
    if (wait > 0.0 && wait < 10.0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
    if (measuring) {
      starts.push_back(std::chrono::duration<double, std::milli>(steady::now().time_since_epoch()).count());
      ++ticks;
    }
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(period / 3.0));  // the frame's work
    zvr_frame_busy = false;
    zvr_frame_clock_frame_ended();
  });
  zvr_pending_ticks = 0;
  zvr_frame_busy = false;

  const std::set<std::string> before = task_ids();
  zvr_timer clock(&canvas);
  std::string tid;
  for (const std::string& id : task_ids())
    if (!before.count(id)) tid = id;
  const auto thread = static_cast<pthread_t>(clock.GetId());
  pump_for(0.2);  // past the start: the first reading and the thread's own set-up

  measuring = true;
  const long switches_before = voluntary_switches(tid);
  const double cpu_before = thread_cpu_ms(thread);
  const auto start = steady::now();
  pump_for(seconds);
  const double cpu_after = thread_cpu_ms(thread);
  const long switches_after = voluntary_switches(tid);
  const double wall_s = std::chrono::duration<double>(steady::now() - start).count();
  measuring = false;

  std::vector<double> jitter;
  for (size_t i = 1; i < starts.size(); ++i) jitter.push_back(std::fabs(starts[i] - starts[i - 1] - period));
  return {(cpu_after - cpu_before) / wall_s, static_cast<double>(switches_after - switches_before) / wall_s,
          ticks / wall_s, p99(jitter)};
}

void report(const char* name, int fps, double seconds, int runs) {
  std::vector<double> cpu, wakes, jitter;
  double ticks = 0.0;
  for (int i = 0; i < runs; ++i) {
    const run_result r = run_clock(fps, seconds);
    cpu.push_back(r.cpu_ms_per_s);
    wakes.push_back(r.wakeups_per_s);
    jitter.push_back(r.jitter_p99_ms);
    ticks += r.ticks_per_s;
  }
  std::sort(cpu.begin(), cpu.end());
  std::sort(wakes.begin(), wakes.end());
  std::sort(jitter.begin(), jitter.end());
  const double median_wakes = wakes[wakes.size() / 2];
  std::printf("%2d fps, %-12s wake-ups %6.1f /s (%.2f x the frame rate), clock CPU %5.2f ms/s, %.1f ticks/s, "
              "jitter p99 %.3f ms\n",
              fps, name, median_wakes, median_wakes / fps, cpu[cpu.size() / 2], ticks / runs,
              jitter[jitter.size() / 2]);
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
    using polling = zvr_frame_schedule::polling;
    for (const int fps : {25, 60}) {
      settings->set_int("/performance/", "framerate", fps);
      zvr_frame_schedule::set_polling(polling::eager);
      report("eager", fps, seconds, runs);
      zvr_frame_schedule::set_polling(polling::idle_sleeps);
      report("idle sleeps", fps, seconds, runs);
      zvr_frame_schedule::set_polling(polling::sleeps);
      report("sleeps", fps, seconds, runs);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
