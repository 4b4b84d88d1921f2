// Flash media under a real GL context: opening through the media cache, the
// header's facts, the off-screen render read back against a reference, the
// clip-following rule, the mouse and the GL state left as it was.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <zlib.h>

#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "flash_swf_writer.h"
#include "log_capture.h"
#include "media/flash_media.h"
#include "media/globalmediacache.h"
#include "media/media_cache_hooks.h"
#include "media/media_kinds.h"
#include "media_cache_test.h"
#include "movie_fixtures.h"
#include "platform/swf_player_instance.h"

namespace {

using zvr_mtest::swf_movie;
using zvr_mtest::swf_shape;
constexpr int k_twips = 20;

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The movie with its body compressed, as a "CWS" file.
std::vector<uint8_t> compressed(const std::vector<uint8_t>& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size() - 8));
  std::vector<uint8_t> out(8 + size);
  std::memcpy(out.data(), plain.data(), 8);
  out[0] = 'C';
  EXPECT_EQ(compress(out.data() + 8, &size, plain.data() + 8, static_cast<uLong>(plain.size() - 8)), Z_OK);
  out.resize(8 + size);
  return out;
}

// Texels of a texture as RGBA, row 0 at the bottom.
std::vector<uint8_t> texels(uint32_t texture, int w, int h) {
  std::vector<uint8_t> out(static_cast<std::size_t>(w) * h * 4, 0x77);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

struct t_rgb {
  int r, g, b;
  bool operator==(const t_rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

class FlashMediaTest : public zvr_mtest::media_cache_test {
 protected:
  void SetUp() override {
    media_cache_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    install_flash_kind();
    make_cache();
    set_frame_time(0.0);
  }
  void TearDown() override {
    media_cache_test::TearDown();
    media_cache_hooks().install_swf_player = nullptr;
    media_cache_hooks().release_swf_player = nullptr;
    set_frame_time(0.0);
  }

  zvr_cached_swf* open(const std::string& name, const std::vector<uint8_t>& bytes) {
    write_file(path(name), bytes);
    return dynamic_cast<zvr_cached_swf*>(cache_->get_media(wxString::FromUTF8(path(name)), false, false));
  }

  // Renders frame n and reads the medium's texture back.
  std::vector<uint8_t> render(zvr_cached_swf& medium, int32_t frame) {
    medium.loadFrame(frame, 4);
    uint32_t texture = 0;
    medium.get_texture(texture, zvr_wptr<zvr_widget>(), 1);
    EXPECT_NE(texture, 0u);
    return texels(texture, static_cast<int>(medium.width), static_cast<int>(medium.height));
  }
};

TEST_F(FlashMediaTest, MoviesMadeByFfmpegReportSizeAndRatePlainAndCompressed) {
  ASSERT_TRUE(zvr_mtest::make_movie("testsrc.swf", "-f lavfi -i testsrc=size=550x400:rate=24 -t 1 -f swf"));
  const std::vector<uint8_t> plain = read_file(zvr_mtest::movie_path("testsrc.swf"));
  ASSERT_GT(plain.size(), 8u);
  for (const auto& [name, bytes] : {std::make_pair("plain.swf", plain), std::make_pair("packed.swf", compressed(plain))}) {
    zvr_cached_swf* medium = open(name, bytes);
    ASSERT_NE(medium, nullptr) << name;
    EXPECT_EQ(medium->get_type(), 4);
    EXPECT_TRUE(medium->is_ready());
    EXPECT_EQ(medium->width, 550u) << name;
    EXPECT_EQ(medium->height, 400u) << name;
    EXPECT_EQ(medium->frame_count, 24u) << name;
    EXPECT_FLOAT_EQ(medium->frame_time.load(), 1000.0f / 24.0f) << name;
    // Its video tags are stepped over; the frame still renders.
    medium->loadFrame(3, 4);
    uint32_t texture = 0;
    medium->get_texture(texture, zvr_wptr<zvr_widget>(), 1);
    EXPECT_NE(texture, 0u) << name;
  }
}

TEST_F(FlashMediaTest, ShapesDrawAsTheReferenceDoes) {
  // 64 × 48 pixels: a red rectangle, and over it a green dome bounded by a
  // quadratic edge and its chord, moved 2 pixels right by its placement.
  constexpr int w = 64, h = 48;
  swf_movie movie(w * k_twips, h * k_twips, 24 << 8, 1);
  movie.background(20, 40, 60);
  movie.shape(swf_shape(1, {255, 0, 0})
                  .move_to(8 * k_twips, 6 * k_twips)
                  .line_to(40 * k_twips, 6 * k_twips)
                  .line_to(40 * k_twips, 30 * k_twips)
                  .line_to(8 * k_twips, 30 * k_twips)
                  .line_to(8 * k_twips, 6 * k_twips));
  movie.shape(swf_shape(2, {0, 200, 0})
                  .move_to(24 * k_twips, 44 * k_twips)
                  .curve_to(40 * k_twips, 12 * k_twips, 56 * k_twips, 44 * k_twips)
                  .line_to(24 * k_twips, 44 * k_twips));
  movie.place(1, 1).place(2, 2, 2 * k_twips, 0).show_frame();
  zvr_cached_swf* medium = open("shapes.swf", movie.bytes());
  ASSERT_NE(medium, nullptr);

  // The reference, at pixel centres, y from the top of the stage.
  const auto reference = [](double x, double y) -> t_rgb {
    const double dx = x - 2.0;  // the dome's placement
    if (dx >= 24.0 && dx <= 56.0 && y <= 44.0) {
      const double t = (dx - 24.0) / 32.0;  // the curve's x runs linearly with t
      if (y >= 44.0 - 64.0 * t + 64.0 * t * t) return {0, 200, 0};
    }
    if (x >= 8.0 && x <= 40.0 && y >= 6.0 && y <= 30.0) return {255, 0, 0};
    return {20, 40, 60};
  };
  const std::vector<uint8_t> got = render(*medium, 0);
  int mismatched_inside = 0, checked = 0;
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      const double sy = (h - 1 - row) + 0.5;  // texture rows count from the bottom
      const t_rgb want = reference(x + 0.5, sy);
      const uint8_t* p = &got[(static_cast<std::size_t>(row) * w + x) * 4];
      const bool same = std::abs(p[0] - want.r) <= 8 && std::abs(p[1] - want.g) <= 8 && std::abs(p[2] - want.b) <= 8;
      // Pixels whose neighbourhood is all one colour must match; those on an
      // outline may go either way.
      bool edge = false;
      for (int ny = -1; ny <= 1 && !edge; ++ny)
        for (int nx = -1; nx <= 1 && !edge; ++nx) edge = !(reference(x + 0.5 + nx, sy + ny) == want);
      if (edge) continue;
      ++checked;
      if (!same) ++mismatched_inside;
      EXPECT_EQ(p[3], 255) << "opaque at " << x << "," << row;
    }
  EXPECT_GT(checked, w * h * 3 / 4);
  EXPECT_EQ(mismatched_inside, 0);
}

TEST_F(FlashMediaTest, LongMoviesFollowTheClipShortOnesRunOnTheirOwnClock) {
  // Frame k moves a 4-pixel square to x = 4k pixels.
  const auto make = [](int frames) {
    swf_movie movie(64 * k_twips, 8 * k_twips, 24 << 8, static_cast<uint16_t>(frames));
    movie.shape(swf_shape(1, {255, 255, 255}).move_to(0, 0).line_to(80, 0).line_to(80, 80).line_to(0, 80).line_to(0, 0));
    movie.place(1, 1).show_frame();
    for (int k = 1; k < frames; ++k) movie.move(1, 4 * k * k_twips, 0).show_frame();
    return movie.bytes();
  };
  const struct {
    const char* why;
    int frames;
    int limit;
    int32_t clip_frame;
    double now_ms;  // frame time of the render
    bool follows;
    int shown;
  } cases[] = {
      {"11 frames follow the clip", 11, 10, 7, 0.0, true, 7},
      {"10 frames ignore the clip", 10, 10, 7, 0.0, false, 0},
      {"one frame never follows", 1, 0, 7, 0.0, false, 0},
      {"a lower limit makes 10 frames follow", 10, 3, 7, 0.0, true, 7},
      {"the first render advances by the whole time since the clock started", 10, 10, 7, 130.0, false, 3},
      {"a wrap restarts the movie", 10, 10, 7, 500.0, false, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    cfg().set_int("/media/swf/", "ASlimit", c.limit);
    set_frame_time(c.now_ms);
    zvr_cached_swf* medium = open("timeline" + std::to_string(n++) + ".swf", make(c.frames));
    ASSERT_NE(medium, nullptr) << c.why;
    EXPECT_EQ(medium->follows_clip(), c.follows) << c.why;
    const std::vector<uint8_t> got = render(*medium, c.clip_frame);
    EXPECT_EQ(medium->movie()->current_frame(), c.shown) << c.why;
    EXPECT_FALSE(medium->movie()->has_looped()) << c.why;
    // The square is where the shown frame put it (bottom row of the texture
    // is the stage's last row; the square covers the top 4 rows).
    const int row = 8 - 2;
    EXPECT_EQ(got[(static_cast<std::size_t>(row) * 64 + c.shown * 4 + 2) * 4], 255) << c.why;
    if (c.shown != 7) {
      EXPECT_EQ(got[(static_cast<std::size_t>(row) * 64 + 7 * 4 + 2) * 4], 0) << c.why;
    }
  }
}

// An open movie that followed the clip runs on by itself from the clip's
// frame once the limit is raised past its length, as a fresh copy would.
TEST_F(FlashMediaTest, AMovieThatFollowedTheClipRunsOnItsOwnClockAfterTheLimitIsRaised) {
  swf_movie movie(64 * k_twips, 8 * k_twips, 24 << 8, 12);
  movie.shape(swf_shape(1, {255, 255, 255}).move_to(0, 0).line_to(80, 0).line_to(80, 80).line_to(0, 80).line_to(0, 0));
  movie.place(1, 1).show_frame();
  for (int k = 1; k < 12; ++k) movie.move(1, 4 * k * k_twips, 0).show_frame();
  cfg().set_int("/media/swf/", "ASlimit", 10);
  set_frame_time(0.0);
  zvr_cached_swf* medium = open("raised-limit.swf", movie.bytes());
  ASSERT_NE(medium, nullptr);
  render(*medium, 5);
  ASSERT_EQ(medium->movie()->current_frame(), 5) << "12 frames follow the clip";

  cfg().set_int("/media/swf/", "ASlimit", 20);
  ASSERT_FALSE(medium->follows_clip());
  // Three frame times later, the clip still at frame 5: the movie ran three frames.
  set_frame_time(130.0);
  render(*medium, 5);
  EXPECT_EQ(medium->movie()->current_frame(), 8) << "frozen on the clip's last frame";
  EXPECT_TRUE(medium->movie()->playing());
  set_frame_time(260.0);
  render(*medium, 5);
  EXPECT_EQ(medium->movie()->current_frame(), 11);
}

TEST_F(FlashMediaTest, MouseEventsReachTheMovieInMoviePixels) {
  zvr_cached_swf* medium = open("mouse.swf", swf_movie(200 * k_twips, 100 * k_twips, 24 << 8, 1).show_frame().bytes());
  ASSERT_NE(medium, nullptr);
  const struct {
    float x, y;
    int32_t kind;
    int want_x, want_y, want_buttons;
  } cases[] = {
      {0.5f, 0.25f, 0, 100, 75, 1},
      {0.0f, 0.0f, 1, 0, 100, 0},   // y = 0 is the bottom: the movie's last row
      {1.0f, 1.0f, 3, 0, 100, 0},   // kind 3 is ignored: the last state stays
      {1.0f, 1.0f, 2, 200, 0, 0},
  };
  for (const auto& c : cases) {
    medium->mouse_event(c.x, c.y, c.kind);
    EXPECT_EQ(medium->movie()->mouse_x(), c.want_x) << c.kind;
    EXPECT_EQ(medium->movie()->mouse_y(), c.want_y) << c.kind;
    EXPECT_EQ(medium->movie()->mouse_buttons(), c.want_buttons) << c.kind;
  }
}

TEST_F(FlashMediaTest, RenderInsideAnotherPassLeavesItsStateAsItWas) {
  zvr_cached_swf* medium = open("state.swf", swf_movie(16 * k_twips, 16 * k_twips, 24 << 8, 1).background(9, 9, 9).show_frame().bytes());
  ASSERT_NE(medium, nullptr);
  // An enclosing pass of its own: framebuffer, viewport, depth test, matrices.
  GLuint outer = 0, outer_texture = 0;
  glGenTextures(1, &outer_texture);
  glBindTexture(GL_TEXTURE_2D, outer_texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffersEXT(1, &outer);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, outer);
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, outer_texture, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
  glViewport(1, 2, 5, 6);
  set_canvas_viewport(1.0f, 2.0f, 5.0f, 6.0f);
  gl_set_enabled(GL_DEPTH_TEST, true);
  // A stack that was never pushed holds no entry until its first push; the
  // enclosing pass has used all three.
  for (const int mode : {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE}) {
    matrix_mode(mode);
    matrix_push();
    matrix_pop();
  }
  matrix_mode(GL_MODELVIEW);
  const int depths[3] = {matrix_stack_depth(GL_MODELVIEW), matrix_stack_depth(GL_PROJECTION), matrix_stack_depth(GL_TEXTURE)};

  medium->loadFrame(0, 4);

  GLint bound = 0, draw_buffer = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
  glGetIntegerv(GL_DRAW_BUFFER, &draw_buffer);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(static_cast<GLuint>(bound), outer);
  EXPECT_EQ(draw_buffer, GL_COLOR_ATTACHMENT0_EXT);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 5, 6}));
  EXPECT_FLOAT_EQ(canvas_viewport().width, 5.0f);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), depths[0]);
  EXPECT_EQ(matrix_stack_depth(GL_PROJECTION), depths[1]);
  EXPECT_EQ(matrix_stack_depth(GL_TEXTURE), depths[2]);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The medium's own texture got the background.
  uint32_t texture = 0;
  medium->get_texture(texture, zvr_wptr<zvr_widget>(), 1);
  EXPECT_EQ(texels(texture, 16, 16)[0], 9);

  gl_set_enabled(GL_DEPTH_TEST, false);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glDrawBuffer(GL_BACK);
  glDeleteFramebuffersEXT(1, &outer);
  glDeleteTextures(1, &outer_texture);
}

