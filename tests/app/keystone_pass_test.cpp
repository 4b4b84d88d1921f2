#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/keystone_pass.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/textured_quad.h"
#include "log_capture.h"
#include "platform/resources_dir.h"
#include "render_pass_fixture.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

namespace fs = std::filesystem;
using zvr_rtest::rgb;

fs::path dome_folder() { return fs::path(zvr_platform::resources_directory()) / "domeprojection"; }

// A 32-bit PNG in the dome folder; the function gives (r, g, b, a) per pixel, y from the bottom.
void write_map(const char* name, int w, int h, const std::function<std::array<int, 4>(int, int)>& pixel) {
  fs::create_directories(dome_folder());
  FIBITMAP* bitmap = FreeImage_Allocate(w, h, 32);
  ASSERT_NE(bitmap, nullptr);
  for (int y = 0; y < h; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < w; ++x) {
      const auto c = pixel(x, y);
      line[x * 4 + FI_RGBA_RED] = static_cast<BYTE>(c[0]);
      line[x * 4 + FI_RGBA_GREEN] = static_cast<BYTE>(c[1]);
      line[x * 4 + FI_RGBA_BLUE] = static_cast<BYTE>(c[2]);
      line[x * 4 + FI_RGBA_ALPHA] = static_cast<BYTE>(c[3]);
    }
  }
  const bool saved = FreeImage_Save(FIF_PNG, bitmap, (dome_folder() / name).string().c_str(), PNG_DEFAULT);
  FreeImage_Unload(bitmap);
  ASSERT_TRUE(saved);
}

// The 16-bit warp value whose decoding (high * 256 + low) / 32640 - 0.5 is v.
std::array<int, 2> encode(double v) {
  const int n = static_cast<int>((v + 0.5) * 32640.0 + 0.5);
  return {n >> 8, n & 255};
}

// Warp map texels for an unchanged picture. The shader samples the map half a
// texel past the fragment centre, so output pixel i reads the mean of texels
// i and i + 1: texel i names source position i, and the mean the centre i + 0.5.
std::array<int, 4> identity_warp(int x, int y, int w, int h) {
  const auto ex = encode(static_cast<double>(x) / w);
  const auto ey = encode(static_cast<double>(h - y) / h);  // y is taken from the top edge
  return {ex[0], ex[1], ey[0], ey[1]};
}

class KeystonePassTest : public zvr_rtest::render_pass_fixture {
 protected:
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dome_folder(), ignored);
    render_pass_fixture::TearDown();
  }

  // One frame of the pass as the renderer runs it.
  uint32_t run(t_keystone_outputs& k, uint32_t output_texture) {
    zvr_rtest::enter_compositing_step(k.saved_viewport);
    return keystone_map_output(k, output_texture);
  }

  void expect_same(uint32_t expected, uint32_t actual, const std::string& label) {
    ASSERT_EQ(texture_width(actual), texture_width(expected)) << label;
    ASSERT_EQ(texture_height(actual), texture_height(expected)) << label;
    EXPECT_EQ(read_rgb(actual), read_rgb(expected)) << label;
  }
};

TEST_F(KeystonePassTest, EmptyHooksPassTheOutputThroughAndRestoreTheCompositingState) {
  struct t_case {
    int samples;
    std::vector<std::array<int, 2>> sizes;  // frames in turn, with one pass state
  };
  const t_case cases[] = {{0, {{16, 16}, {13, 7}, {16, 16}}}, {4, {{16, 16}, {13, 7}}}};
  // An enclosing level on both stacks, so that one pop too many shows.
  for (int mode : {GL_PROJECTION, GL_MODELVIEW}) {
    matrix_mode(mode);
    matrix_load_identity();
    matrix_push();
  }
  for (const t_case& c : cases) {
    cfg().set_int("/performance/", "keystone_multisampling_size", c.samples);
    t_keystone_outputs k;
    for (const auto& size : c.sizes) {
      const std::string label = std::to_string(c.samples) + " samples, " + std::to_string(size[0]) + "x" +
                                std::to_string(size[1]);
      set_render_size(size[0], size[1]);
      glViewport(3, 4, 50, 40);
      const uint32_t picture = pattern_texture(size[0], size[1]);
      const int modelview_depth = matrix_stack_depth(GL_MODELVIEW);
      const int projection_depth = matrix_stack_depth(GL_PROJECTION);

      const uint32_t mapped = run(k, picture);

      expect_same(picture, mapped, label);
      EXPECT_EQ(FramebufferObject::bind_stack_entries(), std::vector<unsigned int>{0}) << label;
      GLint viewport[4];
      glGetIntegerv(GL_VIEWPORT, viewport);
      EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{3, 4, 50, 40})) << label;
      EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), modelview_depth) << label;
      EXPECT_EQ(matrix_stack_depth(GL_PROJECTION), projection_depth) << label;
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << label;
      zvr_globalmediacache::service_pools();
    }
  }
}

