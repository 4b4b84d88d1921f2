#include "mesh_fixtures.h"

#include <fstream>

#include "test_environment.h"

namespace zvr_test {

std::string write_scratch_file(const std::string& name, const std::string& text) {
  const std::string path = scratch_directory() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string cube_obj_text() {
  // Each face: its four corners in counter-clockwise order seen from outside.
  const int faces[6][4][3] = {
      {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},      {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
      {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},  {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
      {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},      {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}};
  std::string text = "o cube\n";
  for (const auto& face : faces)
    for (const auto& v : face)
      text += "v " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + "\n";
  for (int f = 0; f < 6; ++f) {
    text += "f";
    for (int k = 1; k <= 4; ++k) text += " " + std::to_string(4 * f + k);
    text += "\n";
  }
  return text;
}

std::string svg_with_path(const std::string& d, const std::string& canvas) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + canvas + "><path d=\"" + d + "\" fill=\"black\"/></svg>\n";
}

}  // namespace zvr_test
