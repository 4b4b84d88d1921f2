#pragma once
#include <functional>
#include <memory>
#include <string>

class wxEventLoopBase;
class wxEventLoopActivator;
class wxLog;

namespace zvr_test {

// Makes the process's scratch folder "<TMPDIR>/<prefix>-XXXXXX/": resources/
// with the entries of build_resources linked (their config/ left out) and
// home/; ZVR_RESOURCES, HOME and the GL shader cache point into it, and the
// toolkit is told to use X11. Exits with 2 when the folder cannot be made.
void make_scratch(const std::string& prefix, const std::string& build_resources);

// The toolkit's GUI with its event loop active, for as long as this lives.
struct t_gui_loop {
  t_gui_loop();
  ~t_gui_loop();
  // Deactivates the loop and destroys it, before the toolkit goes.
  void stop();
  std::unique_ptr<wxEventLoopBase> loop;
  std::unique_ptr<wxEventLoopActivator> activator;
};
// Starts the toolkit's GUI on the display: the X server waited for up to
// wait_ms, GTK's display opened, the toolkit started with `log` as its log
// target from then on (a started toolkit drops the one it had), its OnInit
// run and gui's event loop made active; have_display() is true after. Returns
// null when all that went well, else what failed, to go before "X display"
// in a message ("cannot reach the", "GTK could not open the", "the toolkit
// could not start on the").
const char* start_gui(const char* display, int wait_ms, int& argc, char** argv, std::unique_ptr<wxLog> log,
                      t_gui_loop& gui);

// A fresh folder for this test process: resources (linked to the build's own
// entries, with an empty config/), HOME and the GL shader cache live here.
const std::string& scratch_directory();
// The scratch resources folder (ends with '/'); ZVR_RESOURCES points here.
const std::string& resources_directory();
// The build's real resources folder (fonts, skin).
const std::string& build_resources_directory();

// Whether a display was found and the toolkit's GUI is up.
bool have_display();

// Dispatches toolkit events until pred holds or timeout_ms passed; returns pred().
bool pump_until(const std::function<bool()>& pred, int timeout_ms = 2000);
// Dispatches toolkit events for about ms milliseconds.
void pump_events(int ms = 20);

// Removes config.xml and its copies from the scratch resources folder.
void remove_config_files();

// A shell command's standard output and error together.
std::string run_output(const std::string& command);

}  // namespace zvr_test

#define ZVR_REQUIRE_DISPLAY()                                    \
  do {                                                           \
    if (!::zvr_test::have_display()) GTEST_SKIP() << "no X display"; \
  } while (0)
