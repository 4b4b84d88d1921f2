/*
 * Runs the probe executable from a thread and turns its output into marks on the broken libraries.
 * The constructor builds the command line and starts the thread, which waits for the process,
 * parses its lines, marks the libraries and then reports. The destructor reaches that thread
 * through the cancel descriptor, which it closes only after the join, since the thread may be
 * watching it until then.
 */
#include "platform/lazy_library_probe.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <utility>

#include "platform/command_runner.h"
#include "platform/lazy_library.h"

namespace zvr_platform {

namespace {
// Far more than a report of every library takes; a runaway probe is cut there.
constexpr std::size_t k_output_limit = 64 * 1024;
}  // namespace

struct lazy_library_probe::state {
  int cancel_fd = -1;  // eventfd; written by the destructor, watched by the thread
  std::thread thread;
};

lazy_library_probe::lazy_library_probe(const std::string& probe_path, t_report report)
    : state_(std::make_unique<state>()) {
  // Holds just the SONAMEs at first, so that empty means nothing to probe; the program's path goes
  // in front later.
  std::vector<std::string> argv = lazy_library_sonames();
  if (argv.empty()) return;
  state_->cancel_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state_->cancel_fd < 0) return;
  argv.insert(argv.begin(), probe_path);
  const int cancel_fd = state_->cancel_fd;
  state_->thread = std::thread([argv = std::move(argv), report = std::move(report), cancel_fd] {
    std::string output;
    // Any result but 0 drops the whole output, so a partial run marks nothing.
    if (command_runner::run_reading(argv, output, k_output_limit, cancel_fd) != 0) return;
    const std::vector<t_lazy_library_failure> failures = parse(output);
    for (const t_lazy_library_failure& failure : failures) lazy_library_mark_broken(failure.soname, failure.reason);
    if (report) report(failures);
  });
}

lazy_library_probe::~lazy_library_probe() {
  if (state_->thread.joinable()) {
    // An eventfd takes writes of eight bytes, hence the 64-bit type.
    const uint64_t one = 1;
    // Should the write fail, the probe still ends by itself.
    [[maybe_unused]] const ssize_t written = ::write(state_->cancel_fd, &one, sizeof one);
    state_->thread.join();
  }
  if (state_->cancel_fd >= 0) ::close(state_->cancel_fd);
}

std::string lazy_library_probe::default_path() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "zvr-library-probe";
  // readlink writes no ending zero, so the length has to come from n.
  std::string path(self, static_cast<std::size_t>(n));
  // "/opt/show/program" keeps "/opt/show/". Without a slash, npos + 1 wraps to 0 and the bare name
  // is left.
  return path.substr(0, path.rfind('/') + 1) + "zvr-library-probe";
}

std::vector<t_lazy_library_failure> lazy_library_probe::parse(const std::string& output) {
  std::vector<t_lazy_library_failure> failures;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) break;  // a line cut short: the probe did not finish it
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    const std::size_t tab = line.find('\t');
    if (tab == 0 || tab == std::string::npos || tab + 1 == line.size()) continue;
    failures.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return failures;
}

}  // namespace zvr_platform
