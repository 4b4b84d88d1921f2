#pragma once
#include <string>

namespace zvr_platform {

// A folder below the system's temporary folder that only this user can
// enter, made once per process with an unpredictable name and removed with
// everything in it when the process ends. Ends with '/'; empty when it
// cannot be made.
const std::string& private_temp_folder();

// Removes the folders such a process left when it died (it holds its own
// locked while it runs; see locked_temp_folder).
void remove_stale_private_temp_folders();

}  // namespace zvr_platform
