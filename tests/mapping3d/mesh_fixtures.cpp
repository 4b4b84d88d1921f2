/*
 * Produces mesh test input as text: a cube from a corner table, a sphere from angles, an SVG
 * document round a path. The generators return strings and touch no disk; write_scratch_file
 * stores such text when a loader wants a path.
 */
#include "mesh_fixtures.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "test_environment.h"

namespace zvr_test {

std::string write_scratch_file(const std::string& name, const std::string& text) {
  const std::string path = scratch_directory() + name;
  // The temporary stream closes at the end of this statement, so the text is on file before the
  // path is returned; binary mode keeps line ends as given.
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
  // Vertices were written four per face and OBJ counts from 1, so face 2 reads "f 9 10 11 12".
  for (int f = 0; f < 6; ++f) {
    text += "f";
    for (int k = 1; k <= 4; ++k) text += " " + std::to_string(4 * f + k);
    text += "\n";
  }
  return text;
}

std::string sphere_obj_text(int rings, int segments) {
  std::string text = "o sphere\n";
  char line[256];
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s <= segments; ++s) {
      const double theta = 3.141592653589793 * r / rings, phi = 2 * 3.141592653589793 * s / segments;
      const double x = std::sin(theta) * std::cos(phi), y = std::cos(theta), z = std::sin(theta) * std::sin(phi);
      std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\nvt %.6f %.6f\nvn %.6f %.6f %.6f\n", x, y, z,
                    static_cast<double>(s) / segments, 1.0 - static_cast<double>(r) / rings, x, y, z);
      text += line;
    }
  // A ring holds segments + 1 points because the seam is written twice, with u = 0 and u = 1. With
  // 24 segments, point (1, 0) is number 25 + 0 + 1 = 26.
  const auto index = [segments](int r, int s) { return r * (segments + 1) + s + 1; };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const int a = index(r, s), b = index(r + 1, s), c = index(r + 1, s + 1), d = index(r, s + 1);
      std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, d, d, d,
                    c, c, c, a, a, a, c, c, c, b, b, b);
      text += line;
    }
  return text;
}

std::string svg_with_path(const std::string& d, const std::string& canvas) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + canvas + "><path d=\"" + d + "\" fill=\"black\"/></svg>\n";
}

}  // namespace zvr_test
