#pragma once
#include <functional>
#include <string>

namespace zvr_test {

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

}  // namespace zvr_test

#define ZVR_REQUIRE_DISPLAY()                                    \
  do {                                                           \
    if (!::zvr_test::have_display()) GTEST_SKIP() << "no X display"; \
  } while (0)
