// Warp rendering drawn for real: a 2 x 2 element over a checkerboard reads
// back as its source, a moved corner matches a CPU bilinear warp, the CPU
// mesh matches the editor's evaluators, and an element's GL names go with it.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "keystone_fixture.h"

namespace {

using zvr_ktest::keystone_gl_test;
constexpr int n = keystone_gl_test::size;

// Squares are 8 texels wide, so red and green alone would repeat after a shift of 16 columns. The
// blue ramp differs by 64 there, so a sideways shift or a mirrored picture shows up as differing
// bytes.
std::vector<uint8_t> checkerboard() {
  std::vector<uint8_t> px;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const bool white = ((x / 8) + (y / 8)) % 2 == 0;
      const uint8_t r = white ? 250 : 10, g = white ? 240 : 20, b = static_cast<uint8_t>(x * 4);
      px.insert(px.end(), {r, g, b, 255});
    }
  return px;
}

// Rises by two levels per texel along x (red) and y (green).
int ramp_level(int texel) { return 40 + 2 * texel; }
// Red carries x and green carries y, so the two texture coordinates can be checked apart. At n =
// 64 the highest level is 40 + 2 * 63 = 166, which fits a byte.
std::vector<uint8_t> gradient() {
  std::vector<uint8_t> px;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      px.insert(px.end(), {static_cast<uint8_t>(ramp_level(x)), static_cast<uint8_t>(ramp_level(y)), 128, 255});
  return px;
}
// What linear filtering gives at texture coordinate c in [0, 1].
double ramp_at(double c) {
  // Texel centres lie at (i + 0.5) / n, so c * n - 0.5 is a fractional texel index. For n = 64, c
  // = 0.5 gives 31.5 and level 103, halfway between texels 31 and 32.
  const double t = std::clamp(c * n - 0.5, 0.0, static_cast<double>(n - 1));
  return 40.0 + 2.0 * t;
}

