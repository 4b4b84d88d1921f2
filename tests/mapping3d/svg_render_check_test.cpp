// The flat meshes against rsvg-convert's renders of the same drawings: the
// triangulated area and its centre of mass, taken back into the drawing's
// pixels, match the covered pixels of the render; the shape itself overlaps
// the render's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mapping3d/svg_flat_mesh.h"
#include "mapping3d/svg_reader.h"
#include "mesh_fixtures.h"

namespace {

// While pixels or triangles are added up, cx and cy hold sums weighted by area; the final division
// turns them into the centre. An area of 0 skips the division and so stands for nothing drawn.
struct t_coverage {
  double area = 0, cx = 0, cy = 0;  // pixels, y down
};

bool have_tools() {
  // The shell returns 0 only if both programs are found, and their output is thrown away.
  return std::system("command -v rsvg-convert >/dev/null 2>&1 && command -v convert >/dev/null 2>&1") == 0;
}

// The alpha of rsvg-convert's render, summed.
t_coverage rendered(const std::string& file, int width, int height) {
  t_coverage c;
  // The second program reduces the PNG to bare alpha bytes, one per pixel, row by row from the top
  // and without a header. Width and height must therefore be the drawing's own, or the rows would
  // shift.
  const std::string command = "rsvg-convert '" + file + "' | convert png:- -alpha extract -depth 8 gray:-";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return c;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
  const std::size_t got = std::fread(pixels.data(), 1, pixels.size(), pipe);
  ::pclose(pipe);
  // Too few bytes mean that a program failed or the picture is smaller than expected. The zero
  // area then fails the caller's check for a render.
  if (got != pixels.size()) return c;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Pixels on the outline count by the part that is covered: an alpha of 64 adds about a
      // quarter of a pixel.
      const double a = pixels[static_cast<std::size_t>(y) * width + x] / 255.0;
      c.area += a;
      // Pixel x spans x to x + 1, so its weight sits at x + 0.5; without the half the centre would
      // be off from the mesh's.
      c.cx += a * (x + 0.5);
      c.cy += a * (y + 0.5);
    }
  if (c.area > 0) {
    c.cx /= c.area;
    c.cy /= c.area;
  }
  return c;
}

// The mesh's triangles taken back into the drawing's pixels.
t_coverage meshed(const t_svg_image& image, double max_edge) {
  const t_svg_flat_mesh mesh = build_svg_flat_mesh(image, max_edge);
  // Starts inside out, so the first shape's bounds replace all four values.
  float minx = 1e30f, miny = 1e30f, maxx = -1e30f, maxy = -1e30f;
  for (const t_svg_shape& s : image.shapes) {
    minx = std::min(minx, s.bounds[0]);
    miny = std::min(miny, s.bounds[1]);
    maxx = std::max(maxx, s.bounds[2]);
    maxy = std::max(maxy, s.bounds[3]);
  }
  // Undoes the scale and shift of the mesh. For the circle of radius 60 at (100, 80) and an edge
  // of 4, s is 4/120 = 1/30 and ox is -60. A mesh point at x = 1.333 goes back to 40 + 60 = 100,
  // and y = 2.667 to 160 - 80 = 80.
  const double s = max_edge / std::max(maxy - miny, maxx - minx);
  const double ox = (maxx - minx) * -0.5;
  t_coverage c;
  // Each list holds plain triples of points, three to a triangle, with no sharing of corners.
  for (const auto& list : mesh.triangle_lists)
    for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
      double px[3], py[3];
      for (int k = 0; k < 3; ++k) {
        px[k] = list[i + k].x / s - ox;
        py[k] = image.height - list[i + k].y / s;
      }
      // Counter-clockwise in the mesh is clockwise with y down.
      const double a = -0.5 * ((px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]));
      // The area keeps its sign, so a triangle wound the wrong way is subtracted and shows up as
      // missing area.
      c.area += a;
      // A triangle's centre of mass is the mean of its corners, weighted here by its area.
      c.cx += a * (px[0] + px[1] + px[2]) / 3;
      c.cy += a * (py[0] + py[1] + py[2]) / 3;
    }
  if (c.area > 0) {
    c.cx /= c.area;
    c.cy /= c.area;
  }
  return c;
}

// Pixels (y down) whose centre lies in a triangle of the mesh, and those
// rsvg-convert paints at least half.
std::vector<bool> meshed_pixels(const t_svg_image& image, double max_edge, int width, int height) {
  const t_svg_flat_mesh mesh = build_svg_flat_mesh(image, max_edge);
  float minx = 1e30f, miny = 1e30f, maxx = -1e30f, maxy = -1e30f;
  for (const t_svg_shape& sh : image.shapes) {
    minx = std::min(minx, sh.bounds[0]);
    miny = std::min(miny, sh.bounds[1]);
    maxx = std::max(maxx, sh.bounds[2]);
    maxy = std::max(maxy, sh.bounds[3]);
  }
  const double s = max_edge / std::max(maxy - miny, maxx - minx);
  const double ox = (maxx - minx) * -0.5;
  // One flag per pixel in the same row order as rendered_pixels, so the two can be compared index
  // by index.
  std::vector<bool> in(static_cast<std::size_t>(width) * height, false);
  for (const auto& list : mesh.triangle_lists)
    for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
      double px[3], py[3];
      for (int k = 0; k < 3; ++k) {
        px[k] = list[i + k].x / s - ox;
        py[k] = image.height - list[i + k].y / s;
      }
      // Twice the signed area of the triangle a, b and the point: the sign tells on which side of
      // the edge the point lies, and 0 means on it.
      const auto side = [&](int a, int b, double x, double y) {
        return (px[b] - px[a]) * (y - py[a]) - (py[b] - py[a]) * (x - px[a]);
      };
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const double cx = x + 0.5, cy = y + 0.5;
          const double d0 = side(0, 1, cx, cy), d1 = side(1, 2, cx, cy), d2 = side(2, 0, cx, cy);
          // Accepting all signs plus or all minus makes the winding irrelevant. A centre on an
          // edge shared by two triangles is hit twice, which does no harm to a flag.
          if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0))
            in[static_cast<std::size_t>(y) * width + x] = true;
        }
    }
  return in;
}