TEST_F(KeystonePassTest, MultisamplingFollowsTheSettingUpToTheHardwareLimit) {
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  ASSERT_GE(max_samples, 4) << "the GL offers no 4x multisampling";
  struct t_case {
    int setting, expected;
  };
  for (const t_case& c : {t_case{0, 0}, t_case{-3, 0}, t_case{4, 4}, t_case{max_samples + 100, max_samples}}) {
    cfg().set_int("/performance/", "keystone_multisampling_size", c.setting);
    const t_keystone_outputs k;
    EXPECT_EQ(k.multisample_count, c.expected) << "setting " << c.setting;
  }
}

TEST_F(KeystonePassTest, MultisampledElementsGetSmoothEdges) {
  // An element that fills the lower right triangle of the output in white.
  const auto triangle = [](float& z) {
    gl_set_enabled(GL_TEXTURE_2D, false);
    gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
    const GLfloat v[6] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f};
    glVertexPointer(2, GL_FLOAT, 0, v);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    gl_set_enabled(GL_TEXTURE_2D, true);
    z += 0.01f;
  };
  for (int samples : {0, 4}) {
    cfg().set_int("/performance/", "keystone_multisampling_size", samples);
    t_keystone_outputs k;
    k.render_elements = triangle;
    const std::vector<uint8_t> px = read_rgb(run(k, solid_texture({0, 0, 0})));
    int partial = 0;
    for (uint8_t v : px) partial += v != 0 && v != 255;
    if (samples == 0)
      EXPECT_EQ(partial, 0) << "edge pixels are either in or out";
    else
      EXPECT_GT(partial, 0) << "edge pixels are partly covered";
    EXPECT_EQ(texel(px, 16, 12, 2), (rgb{255, 255, 255})) << samples;
    EXPECT_EQ(texel(px, 16, 2, 12), (rgb{0, 0, 0})) << samples;
    zvr_globalmediacache::service_pools();
  }
}

TEST_F(KeystonePassTest, BitmaskMultipliesByTheMaskAndTheToolOverlayShowsOnlyOnItsPage) {
  // A 2 x 1 mask, black on the left, white on the right, over the unit square.
  uint32_t mask = 0;
  glGenTextures(1, &mask);
  glBindTexture(GL_TEXTURE_RECTANGLE, mask);
  const uint8_t texels[8] = {0, 0, 0, 255, 255, 255, 255, 255};
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);

  for (bool page_open : {false, true}) {
    t_keystone_outputs k;
    k.mask_texture = [mask] { return mask; };
    k.draw_mask_element = [] { draw_multitexture_quad(1, 2.0f, 1.0f, 0.0f, 1.0f); };
    k.bitmap_page_active = page_open;
    const uint32_t picture = solid_texture({200, 100, 50});
    // A green pen square in the top right quarter (white texture times green).
    const uint32_t white = solid_texture({255, 255, 255});
    k.draw_tool_overlay = [white] {
      draw_textured_rect({0, 0, 1, 1}, {0.5f, 0.5f, 1.0f, 1.0f}, white, false, {0.0f, 1.0f, 0.0f, 1.0f},
                         white_color);
    };
    const std::vector<uint8_t> px = read_rgb(run(k, picture));
    EXPECT_EQ(texel(px, 16, 3, 3), (rgb{0, 0, 0})) << "masked out";
    EXPECT_EQ(texel(px, 16, 12, 3), (rgb{200, 100, 50})) << "let through";
    EXPECT_EQ(texel(px, 16, 3, 12), (rgb{0, 0, 0}));
    EXPECT_EQ(texel(px, 16, 12, 12), page_open ? (rgb{0, 255, 0}) : (rgb{200, 100, 50})) << page_open;
    zvr_globalmediacache::service_pools();
  }
  glDeleteTextures(1, &mask);
}

