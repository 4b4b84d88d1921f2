#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The project's own reader of the SVG drawings that become flat meshes. It
// gives what the flat meshes take of a drawing: the canvas size and, per
// drawable element, its paths as a start point followed by cubic Bézier
// segments (three points each), with every transform applied, in pixels at
// 96 dots per inch. Lines, quadratics, arcs and the basic shapes come out as
// cubics; "Z" and the closed shapes set the closed flag (and end at their
// start point). Style, fill rule, text, gradients and references are not
// read. Bounded: a file over 32 MiB, elements nested deeper than 128 or
// more than 4 million points are refused.

struct t_svg_path {
  std::vector<float> pts;  // x, y pairs: the start, then 3 per segment
  bool closed = false;
  std::size_t point_count() const { return pts.size() / 2; }
};

struct t_svg_shape {
  float bounds[4] = {0, 0, 0, 0};  // min x, min y, max x, max y of its curves
  std::vector<t_svg_path> paths;
};

struct t_svg_image {
  float width = 0.0f;   // the canvas, in px
  float height = 0.0f;
  std::vector<t_svg_shape> shapes;  // drawing order
};

// Parses a drawing held in memory (it need not end with a NUL). False when
// it is no SVG document or breaks a bound; the image is then empty, and
// `why` (when given) says which, for the caller's message.
bool parse_svg(const char* data, std::size_t size, t_svg_image& image, std::string* why = nullptr);

// Reads the whole file (binary) and parses it. False when it cannot be read
// or parsed; `why` as above.
bool read_svg_file(const std::string& path, t_svg_image& image, std::string* why = nullptr);
