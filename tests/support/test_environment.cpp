#include "test_environment.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

namespace zvr_test {

namespace fs = std::filesystem;

// Set once by the test main before any test runs.
std::string g_scratch, g_resources, g_build_resources;
bool g_have_display = false;

const std::string& scratch_directory() { return g_scratch; }
const std::string& resources_directory() { return g_resources; }
const std::string& build_resources_directory() { return g_build_resources; }
bool have_display() { return g_have_display; }

void make_scratch(const std::string& prefix, const std::string& build_resources) {
  g_build_resources = build_resources;
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(templ.data())) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  g_scratch = templ + "/";
  g_resources = g_scratch + "resources/";
  fs::create_directories(g_resources);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(build_resources, ec)) {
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

namespace {

// Many processes connecting at once can find the X server not answering for a moment.
bool reach_display(const char* name, int wait_ms) {
  const int attempts = std::max(1, wait_ms / 250);
  for (int i = 0; i < attempts; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (Display* d = XOpenDisplay(name)) {
      XCloseDisplay(d);
      return true;
    }
  }
  return false;
}

// On a busy machine GTK has failed to open a display that had just answered:
// it is given a few tries before the toolkit starts, which then finds it up.
bool open_gtk_display() {
  // Looked up rather than declared: GTK's headers are not needed for one call.
  // It opens the display anew on every call until one succeeds.
  using init_check = int (*)(int*, char***);
  using disable_setlocale = void (*)();
  const auto check = reinterpret_cast<init_check>(dlsym(RTLD_DEFAULT, "gtk_init_check"));
  const auto keep_locale = reinterpret_cast<disable_setlocale>(dlsym(RTLD_DEFAULT, "gtk_disable_setlocale"));
  if (!check || !keep_locale) return true;  // no GTK in this process: the toolkit reports for itself
  // The locale is the toolkit's to set, as when it starts GTK itself (its own
  // later call then only warns that GTK is up).
  keep_locale();
  constexpr int attempts = 8;
  for (int i = 0; i < attempts; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (check(nullptr, nullptr)) return true;
  }
  return false;
}

}  // namespace

t_gui_loop::t_gui_loop() = default;
t_gui_loop::~t_gui_loop() = default;

void t_gui_loop::stop() {
  activator.reset();
  loop.reset();
}

const char* start_gui(const char* display, int wait_ms, int& argc, char** argv, std::unique_ptr<wxLog> log,
                      t_gui_loop& gui) {
  if (!reach_display(display, wait_ms)) return "cannot reach the";
  if (!open_gtk_display()) return "GTK could not open the";
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return "the toolkit could not start on the";
  delete wxLog::SetActiveTarget(log.release());
  wxTheApp->CallOnInit();
  gui.loop.reset(wxTheApp->GetTraits()->CreateEventLoop());
  gui.activator = std::make_unique<wxEventLoopActivator>(gui.loop.get());
  g_have_display = true;
  return nullptr;
}

bool pump_until(const std::function<bool()>& pred, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    if (wxTheApp) {
      if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        while (loop->Pending()) loop->Dispatch();
      }
      wxTheApp->ProcessPendingEvents();
      if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
    }
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= end) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void pump_events(int ms) {
  pump_until([] { return false; }, ms);
}

void remove_config_files() {
  std::error_code ec;
  fs::remove_all(fs::path(g_resources) / "config", ec);
}

std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

}  // namespace zvr_test
