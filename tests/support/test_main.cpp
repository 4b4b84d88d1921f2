// Test entry point: a private scratch folder per process, the toolkit's GUI
// under the X display when there is one, and no dialog that could block.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "platform/resources_dir.h"
#include "test_environment.h"

namespace zvr_test {
extern std::string g_scratch, g_resources, g_build_resources;
extern bool g_have_display;
}  // namespace zvr_test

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

void make_scratch() {
  using namespace zvr_test;
  g_build_resources = zvr_platform::resources_directory();
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/zvr-test-XXXXXX";
  if (!mkdtemp(templ.data())) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  g_scratch = templ + "/";
  g_resources = g_scratch + "resources/";
  fs::create_directories(g_resources);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(g_build_resources, ec)) {
    const std::string name = entry.path().filename().string();
    if (name == "config" || name.front() == '.') continue;
    const fs::path target = fs::canonical(entry.path(), ec);
    if (ec) continue;  // a dangling link left by an older build
    fs::create_symlink(target, fs::path(g_resources) / name, ec);
  }
  setenv("ZVR_RESOURCES", g_resources.c_str(), 1);
  setenv("HOME", (g_scratch + "home").c_str(), 1);
  fs::create_directories(g_scratch + "home");
  setenv("MESA_SHADER_CACHE_DIR", (g_scratch + "mesa").c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
}

int display_failure(const char* name, const char* what) {
  std::fprintf(stderr,
               "test process: %s X display \"%s\"; the tests need it (run them under xvfb-run, as test.sh "
               "does, or unset DISPLAY to skip the ones that draw)\n",
               what, name);
  std::error_code ec;
  fs::remove_all(zvr_test::g_scratch, ec);
  return 3;
}

bool listing_only(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (listing_only(argc, argv)) return RUN_ALL_TESTS();

  make_scratch();
  wxSetAssertHandler(assert_to_stderr);
  // Before the toolkit starts, so its start-up records (a display it cannot
  // open among them) reach stderr: the GUI log target it would make shows them
  // in a message dialog, which cannot exist without the display.
  delete wxLog::SetActiveTarget(new stderr_log);

  const char* display = std::getenv("DISPLAY");
  std::unique_ptr<wxEventLoopBase> loop;
  std::unique_ptr<wxEventLoopActivator> activator;
  bool gui = false;
  if (display && *display) {
    const char* wait = std::getenv("ZVR_TEST_DISPLAY_WAIT_MS");
    if (!zvr_test::reach_display(display, wait && *wait ? std::atoi(wait) : 15000))
      return display_failure(display, "cannot reach the");
    if (!zvr_test::open_gtk_display()) return display_failure(display, "GTK could not open the");
    wxApp::SetInstance(new wxApp);
    gui = wxEntryStart(argc, argv);
    if (!gui) return display_failure(display, "the toolkit could not start on the");
    // A started toolkit drops the target, to make its GUI one on the next record.
    delete wxLog::SetActiveTarget(new stderr_log);
    wxTheApp->CallOnInit();
    loop.reset(wxTheApp->GetTraits()->CreateEventLoop());
    activator = std::make_unique<wxEventLoopActivator>(loop.get());
  } else {
    wxInitialize();
  }
  zvr_test::g_have_display = gui;

  const int rc = RUN_ALL_TESTS();

  activator.reset();
  loop.reset();
  if (gui) {
    wxTheApp->OnExit();
    wxEntryCleanup();
  } else {
    wxUninitialize();
  }
  std::error_code ec;
  if (!std::getenv("ZVR_KEEP_SCRATCH")) fs::remove_all(zvr_test::g_scratch, ec);
  return rc;
}
