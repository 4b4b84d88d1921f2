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

  // Children started without waiting that have not ended yet; reaps the others.
  static std::size_t unreaped_count();

  // Replaces the observer; an empty function restores real runs.
  static void set_observer(observer obs);
};

}  // namespace zvr_platform