TEST_F(FlashMediaTest, ReloadRebuildsTheMovieInPlace) {
  // A mask over the whole stage and, under it, a green square as big.
  const auto movie = [](uint8_t red, int side) {
    swf_movie m(side * k_twips, side * k_twips, 24 << 8, 1);
    const auto square = [side](uint16_t id, zvr_mtest::swf_colour c) {
      return swf_shape(id, c).move_to(0, 0).line_to(side * k_twips, 0).line_to(side * k_twips, side * k_twips).line_to(0, side * k_twips).line_to(0, 0);
    };
    m.background(red, 0, 0).shape(square(1, {0, 0, 0})).shape(square(2, {red, 200, 0}));
    return m.place_mask(1, 1, 2).place(2, 2).show_frame().bytes();
  };
  zvr_cached_swf* first = open("reload.swf", movie(50, 8));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(render(*first, 0)[0], 50);
  // A stage of another size: the framebuffer's stencil follows it.
  write_file(path("reload.swf"), movie(150, 12));
  zvr_cached_media* again = cache_->get_media(wxString::FromUTF8(path("reload.swf")), false, true);
  ASSERT_EQ(again, first) << "the same storage holds the new movie";
  ASSERT_TRUE(first->is_ready());
  ASSERT_EQ(first->width, 12u);
  const std::vector<uint8_t> again_texels = render(*first, 0);
  for (const std::size_t texel : {std::size_t{0}, std::size_t{12 * 12 - 1}, std::size_t{12 * 11 + 2}}) {
    EXPECT_EQ(again_texels[texel * 4], 150) << texel;
    EXPECT_EQ(again_texels[texel * 4 + 1], 200) << texel << ": the masked square shows";
  }
}

