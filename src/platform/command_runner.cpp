/*
 * Starts programs from argument lists, without a shell in between. One way runs a command with or
 * without waiting, the other collects its standard output and can be cancelled through a
 * descriptor. An observer can take the place of the first way only. Children that nobody waits for
 * go on a shared list under its own mutex, and later calls collect those that have ended.
 */
#include "platform/command_runner.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // waitpid gives 0 only while the child still runs, so that one stays on the list.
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
  // Has to come before the lock below, because it takes the same non-recursive mutex.
  reap_ended_children();
  t_unreaped& children = unreaped();
  std::lock_guard<std::mutex> hold(children.lock);
  return children.pids.size();
}

int command_runner::run(const std::vector<std::string>& argv, bool wait) {
  if (argv.empty()) return -1;
  {
    std::lock_guard<std::mutex> lock(observer_mutex());
    // An observer that returns true replaces the command: nothing is started and the result is 0.
    // It is called with the mutex held, so it must not call run or set_observer itself.
    if (current_observer() && current_observer()(argv)) return 0;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers refer to the caller's strings, which outlive the spawn call; the list must end
  // with a null pointer.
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
  // An exit status of 3 gives 3, while a child ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int command_runner::run_reading(const std::vector<std::string>& argv, std::string& output, std::size_t limit,
                                int cancel_fd) {
  output.clear();
  if (argv.empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int ends[2] = {-1, -1};
  // Close-on-exec keeps children started by other threads from inheriting the write end, which
  // would hold back the end of the output.
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the child's standard output only.
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  // The parent's own write end is closed by now; left open, it would keep the read from ever
  // reporting the end.
  if (spawned != 0) {
    ::close(ends[0]);
    return -1;
  }
  bool cancelled = false;
  char buffer[4096];
  for (;;) {
    pollfd watched[2] = {{ends[0], POLLIN, 0}, {cancel_fd, POLLIN, 0}};
    const int ready = ::poll(watched, cancel_fd >= 0 ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      cancelled = true;
      break;
    }
    // Any event counts, a hang-up included, and it is checked before the output, so cancelling
    // wins over waiting data.
    if (cancel_fd >= 0 && watched[1].revents) {
      cancelled = true;
      break;
    }
    if (!watched[0].revents) continue;
    const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the child closed its output (it ended, as a rule)
    // Output past the limit is still read but dropped, so the child does not block on a full pipe.
    // With limit 10 and 8 bytes held, a read of 5 adds 2.
    const std::size_t room = limit > output.size() ? limit - output.size() : 0;
    output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
  ::close(ends[0]);
  // Killed before the wait, which could otherwise last until the child ended by itself. Its pid
  // cannot be reused yet, as it has not been reaped.
  if (cancelled) ::kill(pid, SIGKILL);
  int status = 0;
  // A cancelled child is waited for as well, so it does not remain as a zombie.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (cancelled) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zvr_platform
