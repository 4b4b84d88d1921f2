#pragma once
#include <string>

namespace zvr_test {

// Writes text into a file of the scratch folder and returns its path.
std::string write_scratch_file(const std::string& name, const std::string& text);

// A cube of side 2 about the origin whose six faces have four vertices of
// their own each (24 file vertices, 8 positions).
std::string cube_obj_text();

// A sphere of radius 1 about the origin with texture coordinates and
// normals: `rings` bands of latitude by `segments` of longitude.
std::string sphere_obj_text(int rings = 12, int segments = 24);

// A 100 x 100 canvas holding one closed path with the given "d".
std::string svg_with_path(const std::string& d, const std::string& canvas = "width=\"100\" height=\"100\"");

}  // namespace zvr_test