// Pictures and maps of 16 x 16 at a render size of 16 x 16.
constexpr int n = 16;

// 4 x 4 blocks of one colour each: a shift or flip by a pixel shows at every block edge.
rgb blocks(int x, int y) { return {40 + 50 * (x / 4), 30 + 60 * (y / 4), (x / 4 + y / 4) % 2 ? 250 : 20}; }

TEST_F(KeystonePassTest, DomeWarpBlendAndBlackLevel) {
  struct t_case {
    const char* label;
    std::function<std::array<int, 4>(int, int)> warp, blend, black;
    std::function<rgb(int, int)> picture, expected;
  };
  const auto plain = [](int r, int g, int b, int a) {
    return [=](int, int) { return std::array<int, 4>{r, g, b, a}; };
  };
  const auto identity = [](int x, int y) { return identity_warp(x, y, n, n); };
  const t_case cases[] = {
      {"identity maps, white blend, black black level", identity, plain(255, 255, 255, 255),
       plain(0, 0, 0, 255), blocks, blocks},
      // Red 0.5, blue 0.5 (low parts 0): the source at (0.5 w, 0.5 h), here a green centre block.
      {"warp to the centre", plain(128, 0, 128, 0), plain(255, 255, 255, 255), plain(0, 0, 0, 255),
       [](int x, int y) { return x >= 6 && x < 10 && y >= 6 && y < 10 ? rgb{0, 255, 0} : rgb{255, 0, 0}; },
       [](int, int) { return rgb{0, 255, 0}; }},
      // Red 0.25, blue 0.25: the source at (0, h), the top left corner.
      {"warp to the top left", plain(64, 0, 64, 0), plain(255, 255, 255, 255), plain(0, 0, 0, 255),
       [](int x, int y) { return x < 2 && y >= n - 2 ? rgb{0, 0, 255} : rgb{255, 0, 0}; },
       [](int, int) { return rgb{0, 0, 255}; }},
      {"blend halves red, black level lifts blue to 1", identity, plain(128, 255, 255, 255),
       plain(0, 0, 255, 255), blocks,
       [](int x, int y) {
         const rgb c = blocks(x, y);
         return rgb{(c[0] * 128 + 127) / 255, c[1], 255};
       }},
  };
  cfg().set_bool("/windows/domeprojection/", "open_on_start", true);
  for (const t_case& c : cases) {
    write_map("warpmap.png", n, n, c.warp);
    write_map("blendmap.png", n, n, c.blend);
    write_map("blackadjustmap.png", n, n, c.black);
    std::vector<uint8_t> source;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const rgb p = c.picture(x, y);
        source.insert(source.end(), {static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]),
                                     static_cast<uint8_t>(p[2]), 255});
      }
    t_keystone_outputs k;
    const std::vector<uint8_t> px = read_rgb(run(k, make_texture(n, n, source)));
    EXPECT_TRUE(k.dome_program.valid()) << c.label;
    int wrong = 0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const rgb got = texel(px, n, x, y), want = c.expected(x, y);
        bool close = true;
        for (int i = 0; i < 3; ++i) close = close && std::abs(got[i] - want[i]) <= 2;
        if (!close && wrong++ < 4)
          ADD_FAILURE() << c.label << " at (" << x << ", " << y << "): got " << got[0] << "," << got[1] << ","
                        << got[2] << " want " << want[0] << "," << want[1] << "," << want[2];
      }
    EXPECT_EQ(wrong, 0) << c.label;
    zvr_globalmediacache::service_pools();
  }
}

TEST_F(KeystonePassTest, MissingDomeMapsLeaveThePictureUnwarpedAndAreReportedOnce) {
  cfg().set_bool("/windows/domeprojection/", "open_on_start", true);
  write_map("warpmap.png", n, n, [](int x, int y) { return identity_warp(x, y, n, n); });
  const zvr_test::log_capture log;
  t_keystone_outputs k;
  for (int frame = 0; frame < 2; ++frame) {
    const uint32_t picture = pattern_texture(n, n);
    expect_same(picture, run(k, picture), "frame " + std::to_string(frame));
    zvr_globalmediacache::service_pools();
  }
  int reports = 0;
  for (const std::string& t : log.texts(wxLOG_Error)) reports += t.find("K002") != std::string::npos;
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(fs::is_directory(dome_folder()));
}

}  // namespace