TEST_F(keystone_gl_test, a_two_by_two_element_over_the_unit_square_shows_its_source_unchanged) {
  auto e = element(0, {{0.0f, 0.0f, 1.0f, 1.0f}});
  const std::vector<uint8_t> source = checkerboard();
  begin_draw();
  glBindTexture(GL_TEXTURE_2D, make_texture(n, n, source, GL_NEAREST));
  e->draw_output();
  EXPECT_FALSE(e->mesh_dirty);
  const std::vector<uint8_t> shown = read_target();
  int differing = 0;
  // Source and target have the same size, so pixel centres fall on texel centres and GL_NEAREST
  // leaves no rounding to allow for. Counting the bytes gives one failure instead of thousands.
  for (std::size_t i = 0; i < shown.size(); ++i) differing += shown[i] != source[i];
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(keystone_gl_test, a_moved_corner_warps_as_a_bilinear_reference_within_one_level) {
  auto e = element(0, {{0.0f, 0.0f, 1.0f, 1.0f}}, {{0.0f, 0.0f, 1.0f, 1.0f}}, 0.1f, 64);
  zvr_keystone2pivot& corner = pivot(*e, 1, 1);
  corner.transX = 0.8f;
  corner.transY = 0.9f;
  corner.notify_changed();
  begin_draw();
  glBindTexture(GL_TEXTURE_2D, make_texture(n, n, gradient(), GL_LINEAR));
  e->draw_output();
  const std::vector<uint8_t> shown = read_target();

  // Corners by column i and row j; the texture coordinate is (column, row) parameter.
  const double cx[2][2] = {{0, 0}, {1, 0.8}}, cy[2][2] = {{0, 1}, {0, 0.9}};
  int compared = 0, worst = 0;
  for (int py = 0; py < n; ++py) {
    for (int px = 0; px < n; ++px) {
      const double x = (px + 0.5) / n, y = (py + 0.5) / n;
      // Newton's method inverts the bilinear map for this pixel. The start is the exact answer for
      // an unmoved square, so it lies near the answer with one corner moved.
      double s = x, t = y;  // s across the columns, t along them
      for (int it = 0; it < 30; ++it) {
        // With these corners the map is x = s - 0.2st and y = t - 0.1st, so s = t = 0.5 lands on
        // (0.45, 0.475). fx and fy are how far the guess misses the pixel centre.
        const double fx = (1 - s) * (1 - t) * cx[0][0] + (1 - s) * t * cx[0][1] + s * (1 - t) * cx[1][0] + s * t * cx[1][1] - x;
        const double fy = (1 - s) * (1 - t) * cy[0][0] + (1 - s) * t * cy[0][1] + s * (1 - t) * cy[1][0] + s * t * cy[1][1] - y;
        const double xs = -(1 - t) * cx[0][0] - t * cx[0][1] + (1 - t) * cx[1][0] + t * cx[1][1];
        const double xt = -(1 - s) * cx[0][0] + (1 - s) * cx[0][1] - s * cx[1][0] + s * cx[1][1];
        const double ys = -(1 - t) * cy[0][0] - t * cy[0][1] + (1 - t) * cy[1][0] + t * cy[1][1];
        const double yt = -(1 - s) * cy[0][0] + (1 - s) * cy[0][1] - s * cy[1][0] + s * cy[1][1];
        // Works out here as 1 - 0.1s - 0.2t, at least 0.7 inside the unit square. Corners that
        // fold the quad could bring it to zero and break the division.
        const double det = xs * yt - xt * ys;
        s -= (fx * yt - fy * xt) / det;
        t -= (xs * fy - ys * fx) / det;
      }
      const uint8_t* p = &shown[(static_cast<std::size_t>(py) * n + static_cast<std::size_t>(px)) * 4];
      const bool inside = s > -0.001 && s < 1.001 && t > -0.001 && t < 1.001;
      const bool clear_inside = s > 0.03 && s < 0.97 && t > 0.03 && t < 0.97;
      if (!inside) {
        EXPECT_EQ(p[0] + p[1] + p[2], 0) << px << "," << py;  // outside the warped quad: cleared
        continue;
      }
      if (!clear_inside) continue;  // edge pixels are partly covered
      const int dr = std::abs(p[0] - static_cast<int>(std::lround(ramp_at(s))));
      const int dg = std::abs(p[1] - static_cast<int>(std::lround(ramp_at(t))));
      worst = std::max({worst, dr, dg});
      ++compared;
    }
  }
  // Without this the test could pass with nothing compared, since worst starts at 0. About three
  // quarters of the pixels qualify with this corner.
  EXPECT_GT(compared, n * n / 2);
  EXPECT_LE(worst, 1);
}

TEST_F(keystone_gl_test, the_cpu_mesh_matches_the_evaluators_on_vertex_positions) {
  for (const int pivots_per_side : {3, 8}) {
    auto e = element(0, {{-0.8f, -0.8f, 0.8f, 0.8f}}, {{0.0f, 0.0f, 1.0f, 1.0f}}, 0.1f, 12);
    e->base.inumpivots = pivots_per_side;
    e->create_pivots(true);
    for (std::size_t k = 0; k < e->base.pivots.size(); ++k) {  // a warp inside the clip volume
      // The rectangle reaches 0.8 and a shift is at most 0.1. Feedback drops clipped points, so a
      // pivot moved too far could make the count below fall short.
      e->base.pivots[k]->transX += 0.1f * static_cast<float>(std::sin(static_cast<double>(k)));
      e->base.pivots[k]->transY += 0.1f * static_cast<float>(std::cos(static_cast<double>(k) * 1.7));
    }
    e->mesh_dirty = true;
    e->rebuild_mesh_if_dirty();
    const std::vector<float>& mesh = e->mesh_vertices();
    const int p = e->base.iprecision;
    // There are (p + 1) squared vertices of 8 floats, x and y first, and two triangles per cell.
    // For p = 12 that is 1352 floats and 864 indices.
    ASSERT_EQ(mesh.size(), static_cast<std::size_t>((p + 1) * (p + 1) * 8));
    ASSERT_EQ(e->mesh_indices().size(), static_cast<std::size_t>(6 * p * p));

    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, n, n);
    matrix_mode(GL_PROJECTION);
    matrix_load_identity();
    matrix_mode(GL_MODELVIEW);
    matrix_load_identity();
    e->build_evaluator_maps(false);
    glEnable(GL_MAP2_VERTEX_3);
    // A GL_3D point takes four values: the token, x, y and z. The buffer has to be set before
    // feedback mode is entered.
    std::vector<GLfloat> feedback(static_cast<std::size_t>((p + 1) * (p + 1) * 4 + 16));
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    // The first parameter runs along a column, as the mesh's a does.
    const float h = static_cast<float>(1.0 / p);
    glBegin(GL_POINTS);
    // With a outermost, point v = a * (p + 1) + b is also vertex v of the mesh, so one index
    // serves both below.
    for (int a = 0; a <= p; ++a)
      for (int b = 0; b <= p; ++b) glEvalCoord2f(static_cast<float>(a) * h, static_cast<float>(b) * h);
    glEnd();
    // Leaving feedback mode returns the number of values written, or a negative number if the
    // buffer overflowed.
    const GLint count = glRenderMode(GL_RENDER);
    glDisable(GL_MAP2_VERTEX_3);
    ASSERT_EQ(count, (p + 1) * (p + 1) * 4) << pivots_per_side;
    double worst = 0.0;
    for (int v = 0; v < (p + 1) * (p + 1); ++v) {
      const GLfloat* f = &feedback[static_cast<std::size_t>(v) * 4];
      ASSERT_EQ(static_cast<GLenum>(f[0]), static_cast<GLenum>(GL_POINT_TOKEN));
      // Undoes the viewport: with n = 64, window x 32 is 0. Both matrices are the identity, so
      // nothing else needs undoing.
      const double x = f[1] / n * 2.0 - 1.0, y = f[2] / n * 2.0 - 1.0;
      worst = std::max({worst, std::abs(x - mesh[static_cast<std::size_t>(v) * 8]),
                        std::abs(y - mesh[static_cast<std::size_t>(v) * 8 + 1])});
    }
    EXPECT_LT(worst, 1e-4) << pivots_per_side;
  }
}

