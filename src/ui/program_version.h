#pragma once

// The program's own version and build, as the About dialog shows them and
// the update check compares them.
namespace zvr_program {

inline constexpr const char* version = "5.2.22";
inline constexpr const char* build = "3222";
// The download server's folder: "/" and the build's first two digits.
inline constexpr const char* download_folder = "/32/";

}  // namespace zvr_program
