#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zvr_platform {

// Runs desktop tools (screen saver, file opener) without a shell.
// A test may install an observer: it sees every command line and, by
// returning true, takes the place of the real run.
class command_runner {
 public:
  using observer = std::function<bool(const std::vector<std::string>& argv)>;

  // Starts argv[0] found on PATH. With wait, returns its exit status (or -1
  // when it could not be started); without, returns 0 once it is started;
  // it is reaped by a later run (or unreaped_count) after it has ended, by
  // no thread of its own. A missing tool is -1, never a hang.
  static int run(const std::vector<std::string>& argv, bool wait);

  // Runs argv[0] (a path, or a tool found on PATH) with its standard output
  // on a pipe and waits for it, keeping the first `limit` bytes of what it
  // writes (the rest is read and dropped). When `cancel_fd` (an eventfd or a
  // pipe's end, or -1 for none) becomes readable first, the child is killed.
  // Its exit status; -1 when it could not be started, was killed or cancelled.
  // For the program's own helpers: the observer, which stands for the
  // desktop, does not see these runs.
  static int run_reading(const std::vector<std::string>& argv, std::string& output, std::size_t limit,
                         int cancel_fd);

  // Children started without waiting that have not ended yet; reaps the others.
  static std::size_t unreaped_count();

  // Replaces the observer; an empty function restores real runs.
  static void set_observer(observer obs);
};

}  // namespace zvr_platform
