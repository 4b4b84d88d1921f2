#pragma once
#include <string>

// The file ".zvr_running" in the working directory exists while the program
// runs; one left behind at start means the previous run did not end normally.

// When enabled: prints the marker's path, creates the marker (empty) and
// returns whether one existed before. When not: records no path, false.
bool zvr_start_crash_marker(bool enabled);

// The recorded path; empty when the marker is not in use.
const std::string& zvr_crash_marker_path();

// Removes the marker at the recorded path; nothing without a path.
void zvr_remove_crash_marker();