TEST_F(keystone_gl_test, tints_translation_and_an_empty_mesh) {
  auto e = element(0, {{0.0f, 0.0f, 0.5f, 1.0f}});
  for (const auto& p : e->base.pivots) p->colour[1] = 0.0f;  // no green
  e->mesh_dirty = true;
  begin_draw();
  std::vector<uint8_t> white(4 * 4 * 4, 255);
  glBindTexture(GL_TEXTURE_2D, make_texture(4, 4, white, GL_NEAREST));
  e->draw_output();
  std::vector<uint8_t> shown = read_target();
  // Captures shown by reference, so after each new read_target it looks at the new pixels.
  const auto at = [&](int x, int y) { return &shown[(static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x)) * 4]; };
  EXPECT_EQ(at(10, 30)[0], 255);
  EXPECT_EQ(at(10, 30)[1], 0);
  EXPECT_EQ(at(50, 30)[0], 0);  // right half not covered

  // Moving the element moves the draw, not the mesh.
  e->transX = 0.5f;
  begin_draw();
  e->draw_output();
  EXPECT_FALSE(e->mesh_dirty);
  shown = read_target();
  EXPECT_EQ(at(10, 30)[0], 0);
  EXPECT_EQ(at(50, 30)[0], 255);

  // Zero cells per side must give an empty mesh, not a failed draw. The dirty flag is set by hand
  // because the field is written directly.
  e->base.iprecision = 0;
  e->mesh_dirty = true;
  begin_draw();
  e->draw_output();
  shown = read_target();
  EXPECT_EQ(at(50, 30)[0], 0);
  EXPECT_TRUE(e->mesh_indices().empty());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(keystone_gl_test, an_element_frees_its_buffers_and_ramp_texture_when_it_goes) {
  auto e = element(5);
  begin_draw();
  const uint32_t ramp = e->get_source_texture();
  ASSERT_NE(ramp, 0u);
  // The uploaded ramp is the computed row in every row.
  std::vector<uint8_t> texels(256 * 256 * 4);
  glBindTexture(GL_TEXTURE_2D, ramp);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  const t_softedge_texels& row = e->softedge_texels();
  EXPECT_TRUE(std::equal(row.begin(), row.end(), texels.begin()));
  EXPECT_TRUE(std::equal(row.begin(), row.end(), texels.end() - static_cast<std::ptrdiff_t>(row.size())));
  e->draw_output();
  // A copy of the names, still usable after the element is gone.
  const auto names = e->mesh_gl_names();
  for (uint32_t name : names) ASSERT_NE(name, 0u);
  // GL reports a generated name as an object only once it has been bound, so these checks come
  // after draw_output.
  EXPECT_TRUE(glIsVertexArray(names[0]));
  EXPECT_TRUE(glIsBuffer(names[1]));
  e.reset();
  EXPECT_FALSE(glIsVertexArray(names[0]));
  EXPECT_FALSE(glIsBuffer(names[1]));
  EXPECT_FALSE(glIsBuffer(names[2]));
  EXPECT_FALSE(glIsTexture(ramp));
}

}  // namespace
