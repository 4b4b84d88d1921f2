// Test entry point: a private scratch folder per process, the toolkit's GUI
// under the X display when there is one, and no dialog that could block.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "platform/resources_dir.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;

// Keeps records out of the toolkit's GUI log, whose flush would open a modal box.
class stderr_log : public wxLog {
 protected:
  void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override {
    if (level <= wxLOG_Warning) std::fprintf(stderr, "[log %lu] %s\n", level, msg.utf8_str().data());
  }
};

void assert_to_stderr(const wxString& file, int line, const wxString& func, const wxString& cond,
                      const wxString& msg) {
  std::fprintf(stderr, "wx assertion %s:%d %s: %s %s\n", file.utf8_str().data(), line,
               func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
}

int display_failure(const char* name, const char* what) {
  std::fprintf(stderr,
               "test process: %s X display \"%s\"; the tests need it (run them under xvfb-run, as test.sh "
               "does, or unset DISPLAY to skip the ones that draw)\n",
               what, name);
  std::error_code ec;
  fs::remove_all(zvr_test::scratch_directory(), ec);
  return 3;
}

bool listing_only(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Asked before InitGoogleTest, which takes its flags out of argv: listing
  // needs no scratch folder and no display.
  const bool listing = listing_only(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (listing) return RUN_ALL_TESTS();

  zvr_test::make_scratch("zvr-test", zvr_platform::resources_directory());
  wxSetAssertHandler(assert_to_stderr);
  // Before the toolkit starts, so its start-up records (a display it cannot
  // open among them) reach stderr: the GUI log target it would make shows them
  // in a message dialog, which cannot exist without the display.
  delete wxLog::SetActiveTarget(new stderr_log);

  const char* display = std::getenv("DISPLAY");
  zvr_test::t_gui_loop gui_loop;
  const bool gui = display && *display;
  if (gui) {
    const char* wait = std::getenv("ZVR_TEST_DISPLAY_WAIT_MS");
    if (const char* failed = zvr_test::start_gui(display, wait && *wait ? std::atoi(wait) : 15000, argc, argv,
                                                 std::make_unique<stderr_log>(), gui_loop))
      return display_failure(display, failed);
  } else {
    wxInitialize();
  }

  const int rc = RUN_ALL_TESTS();

  gui_loop.stop();
  if (gui) {
    wxTheApp->OnExit();
    wxEntryCleanup();
  } else {
    wxUninitialize();
  }
  std::error_code ec;
  if (!std::getenv("ZVR_KEEP_SCRATCH")) fs::remove_all(zvr_test::scratch_directory(), ec);
  return rc;
}
