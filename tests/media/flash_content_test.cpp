// What motion-graphics movies hold, played through the Flash medium under a
// real GL context and read back from its texture: gradient and bitmap fills,
// sprites with their own timelines, static text in embedded fonts, the frame
// actions stop, play and goto, and the log of what is left out.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/process_state.h"
#include "flash_swf_writer.h"
#include "log_capture.h"
#include "media/flash_media.h"
#include "media/globalmediacache.h"
#include "media/media_cache_hooks.h"
#include "media_cache_test.h"
#include "platform/swf_player_instance.h"

// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

using zvr_mtest::swf_colour;
using zvr_mtest::swf_fill;
using zvr_mtest::swf_movie;
using zvr_mtest::swf_shape;
constexpr int k_twips = 20;
constexpr double k_frame_ms = 1000.0 / 24.0;

struct t_rgba {
  int r, g, b, a;
};

// A w × h rectangle from (x, y), in pixels, of one fill style.
swf_shape rectangle(uint16_t id, std::vector<uint8_t> fill, int x, int y, int w, int h) {
  return std::move(swf_shape::filled(id, std::move(fill))
                       .move_to(x * k_twips, y * k_twips)
                       .line_to((x + w) * k_twips, y * k_twips)
                       .line_to((x + w) * k_twips, (y + h) * k_twips)
                       .line_to(x * k_twips, (y + h) * k_twips)
                       .line_to(x * k_twips, y * k_twips));
}

// A 16 × 16 picture of four 8 × 8 quadrants: red, green at the top, blue,
// white below.
std::vector<uint8_t> quadrants() {
  const t_rgba colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  std::vector<uint8_t> out;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const t_rgba& c = colours[(y >= 8) * 2 + (x >= 8)];
      out.insert(out.end(), {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b), 255});
    }
  return out;
}

// The picture as a JPEG file (at its best quality) or a PNG file with its alpha, encoded by FreeImage.
std::vector<uint8_t> encoded(const std::vector<uint8_t>& rgba, int w, int h, FREE_IMAGE_FORMAT format) {
  const int channels = format == FIF_PNG ? 4 : 3;
  FIBITMAP* dib = FreeImage_Allocate(w, h, channels * 8);
  for (int y = 0; y < h; ++y) {
    BYTE* row = FreeImage_GetScanLine(dib, h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      row[x * channels + FI_RGBA_RED] = p[0];
      row[x * channels + FI_RGBA_GREEN] = p[1];
      row[x * channels + FI_RGBA_BLUE] = p[2];
      if (channels == 4) row[x * channels + FI_RGBA_ALPHA] = p[3];
    }
  }
  FIMEMORY* memory = FreeImage_OpenMemory();
  FreeImage_SaveToMemory(format, dib, memory, format == FIF_JPEG ? JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444 : 0);
  BYTE* data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  std::vector<uint8_t> out(data, data + size);
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(dib);
  return out;
}

