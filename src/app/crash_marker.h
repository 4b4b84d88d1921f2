#pragma once
#include <string>

// The file ".zvr_running" in the working directory exists while the program
// runs; one left behind at start means the previous run did not end normally.

// When enabled: prints the marker's path, creates the marker holding this
// process's id and returns whether one existed before. A marker of another
// instance still running is left to it: no path is recorded, false. When
// not enabled: records no path, false.
bool zvr_start_crash_marker(bool enabled);

// The recorded path; empty when the marker is not in use.
const std::string& zvr_crash_marker_path();

// Removes the marker at the recorded path when it is this process's own (or
// empty); nothing without a path.
void zvr_remove_crash_marker();
