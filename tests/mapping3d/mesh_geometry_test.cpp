/*
 * Checks the geometry code that needs no GL context, from vertex ordering through triangulation
 * and curve flattening up to whole SVG and OBJ inputs. SVG text goes through parse_svg and
 * build_svg_flat_mesh, and the resulting triangles are judged by signed area and bounding box
 * rather than by exact points, so a different but valid triangulation still passes. OBJ input
 * comes from a scratch file or a string stream and is judged by its counts and index ranges.
 * Malformed input must end in a refusal, a counter or finite numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "mapping3d/obj_mesh_data.h"
#include "mapping3d/polygon_triangulation.h"
#include "mapping3d/svg_flat_mesh.h"
#include "mapping3d/svg_reader.h"
#include "mapping3d/vertex3d.h"
#include "mesh_fixtures.h"
#include "test_environment.h"

namespace {

// The sign carries the winding: positive for counter-clockwise with y pointing up. (0,0), (1,0),
// (0,1) gives 0.5, and swapping the last two gives -0.5.
double signed_area(const Vector2d& a, const Vector2d& b, const Vector2d& c) {
  return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// The areas keep their signs, so a triangle wound the wrong way lowers the sum instead of hiding
// in it. An incomplete triple at the end is ignored.
double total_area(const std::vector<Vector2d>& triangles) {
  double sum = 0;
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) sum += signed_area(triangles[i], triangles[i + 1], triangles[i + 2]);
  return sum;
}

// A failed parse is recorded with the SVG text but does not stop the caller: the mesh is still
// built from whatever the image holds.
t_svg_flat_mesh flat_mesh_of(const std::string& svg, double max_edge = 4.0) {
  t_svg_image image;
  EXPECT_TRUE(parse_svg(svg.data(), svg.size(), image)) << svg;
  return build_svg_flat_mesh(image, max_edge);
}

void expect_box(const t_svg_flat_mesh& mesh, float x0, float y0, float x1, float y1) {
  // The limits start inverted, so a mesh without points keeps 1e9 and -1e9 and fails against the
  // boxes used here.
  float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
  for (const auto& list : mesh.triangle_lists)
    for (const Vector2d& p : list) {
      minx = std::min(minx, p.x);
      miny = std::min(miny, p.y);
      maxx = std::max(maxx, p.x);
      maxy = std::max(maxy, p.y);
    }
  EXPECT_NEAR(minx, x0, 1e-4);
  EXPECT_NEAR(miny, y0, 1e-4);
  EXPECT_NEAR(maxx, x1, 1e-4);
  EXPECT_NEAR(maxy, y1, 1e-4);
}

TEST(VertexList, OrderIsStrictWeakNearTheToleranceAndDedupKeepsOneOfEachRun) {
  // Coordinates within 1.19e-7 of each other, around 0 where they are common:
  // a tolerance inside the order made std::sort undefined here.
  std::mt19937 random(7);
  // Seven values 5e-8 apart make closeness non-transitive: two steps (1e-7) are within the
  // tolerance, three (1.5e-7) are not. That is the situation in which a tolerant comparison breaks
  // a sort.
  std::uniform_int_distribution<int> step(-3, 3);
  std::vector<zvr_vertex3D> list;
  for (int i = 0; i < 5000; ++i)
    list.push_back({step(random) * 5e-8f, step(random) * 5e-8f, step(random) * 5e-8f});
  for (const zvr_vertex3D& a : list)
    for (int j = 0; j < 20; ++j) {
      // Comparing with the first 20 entries keeps this at 100,000 pairs instead of 25 million.
      const zvr_vertex3D& b = list[static_cast<std::size_t>(j)];
      EXPECT_FALSE(a < b && b < a);
      // When neither vertex comes first they must be exactly equal. The tolerance therefore has no
      // place in operator<; it belongs to the removal of duplicates after sorting.
      if (!(a < b) && !(b < a)) {
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z);
      }
    }
  sort_unique_vertices(list);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  for (std::size_t i = 1; i < list.size(); ++i) EXPECT_FALSE(list[i] == list[i - 1]);

  struct {
    zvr_vertex3D a, b;
    std::size_t kept;
    const char* why;
  } cases[] = {
      {{0, 0, 0}, {1e-8f, 1e-8f, 1e-8f}, 1, "within the tolerance in every coordinate"},
      {{0, 0, 0}, {0, 0, 2e-7f}, 2, "beyond it in z"},
      {{0, 0, 0}, {2e-7f, 0, 0}, 2, "beyond it in x"},
  };
  for (const auto& c : cases) {
    std::vector<zvr_vertex3D> two{c.a, c.b};
    sort_unique_vertices(two);
    EXPECT_EQ(two.size(), c.kept) << c.why;
  }
}

TEST(PolygonTriangulation, EarClippingCases) {
  const std::vector<Vector2d> ccw{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<Vector2d> cw(ccw.rbegin(), ccw.rend());
  std::vector<Vector2d> repeated = ccw;
  repeated.push_back(ccw.front());
  // The 4 x 4 square has an area of 16 and the notch down to (2, 1) takes away a triangle of base
  // 4 and height 3, which is 6, leaving 10. The notch corner is reflex, so it cannot be cut off as
  // an ear at first.
  const std::vector<Vector2d> concave{{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}};
  // The edges (0,0)-(2,2) and (2,0)-(0,2) cross at (1,1), so this outline has no single inside to
  // fill.
  const std::vector<Vector2d> bowtie{{0, 0}, {2, 2}, {2, 0}, {0, 2}};
  struct {
    std::vector<Vector2d> points;
    std::size_t triangles;
    double area;
    const char* why;
  } cases[] = {
      {ccw, 2, 1.0, "counter-clockwise square"},
      {cw, 2, 1.0, "clockwise outline worked through in reverse: still counter-clockwise"},
      {repeated, 2, 1.0, "the repeated first point is dropped"},
      {{{0, 0}, {1, 1}}, 0, 0.0, "two points give nothing"},
      {{{0, 0}, {1, 1}, {0, 0}}, 0, 0.0, "two distinct points and a repeat give nothing"},
      {concave, 3, 10.0, "a notch"},
  };
  // A simple outline of n distinct points gives n - 2 triangles, so the five-point notch gives 3.
  // Checking the sign triangle by triangle as well as the total catches a flipped one that an
  // overlap would balance.
  for (const auto& c : cases) {
    std::vector<Vector2d> out;
    triangulate_polygon(c.points, out);
    EXPECT_EQ(out.size(), 3 * c.triangles) << c.why;
    EXPECT_NEAR(total_area(out), c.area, 1e-5) << c.why;
    for (std::size_t i = 0; i + 2 < out.size(); i += 3) EXPECT_GT(signed_area(out[i], out[i + 1], out[i + 2]), 0) << c.why;
  }
  std::vector<Vector2d> out;
  triangulate_polygon(bowtie, out);  // not simple: stops, keeps what it found
  // Four points can give two triangles at most, hence 6 entries. The bound matters more than the
  // content: clipping has to end even when no ear is left.
  EXPECT_LE(out.size(), 6u);
}

TEST(FlattenCubic, StraightSegmentGivesItsEndAndACurveIsSplitButBounded) {
  std::vector<Vector2d> line{{0, 0}};
  // The caller puts in the start point and flatten_cubic appends what follows, so a straight
  // segment adds its end alone and the list grows from 1 to 2.
  flatten_cubic(line, 0, {0, 0}, {1, 0}, {2, 0}, {3, 0});
  ASSERT_EQ(line.size(), 2u);
  EXPECT_FLOAT_EQ(line[1].x, 3.0f);

  std::vector<Vector2d> curve{{0, 0}};
  flatten_cubic(curve, 0, {0, 0}, {0, 100}, {100, 100}, {100, 0});
  EXPECT_GT(curve.size(), 8u);
  EXPECT_FLOAT_EQ(curve.back().x, 100.0f);

  std::vector<Vector2d> huge{{0, 0}};
  flatten_cubic(huge, 0, {0, 0}, {0, 1e30f}, {1e30f, 1e30f}, {1e30f, 0});
  // Twelve levels of halving give at most 2^12 = 4096 pieces, plus the start point 4097. At such
  // coordinates a flatness test may never be met, so the depth limit has to end the recursion.
  EXPECT_LE(huge.size(), 4097u) << "never deeper than 12 levels";
}

TEST(SvgFlatMesh, DrawingsBecomeUprightMeshesOfTheMaximumEdge) {
  // 100 x 100 square: x -2..2, y 0..4, two counter-clockwise triangles.
  t_svg_flat_mesh square = flat_mesh_of(zvr_test::svg_with_path("M0 0 L100 0 L100 100 L0 100 Z"));
  ASSERT_EQ(square.triangle_lists.size(), 1u);
  ASSERT_EQ(square.triangle_lists[0].size(), 6u);
  for (std::size_t i = 0; i < 6; i += 3)
    EXPECT_GT(signed_area(square.triangle_lists[0][i], square.triangle_lists[0][i + 1], square.triangle_lists[0][i + 2]), 0);
  expect_box(square, -2, 0, 2, 4);

  struct {
    std::string svg;
    double max_edge;
    // In the order min x, min y, max x, max y. The first case spans x 20 to 60: half its width is
    // 20, so (20 - 20) * 0.04 = 0 and (60 - 20) * 0.04 = 1.6.
    float box[4];
    const char* why;
  } cases[] = {
      {zvr_test::svg_with_path("M20 0 L60 0 L60 100 L20 100 Z"), 4.0, {0, 0, 1.6f, 4},
       "x offset is minus half the width, not minus the centre"},
      {zvr_test::svg_with_path("M0 0 L50 0 L50 100 L0 100 Z", "width=\"50\" height=\"100\""), 4.0, {-1, 0, 1, 4},
       "the height of a tall drawing gets the maximum edge"},
      {zvr_test::svg_with_path("M0 0 L100 0 L100 100 L0 100 Z"), 10.0, {-5, 0, 5, 10}, "another maximum edge"},
      {zvr_test::svg_with_path("M0 0 L0 100 L100 100 L100 0 Z"), 4.0, {-2, 0, 2, 4}, "clockwise in the file"},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><g transform=\"translate(10 10)\">"
       "<rect x=\"-10\" y=\"-10\" width=\"100\" height=\"100\"/></g></svg>",
       4.0, {-2, 0, 2, 4}, "a group's transform applies"},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1in\" height=\"1in\" viewBox=\"0 0 10 10\">"
       "<rect width=\"10\" height=\"10\"/></svg>",
       4.0, {-2, 0, 2, 4}, "a viewBox scales to the size at 96 dpi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const t_svg_flat_mesh mesh = flat_mesh_of(c.svg, c.max_edge);
    expect_box(mesh, c.box[0], c.box[1], c.box[2], c.box[3]);
    for (const auto& list : mesh.triangle_lists)
      for (std::size_t i = 0; i + 2 < list.size(); i += 3) EXPECT_GT(signed_area(list[i], list[i + 1], list[i + 2]), 0);
  }

  t_svg_image inch;
  const std::string inch_svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1in\" height=\"2.54cm\"><circle cx=\"48\" cy=\"48\" r=\"48\"/></svg>";
  ASSERT_TRUE(parse_svg(inch_svg.data(), inch_svg.size(), inch));
  // At 96 dpi both 1in and 2.54cm come to 96 units, so the circle of radius 48 about (48, 48)
  // touches all four sides of the canvas.
  EXPECT_FLOAT_EQ(inch.width, 96.0f);
  EXPECT_NEAR(inch.height, 96.0f, 1e-3);
  ASSERT_EQ(inch.shapes.size(), 1u);
  EXPECT_NEAR(inch.shapes[0].bounds[0], 0.0f, 1e-3) << "bounds of the curve, not of its control points";
  EXPECT_NEAR(inch.shapes[0].bounds[3], 96.0f, 1e-3);
  EXPECT_TRUE(inch.shapes[0].paths[0].closed);
  // A cubic adds two control points and an end point to the one before it, so a path of n cubics
  // stores 1 + 3n points.
  EXPECT_EQ((inch.shapes[0].paths[0].point_count() - 1) % 3, 0u) << "start point plus cubics";
}

TEST(SvgFlatMesh, OpenPathsZeroExtentAndHostileInputAreRefusedNotDividedBy) {
  const t_svg_flat_mesh mixed = flat_mesh_of(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><path d=\"M0 0 L50 50\"/>"
      "<path d=\"M0 0 h100 v100 h-100 z\"/></svg>");
  // The open diagonal is counted and left out of the triangles; the closed square beside it still
  // gives its list.
  EXPECT_EQ(mixed.open_paths, 1u);
  EXPECT_EQ(mixed.triangle_lists.size(), 1u);

  const t_svg_flat_mesh empty = flat_mesh_of("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>");
  EXPECT_TRUE(empty.triangle_lists.empty());
  // A drawing without shapes is merely empty. The zero_extent flag is kept for one that has a path
  // but no size, as in the next case.
  EXPECT_FALSE(empty.zero_extent);

  // A point-sized path: no extent to scale, refused instead of a division by zero.
  const t_svg_flat_mesh dot = flat_mesh_of(zvr_test::svg_with_path("M5 5 L5 5 L5 5 Z"));
  EXPECT_TRUE(dot.zero_extent);
  EXPECT_TRUE(dot.triangle_lists.empty());

  t_svg_image image;
  std::string deep = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
  for (int i = 0; i < 5000; ++i) deep += "<g>";
  EXPECT_FALSE(parse_svg(deep.data(), deep.size(), image)) << "nesting beyond the bound";
  // The last: a text cut inside a multibyte character, which TinyXML's UTF-8
  // mode read past the end of.
  const std::string broken[] = {"", "<svg", "<html/>", "<svg><path d=\"M 1e999 1e999 L 0 nan Z\"/></svg>",
                                std::string("<svg a=\"x\"><g b=\"\xD7", 19)};
  for (const std::string& b : broken) {
    // The return value is left unchecked, since what matters is that any shape left in the image
    // has finite bounds, even after 1e999 or nan in the path.
    parse_svg(b.data(), b.size(), image);
    for (const t_svg_shape& s : image.shapes)
      for (float v : s.bounds) EXPECT_TRUE(std::isfinite(v)) << b;
  }
  EXPECT_FALSE(read_svg_file(zvr_test::write_scratch_file("none.svg", "") + ".missing", image));
}

TEST(ObjMeshData, CubeMixedShapesAndBrokenIndices) {
  t_obj_mesh mesh;
  std::string message;
  const std::string cube = zvr_test::write_scratch_file("cube.obj", zvr_test::cube_obj_text());
  ASSERT_EQ(read_obj_file(cube, mesh, message), t_obj_read::loaded) << message;
  ASSERT_EQ(mesh.shapes.size(), 1u);
  // Six faces of four own vertices make 24, and two triangles per face make 6 * 2 * 3 = 36
  // indices. Vertices are not merged across faces by the reader.
  EXPECT_EQ(mesh.shapes[0].vertex_count(), 24u);
  EXPECT_EQ(mesh.shapes[0].indices.size(), 36u);
  std::vector<zvr_vertex3D> list;
  for (std::size_t i = 0; i < mesh.shapes[0].positions.size(); i += 3)
    list.push_back({mesh.shapes[0].positions[i], mesh.shapes[0].positions[i + 1], mesh.shapes[0].positions[i + 2]});
  sort_unique_vertices(list);
  // Three faces meet at a cube corner, so the 24 vertices collapse to 24 / 3 = 8.
  ASSERT_EQ(list.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    // By z, then y, then x: bit 2 of the index is z, bit 1 y, bit 0 x.
    EXPECT_EQ(list[i].x, (i & 1) ? 1.0f : -1.0f);
    EXPECT_EQ(list[i].y, (i & 2) ? 1.0f : -1.0f);
    EXPECT_EQ(list[i].z, (i & 4) ? 1.0f : -1.0f);
  }

  // The first shape without normals or coordinates, the second with both:
  // padded, so all arrays line up with the positions.
  std::istringstream mixed(
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0.5 0.5\no a\nf 1 2 3\no b\nf 1/1/1 2/1/1 3/1/1\n");
  read_obj_stream(mixed, mesh, message);
  ASSERT_EQ(mesh.shapes.size(), 2u);
  EXPECT_TRUE(mesh.has_normals);
  EXPECT_TRUE(mesh.has_texcoords);
  for (const t_obj_shape& s : mesh.shapes) {
    // Normals have three floats per vertex like positions, texture coordinates two. Shape a has to
    // be padded to these sizes or its arrays would not match its vertex count.
    EXPECT_EQ(s.normals.size(), s.positions.size());
    EXPECT_EQ(s.texcoords.size() / 2, s.vertex_count());
  }

  // Two positions and one texture coordinate exist, so 9 and 5 point past the end and -7, which
  // counts back from the latest vertex, points before the start.
  std::istringstream broken("v 0 0 0\nv 1 0 0\nf 1 2 9\nf 1 2 -7\nvt 1 1\nf 1/5 2/1 1/1\n");
  read_obj_stream(broken, mesh, message);
  std::size_t indices = 0;
  for (const t_obj_shape& s : mesh.shapes) {
    // An index outside the shape's own vertices would make later code read beyond its arrays, so
    // the range is checked rather than which faces survive.
    for (uint32_t i : s.indices) EXPECT_LT(i, s.vertex_count());
    indices += s.indices.size();
  }
  EXPECT_EQ(indices % 3, 0u);
  EXPECT_GE(mesh.dropped_faces, 1u);

  EXPECT_EQ(read_obj_file(cube + ".missing", mesh, message), t_obj_read::missing);
  EXPECT_EQ(read_obj_file(zvr_test::scratch_directory(), mesh, message), t_obj_read::unreadable) << "a folder";
}

}  // namespace
