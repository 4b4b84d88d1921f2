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

// Whether an X connection to the display opens within about wait_ms: many
// processes connecting at once can find the server not answering for a moment.
bool reach_display(const char* name, int wait_ms);
// Opens GTK's display before the toolkit starts, trying a few times: on a busy
// machine GTK has failed to open a display that had just answered. False when
// every try failed; the toolkit then finds GTK up when it succeeded.
bool open_gtk_display();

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
