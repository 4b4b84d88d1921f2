// What the program costs before and while nothing happens, beside the bare
// two-window GLX loop (bare_glx_loop) in the same run, in alternating
// rounds, each a fresh process on the same virtual display:
//   start-up   launch to the first frame drawn (the program's first frame
//              cycle; the loop's first frame on both windows). Goal: <= 4x.
//   memory     resident memory 20 s after the launch. Goal: <= 2x.
//   rest       CPU time per wall second from 10 to 20 s after the launch at
//              25 fps, with LP_NUM_THREADS unset and set to 1. Goal: <= 1x.
// The program starts as its main starts it, with its default settings but
// "framerate" 25 and OSC off, from a fresh configuration each round, and
// joins no JACK server another process runs; both
// share one Mesa shader cache, warmed by one run of each before the rounds.
//   startup_bench [rounds (5)] [seconds per run (20)]
//   startup_bench program <launch stamp, ns>   (the child: the program itself)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/timer.h>

#include "app/app_unit_init.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "core/process_state.h"
#include "platform/allocator_tuning.h"
#include "platform/resources_dir.h"
#include "test_environment.h"

namespace {

int64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// ---- the child: the program, reporting its first frame ----

int64_t g_launched = 0;  // main thread of the child

class first_frame_app : public zvrApp {
 public:
  bool OnInit() override {
    if (!zvrApp::OnInit()) return false;
    watch_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      if (frame_counter.load() < 1) return;
      watch_.Stop();
      std::printf("first_frame_ms %.3f\n", static_cast<double>(now_ns() - g_launched) / 1e6);
      std::fflush(stdout);
    });
    watch_.Start(1);
    return true;
  }

 private:
  wxTimer watch_;
};

wxAppConsole* make_first_frame_app() {
  wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "zorvander");
  return new first_frame_app;
}

// As the program's main, with the application object above.
int run_program_child(char* name, int64_t launched) {
  g_launched = launched;
  zvr_app_unit_init();
  wxApp::SetInitializerFunction(make_first_frame_app);
  zvr_tune_allocator();
  setenv("JACK_NO_START_SERVER", "1", 0);
  wxDisableAsserts();
  delete wxLog::SetActiveTarget(nullptr);
  wxLog::SetLogLevel(wxLOG_Info);
  int argc = 1;
  char* argv[] = {name, nullptr};
  return wxEntry(argc, argv);
}

// ---- the parent ----

struct t_run {
  double first_frame_ms = 0.0;
  double rest_cpu = 0.0;  // CPU seconds per wall second
  double resident_mb = 0.0;
  bool ok = false;
};

// utime + stime of the process, in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0.0;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) {
      stime = std::strtoull(field.c_str(), nullptr, 10);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double resident_mb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return 0.0;
}

