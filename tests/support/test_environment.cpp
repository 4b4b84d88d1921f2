#include "test_environment.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <wx/app.h>
#include <wx/evtloop.h>

#include <filesystem>

namespace zvr_test {

namespace fs = std::filesystem;

// Set once by the test main before any test runs.
std::string g_scratch, g_resources, g_build_resources;
bool g_have_display = false;

const std::string& scratch_directory() { return g_scratch; }
const std::string& resources_directory() { return g_resources; }
const std::string& build_resources_directory() { return g_build_resources; }
bool have_display() { return g_have_display; }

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

}  // namespace zvr_test
