#include "platform/command_runner.h"

#include <algorithm>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace zvr_platform {

namespace {
std::mutex& observer_mutex() {
  static std::mutex m;
  return m;
}
command_runner::observer& current_observer() {
  static command_runner::observer obs;
  return obs;
}

// Children started without waiting, not yet reaped: each run reaps those
// that have ended (no thread waits for them, so none outlives the program;
// one still running at the exit passes to init).
struct t_unreaped {
  std::mutex lock;  // guards pids; any thread that runs a command
  std::vector<pid_t> pids;
};
t_unreaped& unreaped() {
  static t_unreaped children;
  return children;
}

void reap_ended_children() {
  t_unreaped& children = unreaped();
  std::lock_guard<std::mutex> hold(children.lock);
  auto ended = [](pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;  // its status, or not ours any more
  };
  children.pids.erase(std::remove_if(children.pids.begin(), children.pids.end(), ended), children.pids.end());
}
}  // namespace

void command_runner::set_observer(observer obs) {
  std::lock_guard<std::mutex> lock(observer_mutex());
  current_observer() = std::move(obs);
}

std::size_t command_runner::unreaped_count() {
  reap_ended_children();
  t_unreaped& children = unreaped();
  std::lock_guard<std::mutex> hold(children.lock);
  return children.pids.size();
}

int command_runner::run(const std::vector<std::string>& argv, bool wait) {
  if (argv.empty()) return -1;
  {
    std::lock_guard<std::mutex> lock(observer_mutex());
    if (current_observer() && current_observer()(argv)) return 0;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  reap_ended_children();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  if (!wait) {
    t_unreaped& children = unreaped();
    std::lock_guard<std::mutex> hold(children.lock);
    children.pids.push_back(pid);
    return 0;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zvr_platform
