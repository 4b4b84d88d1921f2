#include "fuzz_environment.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <wx/app.h>
#include <wx/defs.h>
#include <wx/init.h>
#include <wx/log.h>

#include "core/config.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "platform/resources_dir.h"

namespace zvr_fuzz {

namespace {

namespace fs = std::filesystem;

// Told apart from libFuzzer's own statuses, so a runner can start the target again.
constexpr int k_no_display_status = 3;

// What the run keeps from LLVMFuzzerInitialize to its exit. Made once and
// never freed: the toolkit and the settings store serve every input until
// the process ends (libFuzzer exits from wherever a run stops).
struct t_environment {
  zvr_test::t_gui_loop gui;
  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
};

t_environment& environment() {
  static auto* env = new t_environment;
  return *env;
}

// Records go to stderr with ZVR_FUZZ_LOG=1, else nowhere: millions of inputs
// each reporting a damaged file would drown the fuzzer's own output.
class fuzz_log : public wxLog {
 protected:
  void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override {
    if (verbose()) std::fprintf(stderr, "[log %lu] %s\n", level, msg.utf8_str().data());
  }
};

void on_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
               const wxString& msg) {
  if (verbose())
    std::fprintf(stderr, "wx assertion %s:%d %s: %s %s\n", file.utf8_str().data(), line,
                 func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
}

void remove_scratch() {
  std::error_code ec;
  if (!zvr_test::scratch_directory().empty()) fs::remove_all(zvr_test::scratch_directory(), ec);
}

void make_scratch(const char* target) {
  zvr_test::make_scratch(std::string("zvr-") + target, zvr_platform::executable_directory() + "../resources");
  std::atexit(remove_scratch);
  fs::create_directories(zvr_test::resources_directory() + "config");
  // Without the driver's disk cache (and its writer thread) what the driver
  // does with one input never depends on the ones before it.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
}

[[noreturn]] void no_display(const char* target, const char* why) {
  std::fprintf(stderr,
               "%s: %s; this target needs an X display (run it under xvfb-run, as scripts/fuzz.sh does)\n",
               target, why);
  remove_scratch();
  std::_Exit(k_no_display_status);
}

void start_gui(const char* target) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) no_display(target, "DISPLAY is not set");
  // The toolkit sees no libFuzzer flags: it would take them for its own options.
  static char name[64];
  std::snprintf(name, sizeof name, "fuzz_%s", target);
  static char* argv[] = {name, nullptr};
  int argc = 1;
  if (const char* failed =
          zvr_test::start_gui(display, 10000, argc, argv, std::make_unique<fuzz_log>(), environment().gui))
    no_display(target, (std::string(failed) + " X display").c_str());
}

}  // namespace

bool verbose() {
  const char* v = std::getenv("ZVR_FUZZ_LOG");
  return v && *v && *v != '0';
}

void start_environment(const char* target, t_toolkit toolkit, bool hold_settings) {
  make_scratch(target);
  wxSetAssertHandler(on_assert);
  // Until the toolkit is up its reasons for not starting go to stderr.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  if (toolkit == t_toolkit::display) {
    start_gui(target);
  } else if (!wxInitialize()) {
    std::fprintf(stderr, "%s: the toolkit could not start\n", target);
    std::_Exit(1);
  }
  if (toolkit != t_toolkit::display) delete wxLog::SetActiveTarget(new fuzz_log);
  if (hold_settings) environment().settings = std::make_unique<SingletonAccessor<zvr_config>>();
}

void queue_dialog_answers(std::size_t count) {
  zvr_modal_answers::clear();
  for (std::size_t i = 0; i < count; ++i) zvr_modal_answers::queue_result(wxID_OK);
}

void require_gl(const zvr_test::gl_test_window& window, const char* target) {
  if (window.ok()) return;
  std::fprintf(stderr, "%s: no OpenGL context on the X display\n", target);
  std::_Exit(1);
}

bool write_file(const std::string& path, const uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

}  // namespace zvr_fuzz
