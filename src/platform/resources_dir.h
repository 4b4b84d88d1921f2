#pragma once
#include <string>

namespace zvr_platform {

// The folder the program reads its resources from and writes config.xml into:
// $ZVR_RESOURCES when set, else "resources" beside the executable's folder.
// Always ends with '/'.
std::string resources_directory();

// The folder that holds the running executable, ending with '/'.
std::string executable_directory();

}  // namespace zvr_platform
