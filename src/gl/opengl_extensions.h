#pragma once
#include <string>
#include <vector>

// The extensions the drawing code needs, in the order they are checked.
const std::vector<std::string>& zvr_required_gl_extensions();

// One line "Driver does not support OpenGL Extension NAME\n" per required
// extension that the blank-separated list lacks (whole words only); empty
// when all are there.
std::string zvr_missing_gl_extensions(const std::string& extensions);

// The error report for a failed loader start (loader_error non-empty) and the
// missing extensions; empty when there is nothing to report.
std::string zvr_gl_extension_report(const std::string& loader_error, const std::string& missing);