// Scripts' movie variables live in the loaded movie: none before it loads.
TEST_F(FlashMediaTest, MovieVariablesOnlyWhileTheMovieIsLoaded) {
  zvr_cached_swf unopened;
  EXPECT_FALSE(unopened.set_variable("score", "1"));
  EXPECT_EQ(unopened.get_variable("score"), "");

  zvr_cached_swf* medium = open("variables.swf", swf_movie(16 * k_twips, 16 * k_twips, 24 << 8, 1).show_frame().bytes());
  ASSERT_NE(medium, nullptr);
  ASSERT_TRUE(medium->is_ready());
  EXPECT_TRUE(medium->set_variable("_root.name", wxString::FromUTF8("Zwölf")));
  EXPECT_EQ(medium->get_variable("name"), wxString::FromUTF8("Zwölf"));
  medium->loadFrame(0, 4);  // playing keeps them
  EXPECT_EQ(medium->get_variable("/:name"), wxString::FromUTF8("Zwölf"));
}

TEST_F(FlashMediaTest, UnusableFilesAreRefused) {
  const swf_movie good(16 * k_twips, 16 * k_twips, 24 << 8, 1);
  const struct {
    const char* why;
    std::vector<uint8_t> bytes;
    bool reported;  // "flash error: can't get info"
  } cases[] = {
      {"not a movie at all", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, true},
      {"a stage of no pixels", swf_movie(0, 0, 24 << 8, 1).show_frame().bytes(), true},
      {"a stage wider than any texture", swf_movie(100000 * k_twips, 16 * k_twips, 24 << 8, 1).show_frame().bytes(), true},
      {"no frames", swf_movie(16 * k_twips, 16 * k_twips, 24 << 8, 0).bytes(), false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string file = path("bad" + std::to_string(n++) + ".swf");
    write_file(file, c.bytes);
    zvr_test::log_capture log;
    zvr_cached_swf medium;
    EXPECT_FALSE(medium.openVerifyInit(wxString::FromUTF8(file))) << c.why;
    EXPECT_FALSE(medium.is_ready()) << c.why;
    EXPECT_EQ(log.contains("flash error: can't get info"), c.reported) << c.why;
    uint32_t texture = 77;
    medium.get_texture(texture, zvr_wptr<zvr_widget>(), 1);
    EXPECT_EQ(texture, 77u) << "a medium not ready leaves the texture: " << c.why;
  }
  // Switched off: refused without a word.
  cfg().set_bool("/media/swf/", "open", false);
  write_file(path("off.swf"), swf_movie(good).show_frame().bytes());
  zvr_test::log_capture log;
  zvr_cached_swf medium;
  EXPECT_FALSE(medium.openVerifyInit(wxString::FromUTF8(path("off.swf"))));
  EXPECT_TRUE(log.records().empty());
}

}  // namespace
