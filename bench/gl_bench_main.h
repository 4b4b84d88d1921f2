#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "platform/resources_dir.h"
#include "test_environment.h"

namespace zvr_bench {

// Only errors reach the console while benchmarks print their table.
class quiet_log : public wxLog {
 protected:
  void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override {
    if (level <= wxLOG_Error) std::fprintf(stderr, "%s\n", msg.utf8_str().data());
  }
};

// The main of a benchmark that draws: a scratch folder, the toolkit's GUI on
// the display, one World (the GL set-up its benchmarks reach through
// `current` while it lives and is ok()), the benchmarks, and everything
// taken down again. 3 without a display.
template <class World>
int run_gl_benchmarks(int argc, char** argv, const char* name, World*& current) {
  benchmark::Initialize(&argc, argv);
  zvr_test::make_scratch("zvr-bench", zvr_platform::resources_directory());
  const char* display = std::getenv("DISPLAY");
  zvr_test::t_gui_loop gui;
  if (!display || !*display ||
      zvr_test::start_gui(display, 5000, argc, argv, std::make_unique<quiet_log>(), gui) != nullptr) {
    std::fprintf(stderr, "%s needs an X display (xvfb-run)\n", name);
    return 3;
  }
  {
    World w;
    if (w.ok()) current = &w;
    benchmark::RunSpecifiedBenchmarks();
    current = nullptr;
  }
  benchmark::Shutdown();
  gui.stop();
  wxTheApp->OnExit();
  wxEntryCleanup();
  std::error_code ec;
  std::filesystem::remove_all(zvr_test::scratch_directory(), ec);
  return 0;
}

}  // namespace zvr_bench
