#pragma once
// What the benchmarks that start the real program in-process share: the
// sample statistics, a log that only lets errors through, and a main that
// starts the toolkit on the display, runs one mode (or all) and tears down.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "platform/resources_dir.h"
#include "test_environment.h"

namespace zvr_bench {

inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

inline double mean(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return v.empty() ? 0.0 : s / static_cast<double>(v.size());
}

// Only errors reach the console.
class quiet_log : public wxLog {
 protected:
  void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override {
    if (level <= wxLOG_Error) std::fprintf(stderr, "%s\n", msg.utf8_str().data());
  }
};

// argv[1] names the mode ("" runs every one); `run` gets it and returns the
// exit status. 3 without a display.
inline int run_program_bench(int argc, char** argv, const char* name, const std::function<int(const std::string&)>& run) {
  const std::string mode = argc > 1 ? argv[1] : "";
  zvr_test::make_scratch("zvr-bench", zvr_platform::resources_directory());
  const char* display = std::getenv("DISPLAY");
  zvr_test::t_gui_loop gui;
  int gui_argc = 1;  // the mode is ours, not the toolkit's
  if (!display || !*display || zvr_test::start_gui(display, 5000, gui_argc, argv, std::make_unique<quiet_log>(), gui)) {
    std::fprintf(stderr, "%s needs an X display (xvfb-run)\n", name);
    return 3;
  }
  const int status = run(mode);
  gui.stop();
  wxTheApp->OnExit();
  wxEntryCleanup();
  std::error_code ec;
  std::filesystem::remove_all(zvr_test::scratch_directory(), ec);
  return status;
}

}  // namespace zvr_bench