std::vector<bool> rendered_pixels(const std::string& file, int width, int height) {
  const std::string command = "rsvg-convert '" + file + "' | convert png:- -alpha extract -depth 8 gray:-";
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
  FILE* pipe = ::popen(command.c_str(), "r");
  // An empty result marks a failed render, here and after a short read, and cannot be taken for a
  // picture without paint.
  if (!pipe) return {};
  const std::size_t got = std::fread(pixels.data(), 1, pixels.size(), pipe);
  ::pclose(pipe);
  if (got != pixels.size()) return {};
  std::vector<bool> in(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) in[i] = pixels[i] >= 128;
  return in;
}

// An S-shaped cubic's midpoint lies on its chord, and so do area and centre
// of the shape flattened to that chord: the outline must follow the curve.
TEST(SvgRenderCheck, AnSShapedCurveIsFollowedNotCutToItsChord) {
  if (!have_tools()) GTEST_SKIP() << "rsvg-convert or ImageMagick missing";
  // The cubic runs from (20, 80) to (180, 80). Its midpoint is ((20 + 3*80 + 3*120 + 180)/8, (80 -
  // 3*40 + 3*200 + 80)/8) = (100, 80), right on the chord, while at a quarter of the way y is
  // 46.25, almost 34 pixels off. A subdivision that tested just the midpoint would stop at once.
  const std::string text =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"160\">"
      "<path d=\"M20 80 C 80 -40 120 200 180 80 L 180 150 L 20 150 Z\"/></svg>\n";
  const std::string file = zvr_test::write_scratch_file("s_curve.svg", text);
  t_svg_image image;
  ASSERT_TRUE(read_svg_file(file, image));
  const std::vector<bool> want = rendered_pixels(file, 200, 160);
  ASSERT_FALSE(want.empty()) << "rsvg-convert rendered nothing";
  const std::vector<bool> got = meshed_pixels(image, 4.0, 200, 160);
  std::size_t both = 0, either = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    // Each bool counts as 0 or 1, giving the pixels in both shapes and those in at least one.
    both += want[i] && got[i];
    either += want[i] || got[i];
  }
  ASSERT_GT(either, 0u);
  // Shared pixels over all touched pixels: 1 means the same shape, and a bulge on one side cannot
  // make up for a dent on the other as it can in a plain area.
  EXPECT_GT(static_cast<double>(both) / static_cast<double>(either), 0.98);
}

TEST(SvgRenderCheck, TriangulatedDrawingsCoverWhatRsvgPaints) {
  if (!have_tools()) GTEST_SKIP() << "rsvg-convert or ImageMagick missing";
  // The size here must match the 200 by 160 passed to rendered below.
  const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"160\">";
  struct {
    const char* name;
    std::string body;
  } drawings[] = {
      {"circle", "<circle cx=\"100\" cy=\"80\" r=\"60\"/>"},
      {"star", "<polygon points=\"100,10 122,60 180,62 135,98 150,150 100,120 50,150 65,98 20,62 78,60\"/>"},
      {"rounded", "<rect x=\"30\" y=\"20\" width=\"140\" height=\"100\" rx=\"25\"/>"},
      {"arcs_and_quadratics", "<path d=\"M40 120 Q 100 -20 160 120 A 60 30 0 0 1 40 120 Z\"/>"},
      {"transformed", "<g transform=\"translate(100 80) rotate(25) scale(1.5 0.8)\"><rect x=\"-40\" y=\"-30\" "
                      "width=\"80\" height=\"60\"/></g><ellipse cx=\"30\" cy=\"30\" rx=\"20\" ry=\"10\"/>"},
  };
  for (const auto& d : drawings) {
    SCOPED_TRACE(d.name);
    const std::string text = head + d.body + "</svg>\n";
    const std::string file = zvr_test::write_scratch_file(std::string(d.name) + ".svg", text);
    t_svg_image image;
    ASSERT_TRUE(read_svg_file(file, image));
    const t_coverage want = rendered(file, 200, 160);
    // A failed render comes back with area 0 and would make the 2 percent tolerance below 0 as
    // well, so it is stopped here.
    ASSERT_GT(want.area, 100.0) << "rsvg-convert rendered nothing";
    const t_coverage got = meshed(image, 4.0);
    // For the circle of about 11310 pixels this allows 226 either way, room for the flattened
    // curve and the soft edge pixels.
    EXPECT_NEAR(got.area, want.area, 0.02 * want.area);
    EXPECT_NEAR(got.cx, want.cx, 1.0);
    EXPECT_NEAR(got.cy, want.cy, 1.0);
  }
}

}  // namespace