void sleep_until(int64_t stamp) {
  const int64_t wait = stamp - now_ns();
  if (wait <= 0) return;
  const timespec pause{static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
  nanosleep(&pause, nullptr);
}

// One fresh process: `program` (this binary's child mode) or the bare loop;
// measured for `seconds`, then killed.
t_run run_once(const std::string& self, const std::string& bare, bool program, double seconds, bool lp1) {
  t_run run;
  if (program) {
    zvr_test::remove_config_files();
    zvr_test::write_settings({{"/performance/", "framerate", "25"}, {"/osc/", "receive", "0"}, {"/osc/", "send", "0"}});
  }
  int out[2];
  if (pipe(out) != 0) return run;
  const int64_t launched = now_ns();
  const std::string stamp = std::to_string(launched), span = std::to_string(seconds + 5.0);
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    dup2(out[1], 1);
    // The sound libraries' complaints about missing devices stay out of the report.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    close(out[0]);
    close(out[1]);
    if (chdir(zvr_test::scratch_directory().c_str()) != 0) _exit(126);  // the program's crash marker goes there
    // A JACK server some other process runs on this machine would map its
    // shared memory into the program: the program meets none.
    setenv("JACK_DEFAULT_SERVER", "zvr-startup-bench-none", 1);
    if (lp1)
      setenv("LP_NUM_THREADS", "1", 1);
    else
      unsetenv("LP_NUM_THREADS");
    if (program)
      execl(self.c_str(), self.c_str(), "program", stamp.c_str(), static_cast<char*>(nullptr));
    else
      execl(bare.c_str(), bare.c_str(), stamp.c_str(), span.c_str(), "25", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  // The first frame's line, within 30 s.
  std::string text;
  const int64_t give_up = launched + 30'000'000'000;
  // (The program prints its crash marker's path before.)
  const auto reported = [&] {
    const std::size_t at = text.find("first_frame_ms ");
    return at != std::string::npos && text.find('\n', at) != std::string::npos;
  };
  while (!reported() && now_ns() < give_up) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (reported()) {
    const std::size_t at = text.find("first_frame_ms ");
    run.first_frame_ms = std::strtod(text.c_str() + at + 15, nullptr);
    sleep_until(launched + static_cast<int64_t>(seconds * 0.5e9));
    const double cpu0 = cpu_seconds(pid);
    const int64_t t0 = now_ns();
    sleep_until(launched + static_cast<int64_t>(seconds * 1e9));
    const double cpu1 = cpu_seconds(pid);
    run.rest_cpu = (cpu1 - cpu0) / (static_cast<double>(now_ns() - t0) / 1e9);
    run.resident_mb = resident_mb(pid);
    run.ok = true;
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  return run;
}

double mean_of(const std::vector<t_run>& runs, double t_run::*field) {
  double s = 0.0;
  for (const t_run& r : runs) s += r.*field;
  return runs.empty() ? 0.0 : s / static_cast<double>(runs.size());
}

void print_row(const char* title, const std::vector<t_run>& program, const std::vector<t_run>& bare,
               double t_run::*field, double scale, const char* unit, double goal) {
  std::vector<double> p, b;
  for (const t_run& r : program) p.push_back(r.*field * scale);
  for (const t_run& r : bare) b.push_back(r.*field * scale);
  const double pm = mean_of(program, field) * scale, bm = mean_of(bare, field) * scale;
  std::printf("%-44s program %8.1f %s (%.1f ... %.1f)   bare loop %8.1f %s (%.1f ... %.1f)   ratio %.2f (goal <= %.1f)\n",
              title, pm, unit, p.empty() ? 0.0 : *std::min_element(p.begin(), p.end()),
              p.empty() ? 0.0 : *std::max_element(p.begin(), p.end()), bm, unit,
              b.empty() ? 0.0 : *std::min_element(b.begin(), b.end()),
              b.empty() ? 0.0 : *std::max_element(b.begin(), b.end()), bm > 0.0 ? pm / bm : 0.0, goal);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "program") == 0) return run_program_child(argv[0], std::strtoll(argv[2], nullptr, 10));
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const double seconds = argc > 2 ? std::max(4.0, std::strtod(argv[2], nullptr)) : 20.0;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "startup_bench needs an X display (xvfb-run)\n");
    return 3;
  }
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::string bare = (std::filesystem::path(self).parent_path() / "bare_glx_loop").string();
  zvr_test::make_scratch("zvr-startup-bench", zvr_platform::resources_directory());
  // What a killed run leaves in its temporary folder goes with the scratch folder.
  const std::string temporary = zvr_test::scratch_directory() + "tmp";
  std::filesystem::create_directories(temporary);
  setenv("TMPDIR", temporary.c_str(), 1);

  // The shader cache warm for both, as on any start after the first.
  run_once(self, bare, false, 4.0, false);
  run_once(self, bare, true, 4.0, false);
  std::vector<t_run> program, bare_runs, program_lp1, bare_lp1;
  for (int r = 0; r < rounds; ++r) {
    // Alternating which goes first, so that both see the same machine.
    for (int k = 0; k < 2; ++k) {
      const bool as_program = (r + k) % 2 == 0;
      const t_run run = run_once(self, bare, as_program, seconds, false);
      if (!run.ok) std::fprintf(stderr, "round %d: the %s did not draw a frame\n", r, as_program ? "program" : "bare loop");
      else (as_program ? program : bare_runs).push_back(run);
    }
  }
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 2; ++k) {
      const bool as_program = (r + k) % 2 == 0;
      const t_run run = run_once(self, bare, as_program, seconds, true);
      if (run.ok) (as_program ? program_lp1 : bare_lp1).push_back(run);
    }
  }
  std::printf("start-up and rest beside the bare two-window GLX loop, %d rounds, %.0f s a run\n", rounds, seconds);
  print_row("start-up to the first frame", program, bare_runs, &t_run::first_frame_ms, 1.0, "ms", 4.0);
  print_row("resident memory at the end of the run", program, bare_runs, &t_run::resident_mb, 1.0, "MB", 2.0);
  print_row("CPU at rest, 25 fps, LP_NUM_THREADS unset", program, bare_runs, &t_run::rest_cpu, 100.0, "%", 1.0);
  print_row("CPU at rest, 25 fps, LP_NUM_THREADS=1", program_lp1, bare_lp1, &t_run::rest_cpu, 100.0, "%", 1.0);
  std::error_code ec;
  std::filesystem::remove_all(zvr_test::scratch_directory(), ec);
  return program.empty() || bare_runs.empty() ? 1 : 0;
}
