#include "platform/command_runner.h"

#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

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
}  // namespace

void command_runner::set_observer(observer obs) {
  std::lock_guard<std::mutex> lock(observer_mutex());
  current_observer() = std::move(obs);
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

  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  if (!wait) {
    std::thread([pid] {
      int st = 0;
      waitpid(pid, &st, 0);
    }).detach();
    return 0;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zvr_platform