class FlashContentTest : public zvr_mtest::media_cache_test {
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
    {
      std::ofstream out(path(name), std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return dynamic_cast<zvr_cached_swf*>(cache_->get_media(wxString::FromUTF8(path(name)), false, false));
  }

  // Renders at frame time `ms` and reads the texture back; pixel(x, y) has y from the stage's top.
  void render(zvr_cached_swf& medium, double ms) {
    set_frame_time(ms);
    medium.loadFrame(0, 4);
    uint32_t texture = 0;
    medium.get_texture(texture, zvr_wptr<zvr_widget>(), 1);
    ASSERT_NE(texture, 0u);
    w_ = static_cast<int>(medium.width);
    h_ = static_cast<int>(medium.height);
    got_.assign(static_cast<std::size_t>(w_) * h_ * 4, 0x77);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got_.data());
  }
  t_rgba pixel(int x, int y) const {
    const uint8_t* p = &got_[(static_cast<std::size_t>(h_ - 1 - y) * w_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // The pixel is the colour within `tolerance` on each of r, g, b.
  ::testing::AssertionResult near(int x, int y, t_rgba want, int tolerance) const {
    const t_rgba p = pixel(x, y);
    if (std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance && std::abs(p.b - want.b) <= tolerance)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << p.r << " " << p.g << " " << p.b
                                         << ", want " << want.r << " " << want.g << " " << want.b;
  }

  std::vector<uint8_t> got_;
  int w_ = 0, h_ = 0;
};

TEST_F(FlashContentTest, GradientFillsShadeAlongTheirRampAndRadius) {
  // 64 × 64 pixels. The gradient square (32768 twips) scaled to 64 pixels
  // (1280 twips) and centred on the stage: the ramp runs once across it, a
  // radial one reaches 32 pixels from the centre.
  const double scale = 1280.0 / 32768.0;
  const struct {
    const char* what;
    std::vector<uint8_t> fill;
    std::vector<std::pair<std::pair<int, int>, t_rgba>> points;  // pixel, colour at its centre
  } cases[] = {
      {"linear red to blue",
       swf_fill::gradient(0x10, scale, 640, 640, {{0, {255, 0, 0}}, {255, {0, 0, 255}}}),
       {{{8, 30}, {223, 0, 32, 255}}, {{32, 5}, {127, 0, 128, 255}}, {{56, 60}, {32, 0, 223, 255}}}},
      {"linear with a middle stop",
       swf_fill::gradient(0x10, scale, 640, 640, {{0, {0, 0, 0}}, {128, {0, 255, 0}}, {255, {0, 0, 0}}}),
       {{{32, 32}, {0, 252, 0, 255}}, {{16, 10}, {0, 128, 0, 255}}, {{0, 0}, {0, 4, 0, 255}}}},
      {"radial white to black, padded outside",
       swf_fill::gradient(0x12, scale, 640, 640, {{0, {255, 255, 255}}, {255, {0, 0, 0}}}),
       {{{32, 32}, {250, 250, 250, 255}}, {{48, 32}, {127, 127, 127, 255}}, {{1, 1}, {0, 0, 0, 255}}}},
      {"radial reflected past its edge",
       swf_fill::gradient(0x12, scale / 2, 640, 640, {{0, {255, 255, 255}}, {255, {0, 0, 0}}}, 1),
       {{{32, 32}, {250, 250, 250, 255}}, {{56, 32}, {135, 135, 135, 255}}, {{32, 63}, {250, 250, 250, 255}}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    swf_movie movie(64 * k_twips, 64 * k_twips, 24 << 8, 1);
    movie.background(9, 9, 9).shape(rectangle(1, c.fill, 0, 0, 64, 64)).place(1, 1).show_frame();
    zvr_cached_swf* medium = open("gradient" + std::to_string(n++) + ".swf", movie.bytes());
    ASSERT_NE(medium, nullptr) << c.what;
    render(*medium, 0.0);
    for (const auto& [at, want] : c.points) EXPECT_TRUE(near(at.first, at.second, want, 6)) << c.what;
  }
}

TEST_F(FlashContentTest, BitmapFillsShowTheBitmapsPixels) {
  // A 16 × 16 bitmap of quadrants, one stage pixel a bitmap pixel, over a
  // black background; the alpha cases make the top-right quadrant clear.
  const std::vector<uint8_t> picture = quadrants();
  std::vector<uint8_t> clear_quadrant = picture;
  std::vector<uint8_t> alpha_plane(256, 255);
  for (int y = 0; y < 8; ++y)
    for (int x = 8; x < 16; ++x) {
      clear_quadrant[(y * 16 + x) * 4 + 3] = 0;
      alpha_plane[y * 16 + x] = 0;
    }
  const std::vector<uint8_t> jpeg = encoded(picture, 16, 16, FIF_JPEG);
  const std::vector<uint8_t> png = encoded(clear_quadrant, 16, 16, FIF_PNG);
  std::vector<uint8_t> indices(256);
  for (int i = 0; i < 256; ++i) indices[i] = static_cast<uint8_t>(((i / 16) >= 8) * 2 + ((i % 16) >= 8));
  const t_rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255},
      black{0, 0, 0, 255};
  const struct {
    const char* what;
    std::function<void(swf_movie&)> define;
    bool clear;     // the top-right quadrant is transparent
    int tolerance;  // JPEG is lossy
  } cases[] = {
      {"DefineBitsLossless", [&](swf_movie& m) { m.lossless(5, 16, 16, picture, false); }, false, 2},
      {"DefineBitsLossless2 with alpha", [&](swf_movie& m) { m.lossless(5, 16, 16, clear_quadrant, true); }, true, 2},
      {"DefineBitsLossless colour-mapped",
       [&](swf_movie& m) { m.lossless_mapped(5, 16, 16, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}, indices); },
       false, 2},
      {"DefineBitsJPEG2", [&](swf_movie& m) { m.jpeg2(5, jpeg); }, false, 12},
      {"DefineBitsJPEG2 holding a PNG", [&](swf_movie& m) { m.tag(21, swf_movie::join({{5, 0}, png}), true); }, true, 2},
      {"DefineBitsJPEG3 with its alpha plane", [&](swf_movie& m) { m.jpeg3(5, jpeg, alpha_plane); }, true, 12},
      {"DefineBits with JPEGTables", [&](swf_movie& m) { m.jpeg_split(5, jpeg); }, false, 12},
  };
  int n = 0;
  for (const auto& c : cases) {
    // 32 × 16: the left half clipped and not smoothed, the right half the
    // same bitmap repeating from x = 16 (so its first tile sits at 16).
    swf_movie movie(32 * k_twips, 16 * k_twips, 24 << 8, 1);
    movie.background(0, 0, 0);
    c.define(movie);
    movie.shape(rectangle(1, swf_fill::bitmap(0x43, 5, k_twips, 0, 0), 0, 0, 16, 16));
    movie.shape(rectangle(2, swf_fill::bitmap(0x42, 5, k_twips / 2.0, 16 * k_twips, 0), 16, 0, 16, 16));
    movie.place(1, 1).place(2, 2).show_frame();
    zvr_cached_swf* medium = open("bitmap" + std::to_string(n++) + ".swf", movie.bytes());
    ASSERT_NE(medium, nullptr) << c.what;
    render(*medium, 0.0);
    EXPECT_TRUE(near(3, 4, red, c.tolerance)) << c.what;
    EXPECT_TRUE(near(12, 3, c.clear ? black : green, c.tolerance)) << c.what;
    EXPECT_TRUE(near(4, 12, blue, c.tolerance)) << c.what;
    EXPECT_TRUE(near(11, 11, white, c.tolerance)) << c.what;
    // At half scale the 16-pixel bitmap tiles every 8 pixels.
    EXPECT_TRUE(near(17, 1, red, c.tolerance)) << c.what;
    EXPECT_TRUE(near(25, 1, red, c.tolerance)) << c.what;
    EXPECT_TRUE(near(25 + 4, 6, white, c.tolerance)) << c.what;
  }
}

TEST_F(FlashContentTest, SpritesPlayTheirOwnTimelineWhileTheMainOneStands) {
  // A sprite of 4 frames moving a 4-pixel square to x = 4k; the main
  // timeline places it, moved down 4 pixels, and stops on its first frame.
  swf_movie inner(0, 0, 0, 4);
  inner.place(1, 1).show_frame();
  for (int k = 1; k < 4; ++k) inner.move(1, 4 * k * k_twips, 0).show_frame();
  swf_movie movie(32 * k_twips, 8 * k_twips, 24 << 8, 2);
  movie.background(0, 0, 0);
  movie.shape(rectangle(1, swf_fill::solid({255, 255, 255}), 0, 0, 4, 4));
  movie.sprite(2, inner);
  movie.place(1, 2, 0, 4 * k_twips).actions(swf_movie::action_stop()).show_frame();
  movie.remove(1).show_frame();
  zvr_cached_swf* medium = open("sprite.swf", movie.bytes());
  ASSERT_NE(medium, nullptr);
  const struct {
    double frames;  // frame times since the start
    int sprite_frame;
  } steps[] = {{0.0, 0}, {2.5, 2}, {3.5, 3}, {5.5, 1}};
  for (const auto& s : steps) {
    render(*medium, s.frames * k_frame_ms);
    ASSERT_EQ(medium->movie()->current_frame(), 0) << "the main timeline stopped";
    ASSERT_EQ(medium->movie()->display_list().count(1), 1u);
    const auto& placed = medium->movie()->display_list().at(1);
    ASSERT_NE(placed.sprite, nullptr);
    EXPECT_EQ(placed.sprite->frame, s.sprite_frame) << s.frames;
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(pixel(4 * k + 2, 6).r, k == s.sprite_frame ? 255 : 0) << "square " << k << " at " << s.frames;
    EXPECT_EQ(pixel(2, 2).r, 0) << "the placement moved the sprite down";
  }
}

TEST_F(FlashContentTest, StaticTextColoursItsGlyphsAreas) {
  // Glyph 0 is its whole em square above the baseline, glyph 1 its left half.
  // A run 10 pixels high from x = 2 with 15-pixel advances: glyph 0 at 2..12,
  // glyph 1 at 17..22, glyph 0 at 32..42, all from y = 2 to the baseline at 12.
  for (const bool font3 : {false, true}) {
    const int unit = font3 ? 20 : 1;  // DefineFont3 glyphs are in twentieths
    const auto glyph = [unit](int width) {
      return std::move(swf_shape(0, swf_colour{0, 0, 0})
                           .move_to(0, -1024 * unit)
                           .line_to(width * unit, -1024 * unit)
                           .line_to(width * unit, 0)
                           .line_to(0, 0)
                           .line_to(0, -1024 * unit));
    };
    swf_movie movie(48 * k_twips, 16 * k_twips, 24 << 8, 1);
    movie.background(0, 0, 40);
    movie.font(3, {glyph(1024), glyph(512)}, font3);
    movie.text(4, {{3, {255, 200, 0}, 2 * k_twips, 12 * k_twips, 10 * k_twips, {{0, 300}, {1, 300}, {0, 300}}}});
    movie.place(1, 4).show_frame();
    zvr_cached_swf* medium = open(font3 ? "text3.swf" : "text2.swf", movie.bytes());
    ASSERT_NE(medium, nullptr);
    render(*medium, 0.0);
    const t_rgba ink{255, 200, 0, 255}, paper{0, 0, 40, 255};
    const char* which = font3 ? "DefineFont3" : "DefineFont2";
    EXPECT_TRUE(near(7, 7, ink, 2)) << which;
    EXPECT_TRUE(near(3, 3, ink, 2)) << which;
    EXPECT_TRUE(near(14, 7, paper, 2)) << which << ": between the glyphs";
    EXPECT_TRUE(near(19, 7, ink, 2)) << which;
    EXPECT_TRUE(near(24, 7, paper, 2)) << which << ": right of the half-width glyph";
    EXPECT_TRUE(near(37, 10, ink, 2)) << which;
    EXPECT_TRUE(near(7, 14, paper, 2)) << which << ": below the baseline";
    EXPECT_TRUE(near(7, 0, paper, 2)) << which << ": above the em square";
  }
}

TEST_F(FlashContentTest, TextFieldsLayTheirTextOutInTheirEmbeddedFont) {
  // Glyphs 'A' (the whole em square) and 'B' (its left half), both advancing
  // 1.5 em: at 10 pixels high from the field's 2-pixel gutter, "ABA" puts
  // them at 2..12, 17..22 and 32..42, from y = 2 to the baseline at 12.
  const auto glyph = [](int width) {
    return std::move(swf_shape(0, swf_colour{0, 0, 0}).move_to(0, -1024).line_to(width, -1024).line_to(width, 0).line_to(0, 0).line_to(0, -1024));
  };
  const t_rgba ink{0, 255, 120, 255}, paper{40, 0, 0, 255};
  const struct {
    const char* what;
    std::string text;
    uint8_t align;
    bool html;
    std::vector<int> inked, clear;  // x of pixels on row 7
  } cases[] = {
      {"left", "ABA", 0, false, {7, 19, 37}, {14, 24, 44}},
      {"centred: 30 pixels in the 44 between the gutters", "AB", 2, false, {14, 25}, {6, 21, 31}},
      {"right: the advances end at the gutter", "AB", 1, false, {21, 33}, {14, 28, 40}},
      {"HTML: tags dropped, entities read", "<p><b>A</b>&amp;B</p>", 0, true, {7, 19}, {14, 24}},
  };
  int n = 0;
  for (const auto& c : cases) {
    swf_movie movie(48 * k_twips, 16 * k_twips, 24 << 8, 1);
    movie.background(40, 0, 0);
    movie.font(3, {glyph(1024), glyph(512)}, false, {1536, 1536}, 1024);
    movie.text_field(4, 3, 10 * k_twips, {0, 255, 120}, c.text, c.align, c.html);
    movie.place(1, 4).show_frame();
    zvr_cached_swf* medium = open("field" + std::to_string(n++) + ".swf", movie.bytes());
    ASSERT_NE(medium, nullptr) << c.what;
    render(*medium, 0.0);
    for (const int x : c.inked) EXPECT_TRUE(near(x, 7, ink, 2)) << c.what;
    for (const int x : c.clear) EXPECT_TRUE(near(x, 7, paper, 2)) << c.what;
    EXPECT_TRUE(near(c.inked.front(), 14, paper, 2)) << c.what << ": below the baseline";
  }
  // A field in a device font is not drawn, and says so.
  swf_movie movie(48 * k_twips, 16 * k_twips, 24 << 8, 1);
  movie.font(3, {glyph(1024)}, false, {1536}, 1024).text_field(4, 3, 200, {0, 255, 120}, "A", 0, false, true).place(1, 4).show_frame();
  zvr_test::log_capture log;
  ASSERT_NE(open("device.swf", movie.bytes()), nullptr);
  EXPECT_TRUE(log.contains("ME032: SWF content not shown: DefineEditText (tag 37): text in a device font"));
}

TEST_F(FlashContentTest, FrameActionsStopPlayAndGoToTheFrameShown) {
  // Six frames moving a 4-pixel square to x = 4k; actions on some frames.
  const struct {
    const char* what;
    std::vector<std::pair<int, std::vector<uint8_t>>> actions;  // frame, records
    double frames;                                              // frame times since the start
    int shown;
  } cases[] = {
      {"stop holds its frame", {{2, swf_movie::action_stop()}}, 10.5, 2},
      {"gotoAndPlay loops frames 2 to 5", {{5, swf_movie::join({swf_movie::action_goto(2), swf_movie::action_play()})}}, 8.5, 2},
      {"gotoAndPlay a label", {{5, swf_movie::join({swf_movie::action_goto_label("again"), swf_movie::action_play()})}},
       8.5, 4},
      {"gotoAndStop", {{1, swf_movie::action_goto(3)}}, 10.5, 3},
      {"a goto to a frame that stops", {{1, swf_movie::join({swf_movie::action_goto(4), swf_movie::action_play()})},
                                        {4, swf_movie::action_stop()}}, 10.5, 4},
      {"play after a stop on the same frame", {{1, swf_movie::join({swf_movie::action_stop(), swf_movie::action_play()})}},
       3.5, 3},
      {"gotoAndPlay of a computed frame number", {{4, swf_movie::action_goto_expression(2, true)}}, 8.5, 2},
      {"a label that does not exist changes nothing",
       {{2, swf_movie::join({swf_movie::action_goto_label("nowhere"), swf_movie::action_stop()})}}, 10.5, 2},
  };
  int n = 0;
  for (const auto& c : cases) {
    swf_movie movie(24 * k_twips, 4 * k_twips, 24 << 8, 6);
    movie.background(0, 0, 0);
    movie.shape(rectangle(1, swf_fill::solid({255, 255, 255}), 0, 0, 4, 4));
    for (int k = 0; k < 6; ++k) {
      if (k == 0) movie.place(1, 1);
      else movie.move(1, 4 * k * k_twips, 0);
      if (k == 1) movie.frame_label("again");
      for (const auto& [frame, records] : c.actions)
        if (frame == k) movie.actions(records);
      movie.show_frame();
    }
    zvr_cached_swf* medium = open("actions" + std::to_string(n++) + ".swf", movie.bytes());
    ASSERT_NE(medium, nullptr) << c.what;
    ASSERT_FALSE(medium->follows_clip());
    render(*medium, 0.0);
    render(*medium, c.frames * k_frame_ms);
    EXPECT_EQ(medium->movie()->current_frame(), c.shown) << c.what;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(pixel(4 * k + 2, 2).r, k == c.shown ? 255 : 0) << c.what << ", square " << k;
  }
}

TEST_F(FlashContentTest, MasksClipTheDepthsTheyReach) {
  // 32 × 16 on black: a mask square 4..12 at depth 1 reaching depth 3; below
  // it red over the whole stage at depth 2 and, inside a sprite, a green
  // band at depth 3; a blue band above the mask's reach at depth 4. A second
  // mask (16..24 wide) at depth 5 clips nothing but itself would show.
  swf_movie inner(0, 0, 0, 1);
  inner.place(1, 3).show_frame();
  swf_movie movie(32 * k_twips, 16 * k_twips, 24 << 8, 1);
  movie.background(0, 0, 0);
  movie.shape(rectangle(1, swf_fill::solid({255, 255, 0}), 4, 4, 8, 8));
  movie.shape(rectangle(2, swf_fill::solid({255, 0, 0}), 0, 0, 32, 16));
  movie.shape(rectangle(3, swf_fill::solid({0, 255, 0}), 0, 10, 32, 2));
  movie.shape(rectangle(4, swf_fill::solid({0, 0, 255}), 0, 14, 32, 2));
  movie.shape(rectangle(5, swf_fill::solid({255, 255, 255}), 16, 0, 8, 16));
  movie.sprite(6, inner);
  movie.place_mask(1, 1, 3).place(2, 2).place(3, 6).place(4, 4).place_mask(5, 5, 5).show_frame();
  zvr_cached_swf* medium = open("mask.swf", movie.bytes());
  ASSERT_NE(medium, nullptr);
  render(*medium, 0.0);
  const t_rgba black{0, 0, 0, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  EXPECT_TRUE(near(8, 6, red, 2)) << "inside the mask";
  EXPECT_TRUE(near(2, 6, black, 2)) << "left of the mask";
  EXPECT_TRUE(near(14, 6, black, 2)) << "right of the mask";
  EXPECT_TRUE(near(8, 2, black, 2)) << "above the mask";
  EXPECT_TRUE(near(8, 11, green, 2)) << "a masked sprite's band inside the mask";
  EXPECT_TRUE(near(2, 11, black, 2)) << "the band outside the mask";
  EXPECT_TRUE(near(2, 15, blue, 2)) << "a depth past the mask's reach";
  EXPECT_TRUE(near(20, 15, blue, 2)) << "a mask of nothing is not drawn";
  EXPECT_TRUE(near(20, 6, black, 2)) << "a mask of nothing is not drawn";
}

TEST_F(FlashContentTest, MorphShapesTakeTheShapeOfTheirRatio) {
  // An 8-pixel red square growing into a 24 × 8 blue bar over three frames
  // (ratios 0, one half, 1).
  swf_movie movie(32 * k_twips, 8 * k_twips, 24 << 8, 3);
  movie.background(0, 0, 0);
  movie.morph(1, rectangle(0, swf_fill::solid({0, 0, 0}), 0, 0, 8, 8), {255, 0, 0},
              rectangle(0, swf_fill::solid({0, 0, 0}), 0, 0, 24, 8), {0, 0, 255});
  movie.place_ratio(1, 1, 0).show_frame().move_ratio(1, 32768).show_frame().move_ratio(1, 65535).show_frame();
  zvr_cached_swf* medium = open("morph.swf", movie.bytes());
  ASSERT_NE(medium, nullptr);
  const t_rgba black{0, 0, 0, 255};
  const struct {
    double frames;
    t_rgba colour;
    int right_edge;  // pixels
  } steps[] = {{0.0, {255, 0, 0, 255}, 8}, {1.5, {127, 0, 128, 255}, 16}, {2.5, {0, 0, 255, 255}, 24}};
  for (const auto& s : steps) {
    render(*medium, s.frames * k_frame_ms);
    EXPECT_TRUE(near(3, 4, s.colour, 3)) << s.frames;
    EXPECT_TRUE(near(s.right_edge - 2, 4, s.colour, 3)) << s.frames;
    EXPECT_TRUE(near(s.right_edge + 2, 4, black, 3)) << s.frames;
  }
}

TEST_F(FlashContentTest, ButtonsShowTheirUpState) {
  // Up: green at 0..4; over and down: red at 4..8; hit area only: white at 8..12.
  swf_movie movie(16 * k_twips, 4 * k_twips, 24 << 8, 1);
  movie.background(0, 0, 0);
  movie.shape(rectangle(1, swf_fill::solid({0, 255, 0}), 0, 0, 4, 4));
  movie.shape(rectangle(2, swf_fill::solid({255, 0, 0}), 0, 0, 4, 4));
  movie.shape(rectangle(3, swf_fill::solid({255, 255, 255}), 0, 0, 4, 4));
  movie.button(4, {{1, 1, 1, 0, 0}, {6, 2, 2, 4 * k_twips, 0}, {8, 3, 3, 8 * k_twips, 0}});
  movie.place(1, 4).show_frame();
  zvr_test::log_capture log;
  zvr_cached_swf* medium = open("button.swf", movie.bytes());
  ASSERT_NE(medium, nullptr);
  render(*medium, 0.0);
  EXPECT_TRUE(near(2, 2, {0, 255, 0, 255}, 2));
  EXPECT_TRUE(near(6, 2, {0, 0, 0, 255}, 2));
  EXPECT_TRUE(near(10, 2, {0, 0, 0, 255}, 2));
  EXPECT_TRUE(log.contains("DefineButton2 (tag 34): over and down states and button actions"));
}

TEST_F(FlashContentTest, WhatIsLeftOutIsLoggedOnceAKind) {
  swf_movie movie(16 * k_twips, 16 * k_twips, 24 << 8, 1);
  movie.tag(69, {0, 0, 0, 0});  // FileAttributes: nothing to show
  movie.background(0, 0, 0);
  movie.tag(60, {9, 0, 1, 2, 3}).tag(60, {10, 0, 1, 2, 3});  // DefineVideoStream twice
  movie.tag(14, {11, 0, 0, 0, 0, 0, 0, 0});                   // DefineSound
  movie.actions({0x0B}).actions({0x0B});                      // ActionSubtract: not carried out
  movie.show_frame();
  zvr_test::log_capture log;
  zvr_cached_swf* medium = open("unsupported.swf", movie.bytes());
  ASSERT_NE(medium, nullptr);
  const auto count = [&log](const std::string& fragment) {
    int found = 0;
    for (const auto& r : log.records()) found += r.text.find("ME032") != std::string::npos && r.text.find(fragment) != std::string::npos;
    return found;
  };
  EXPECT_EQ(count("DefineVideoStream (tag 60)"), 1);
  EXPECT_EQ(count("DefineSound (tag 14)"), 1);
  EXPECT_EQ(count("DoAction (tag 12): actions other than stop, play and goto"), 1);
  EXPECT_EQ(count("unsupported.swf"), 3) << "each message names the file";
  EXPECT_EQ(count("FileAttributes"), 0);
}

}  // namespace
