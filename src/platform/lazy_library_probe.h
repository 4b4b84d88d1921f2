#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zvr_platform {

// A lazily loaded library the start-up probe could not load.
struct t_lazy_library_failure {
  std::string soname;
  std::string reason;  // the loader's text
};

// The start-up check of the lazily loaded libraries: the probe executable
// (zvr-library-probe beside the program) loads each of them in a process of
// its own, so a broken one is found before the show needs it without mapping
// any into the program. Made and destroyed on one thread (the main thread).
class lazy_library_probe {
 public:
  // Called once on the probe's own thread with what could not be loaded
  // (often nothing), after each was marked broken (lazy_library_mark_broken);
  // not called when the probe could not run or was cancelled.
  using t_report = std::function<void(const std::vector<t_lazy_library_failure>& failures)>;

  // Starts the probe at `probe_path` with every SONAME of the stubs; nothing
  // without the stubs.
  lazy_library_probe(const std::string& probe_path, t_report report);
  // Kills a probe still running and waits for its thread.
  ~lazy_library_probe();
  lazy_library_probe(const lazy_library_probe&) = delete;
  lazy_library_probe& operator=(const lazy_library_probe&) = delete;

  // The probe executable beside the running one.
  static std::string default_path();
  // The probe's output, a line "SONAME<TAB>reason" per failure, read back;
  // lines of any other shape are left out.
  static std::vector<t_lazy_library_failure> parse(const std::string& output);

 private:
  struct state;
  std::unique_ptr<state> state_;
};

}  // namespace zvr_platform
