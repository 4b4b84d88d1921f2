/*
 * Checks text rendering from the font file to the pixels on screen: baking glyph atlases, drawing
 * and caching strings, placing text in a box, and refusing broken fonts. The fixture opens a
 * window where one canvas unit is 10 pixels and draws white on black, so the red channel read back
 * is the text's coverage, which tests compare with atlas texels or with another drawing. Origin
 * arithmetic and the check of the program's own font run without the fixture. Most broken fonts
 * are copies of the good file's bytes, cut short or patched at big-endian fields found through its
 * table directory.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <wx/frame.h>
#include <functional>

#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "canvas_projection.h"
#include "gl_test_window.h"
#include "log_capture.h"
#include "test_environment.h"
#include "widgets/text_renderer.h"
#include "widgets/truetype_check.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<unsigned char>;

// 170 pixels wide: one canvas unit is 10 pixels.
constexpr int k_width = 170, k_height = 60;

// A file that cannot be opened gives an empty vector and no error of its own.
bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// TrueType stores numbers with the high byte first: the bytes 0x01 0x2C read as 1 * 256 + 44 =
// 300. Positions are not checked, so the caller must stay inside the vector.
uint32_t get_u16(const bytes& f, size_t at) { return f[at] << 8 | f[at + 1]; }
uint32_t get_u32(const bytes& f, size_t at) { return get_u16(f, at) << 16 | get_u16(f, at + 2); }
void put_u16(bytes& f, size_t at, uint32_t v) {
  f[at] = static_cast<unsigned char>(v >> 8);
  f[at + 1] = static_cast<unsigned char>(v);
}
void put_u32(bytes& f, size_t at, uint32_t v) {
  put_u16(f, at, v >> 16);
  put_u16(f, at + 2, v & 0xFFFF);
}

// Position of the table's directory entry (offset at +8, length at +12).
size_t directory_entry(const bytes& f, const char* tag) {
  // The table count is at byte 4 and 16-byte entries start at byte 12, so the third entry is at 12
  // + 16 * 2 = 44. A missing tag fails the test without stopping it, and 0 comes back.
  for (uint32_t i = 0; i < get_u16(f, 4); ++i)
    if (std::memcmp(&f[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
  ADD_FAILURE() << "no table " << tag;
  return 0;
}
uint32_t table_offset(const bytes& f, const char* tag) { return get_u32(f, directory_entry(f, tag) + 8); }

// The font's glyph locations: short (halved, 16 bits) or long (32 bits), as its header says.
bool long_locations(const bytes& f) { return get_u16(f, table_offset(f, "head") + 50) != 0; }
uint32_t glyph_location(const bytes& f, uint32_t glyph) {
  // The short form stores half the byte offset, so a stored 291 means byte 582 of the glyph data.
  const uint32_t loca = table_offset(f, "loca");
  return long_locations(f) ? get_u32(f, loca + glyph * 4) : get_u16(f, loca + glyph * 2) * 2;
}
// A location past any glyph data of the font.
void put_location_past_glyf(bytes& f, uint32_t glyph) {
  // The largest value a short location can hold, 0xFFFF, reads back as byte 131070.
  const uint32_t loca = table_offset(f, "loca");
  if (long_locations(f))
    put_u32(f, loca + glyph * 4, 0x7FFFFFFF);
  else
    put_u16(f, loca + glyph * 2, 0xFFFF);
}
// Offset of a glyph's data in the file.
uint32_t glyph_offset(const bytes& f, uint32_t glyph) { return table_offset(f, "glyf") + glyph_location(f, glyph); }
// The glyph of the first Latin-1 code point from 0xC0 on drawn from other glyphs (an
// accented letter); 0 when the font has none.
uint32_t compound_latin1_glyph(const bytes& f) {
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, f.data(), 0)) return 0;
  for (int code = 0xC0; code <= 0xFF; ++code) {
    const uint32_t glyph = static_cast<uint32_t>(stbtt_FindGlyphIndex(&info, code));
    // A glyph's data ends where the next one's begins, so equal locations mean no outline. The
    // data opens with the contour count, and a negative one marks a glyph composed of others:
    // 0xFFFF becomes -1 as a signed 16-bit number.
    if (glyph != 0 && glyph_location(f, glyph + 1) > glyph_location(f, glyph) &&
        static_cast<int16_t>(get_u16(f, glyph_offset(f, glyph))) < 0)
      return glyph;
  }
  return 0;
}

std::unique_ptr<zvr_test::gl_test_window> make_window(int width, int height) {
  return std::make_unique<zvr_test::gl_test_window>(width, height);
}

class TextRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win_ = make_window(k_width, k_height);
    ASSERT_TRUE(win_->ok());
    // Errors are counted in the settings: one store for the whole test.
    zvr_test::remove_config_files();
    Singleton<zvr_config>::request();
    // Set only once the request has been made, so that TearDown, which also runs after an early
    // return from SetUp, does not release a store that was not requested.
    holds_config_ = true;
    gl_state_cache_reset();
    // What the canvas's viewport set-up and InitGL leave behind.
    zvr_test::use_canvas_projection(k_width, k_height);
    matrix_get(GL_TEXTURE_MATRIX);  // every stack holds its one matrix
    gl_set_enabled(GL_BLEND, true);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl_set_color(1, 1, 1, 1);
    clear();
    // Capture starts last, so messages from the set-up itself are not among those a test examines.
    log_ = std::make_unique<zvr_test::log_capture>();
  }
  void TearDown() override {
    // The cache is reset while its context still exists, and the settings files are removed only
    // after the store has been released.
    if (win_ && win_->ok()) gl_state_cache_reset();
    win_.reset();
    log_.reset();
    if (holds_config_) Singleton<zvr_config>::release();
    zvr_test::remove_config_files();
  }

  static std::string font_path() { return zvr_test::resources_directory() + "skin/font/monda/Monda-Bold.ttf"; }
  std::string scratch_file(const std::string& name) const { return zvr_test::scratch_directory() + name; }

  static void clear() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // The red channel of the window, bottom row first: white text on black is its coverage.
  std::vector<uint8_t> coverage() const {
    // Row r, column x of the result is at r * k_width + x, with row 0 at the bottom of the window;
    // the tests index it this way.
    const std::vector<uint8_t> rgba = win_->read_rgba(0, 0, k_width, k_height);
    std::vector<uint8_t> red(rgba.size() / 4);
    for (size_t i = 0; i < red.size(); ++i) red[i] = rgba[i * 4];
    return red;
  }
  static long total(const std::vector<uint8_t>& cov) {
    long sum = 0;
    for (uint8_t v : cov) sum += v;
    return sum;
  }
  static std::vector<uint8_t> atlas(const zvr_glfont& font, int size) {
    std::vector<uint8_t> texels(static_cast<size_t>(zvr_glfont::k_atlas_width) * static_cast<size_t>(font.atlas_height(size)));
    glBindTexture(GL_TEXTURE_2D, font.atlas_texture(size));
    // Without padding between rows, texel (x, y) is at y * k_atlas_width + x. The glyph coverage
    // is read from the alpha channel.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
  }
  // Depths of the three software stacks and the GL model-view and projection.
  struct matrix_snapshot {
    int depths[3];
    glm::mat4 modelview, projection;
    // The matrices are compared exactly: drawing must bring back the same values, not nearly equal
    // ones.
    bool operator==(const matrix_snapshot& o) const {
      return std::equal(depths, depths + 3, o.depths) && modelview == o.modelview && projection == o.projection;
    }
  };
  static matrix_snapshot snapshot() {
    matrix_snapshot s{{matrix_stack_depth(GL_MODELVIEW), matrix_stack_depth(GL_PROJECTION),
                       matrix_stack_depth(GL_TEXTURE)},
                      {},
                      {}};
    glGetFloatv(GL_MODELVIEW_MATRIX, &s.modelview[0][0]);
    glGetFloatv(GL_PROJECTION_MATRIX, &s.projection[0][0]);
    return s;
  }

  std::unique_ptr<zvr_test::gl_test_window> win_;
  bool holds_config_ = false;
  std::unique_ptr<zvr_test::log_capture> log_;
};

}  // namespace

TEST_F(TextRendererTest, BakesTheFourSizesOfTheProgramFont) {
  // The alignment is set to a known value first, so a baking that changed it for its own uploads
  // and left it changed would show.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  zvr_glfont font;
  GLint unpack_alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack_alignment);
  EXPECT_EQ(unpack_alignment, 4) << "baking leaves the unpack alignment of other uploads alone";
  EXPECT_TRUE(font.fonts_ready());
  for (int size : {14, 18, 24, 36}) {
    EXPECT_NE(font.atlas_texture(size), 0u) << size;
    const t_baked_glyph* a = font.glyph(size, 'A');
    ASSERT_NE(a, nullptr) << size;
    EXPECT_GT(a->x1, a->x0);
    EXPECT_GT(a->advance, size * 0.3f);
    EXPECT_NE(font.glyph(size, 255), nullptr) << "all 256 code points fit at " << size;
  }
  EXPECT_EQ(font.glyph(20, 'A'), nullptr);
  EXPECT_EQ(font.atlas_texture(20), 0u);
  EXPECT_TRUE(log_->texts(wxLOG_Error).empty());
}

// A font wider than the program's (the set-up's fallback) needs more rows at
// 36 pixels: the atlas grows for it, and every Latin-1 glyph is there.
TEST_F(TextRendererTest, AWideFontGetsATallerAtlasAndAllItsGlyphs) {
  const std::string wide = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  if (!fs::exists(wide)) GTEST_SKIP() << "no " << wide;
  zvr_glfont font(wide);
  ASSERT_TRUE(font.fonts_ready());
  EXPECT_GT(font.atlas_height(36), zvr_glfont::k_atlas_height);
  EXPECT_LE(font.atlas_height(36), zvr_glfont::k_max_atlas_height);
  for (int size : {14, 18, 24, 36}) EXPECT_NE(font.glyph(size, 255), nullptr) << size;
  // The last glyph is drawn from the rows of the taller atlas.
  const t_baked_glyph* y_dieresis = font.glyph(36, 255);
  ASSERT_NE(y_dieresis, nullptr);
  // The glyph ends below the standard height, so it reaches into the added rows, and drawing it
  // shows that those rows can be used.
  EXPECT_GT(y_dieresis->y1, zvr_glfont::k_atlas_height);
  font.draw_string(36, "\xFF", 0, 10);
  EXPECT_GT(total(coverage()), 0);
}

TEST_F(TextRendererTest, DrawsTheBakedGlyphPixelExactAtTheCurrentOrigin) {
  zvr_glfont font(font_path());
  const t_baked_glyph* g = font.glyph(18, 0xE9);
  ASSERT_NE(g, nullptr);
  const std::vector<uint8_t> texels = atlas(font, 18);

  // One canvas unit right and up: the baseline origin is at pixel x = 10 and
  // 10 + 4 pixels above the bottom.
  matrix_translate(1, 1, 0);
  font.draw_string(18, "\xE9", 0, 4);
  const std::vector<uint8_t> cov = coverage();

  // Adding 0.5 and flooring rounds to the nearest whole pixel, also for negative offsets: 1.6
  // gives 2 and -0.3 gives 0.
  const int left = 10 + static_cast<int>(std::floor(g->x_offset + 0.5f));
  // Offsets count downwards from the baseline, window rows upwards. The row just above the
  // baseline is 14, so an offset of -1 gives 13 + 1 = 14 and one of -10 gives 23.
  const int top_row = 13 - static_cast<int>(std::floor(g->y_offset + 0.5f));  // window row of texel row y0
  long expected_total = 0;
  for (int j = 0; j < g->y1 - g->y0; ++j)
    for (int i = 0; i < g->x1 - g->x0; ++i) {
      const int texel = texels[static_cast<size_t>(g->y0 + j) * zvr_glfont::k_atlas_width + g->x0 + i];
      const int pixel = cov[static_cast<size_t>(top_row - j) * k_width + left + i];
      ASSERT_NEAR(pixel, texel, 2) << "glyph texel (" << i << ", " << j << ")";
      expected_total += pixel;
    }
  EXPECT_GT(expected_total, 0);
  // The window's total equals the sum over the glyph's own pixels only if nothing was drawn beside
  // them.
  EXPECT_EQ(total(cov), expected_total) << "coverage outside the glyph's quad";
  // 'e' is another glyph: the byte is taken as Latin-1 code point 233.
  EXPECT_NE(font.glyph(18, 'e')->x0, g->x0);
}

TEST_F(TextRendererTest, StringsDrawnOftenMoveToAVertexArrayOnTheHundredthDraw) {
  zvr_glfont font(font_path());
  const matrix_snapshot before = snapshot();
  zvr_glfont::t_geometry_info info{};
  std::vector<uint8_t> built;
  // The cache entry counts each draw. The first 99 leave the vertex array at 0, and the hundredth
  // creates it.
  for (int draw = 1; draw <= 100; ++draw) {
    clear();
    font.draw_string(18, "Hello", 2, 20);
    ASSERT_TRUE(font.geometry_info(18, "Hello", &info));
    EXPECT_EQ(info.use_count, draw);
    EXPECT_EQ(info.vertex_array != 0, draw == 100) << draw;
  }
  built = coverage();
  EXPECT_EQ(info.char_count, 5);
  EXPECT_GT(total(built), 0);

  clear();
  font.draw_string(18, "Hello", 2, 20);  // the 101st, from the vertex array
  // Drawing from the vertex array must give the same pixels as the draw that built it, and the use
  // count stops at 100.
  EXPECT_EQ(coverage(), built);
  ASSERT_TRUE(font.geometry_info(18, "Hello", &info));
  EXPECT_EQ(info.use_count, 100);

  font.draw_string(14, "Hello", 2, 20);
  ASSERT_TRUE(font.geometry_info(14, "Hello", &info));
  EXPECT_EQ(info.use_count, 1);
  EXPECT_EQ(info.vertex_array, 0u);

  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(matrix_current_mode(), GL_MODELVIEW);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLint vao = -1, buffer = -1;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
  EXPECT_EQ(vao, 0);
  EXPECT_EQ(buffer, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextRendererTest, ChangingTextsDoNotGrowTheCachesForTheWholeShow) {
  zvr_glfont font(font_path());
  font.set_measure_window(win_->frame());
  // A hundred draws give the label its vertex array, whose number later tells a kept entry from a
  // rebuilt one.
  for (int i = 0; i < 100; ++i) font.draw_string(18, "Stable label", 0, 4);
  zvr_glfont::t_geometry_info info{};
  ASSERT_TRUE(font.geometry_info(18, "Stable label", &info));
  const unsigned int label_array = info.vertex_array;
  ASSERT_NE(label_array, 0u);

  // A clock drawn every frame next to a label that stays.
  const size_t frames = 3 * zvr_glfont::k_geometry_entries_per_size;
  // Each pass adds a new clock text and uses the label again. Three times the limit in new texts
  // passes through, so making room must spare a text that is still in use.
  for (size_t frame = 0; frame < frames; ++frame) {
    font.draw_string(18, "00:" + std::to_string(frame), 0, 4);
    font.draw_string(18, "Stable label", 0, 4);
  }
  EXPECT_LE(font.geometry_cache_size(18), zvr_glfont::k_geometry_entries_per_size);
  ASSERT_TRUE(font.geometry_info(18, "Stable label", &info)) << "a string in use was dropped";
  EXPECT_EQ(info.vertex_array, label_array);

  // Once the label is no longer drawn it goes, and its vertex array with it.
  for (size_t i = 0; i < zvr_glfont::k_geometry_entries_per_size; ++i)
    font.draw_string(18, "churn " + std::to_string(i), 0, 4);
  EXPECT_FALSE(font.geometry_info(18, "Stable label", &info));
  EXPECT_FALSE(glIsVertexArray(label_array));

  // No next_frame is called here, so age plays no part: the limit alone removes measurements, and
  // 500 extra texts leave the cache exactly full.
  for (size_t i = 0; i < zvr_glfont::k_measure_entries_per_size + 500; ++i) {
    int w = 0, h = 0;
    font.text_extent("t" + std::to_string(i), 18, &w, &h);
  }
  EXPECT_EQ(font.measure_cache_size(18), zvr_glfont::k_measure_entries_per_size);
}

TEST_F(TextRendererTest, TextsNotAskedForOverManyFramesGoWithTheirVertexArrays) {
  zvr_glfont font(font_path());
  font.set_measure_window(win_->frame());
  const uint64_t window = zvr_glfont::k_frames_unused_before_drop;
  // A label each frame, and a clock whose text changes once a second (25 frames).
  const auto draw_frame = [&](uint64_t frame, bool label) {
    // Drawing through a box measures the text and builds its geometry, so both caches are filled;
    // next_frame is what makes unused entries age.
    if (label) font.draw_text_in_box("Stable label", 18, t_rect4f{0, 0, 200, 30}, 0);
    font.draw_text_in_box("00:00:" + std::to_string(frame / 25), 18, t_rect4f{0, 30, 200, 60}, 0);
    font.next_frame();
  };
  const uint64_t frames = 8 * window;
  for (uint64_t frame = 0; frame < frames; ++frame) draw_frame(frame, true);
  // The label and the clock texts of the last window of frames, one either way.
  const std::size_t most = 1 + window / 25 + 2;
  // For a window of 100 frames the bound would be 1 label + 4 clock texts + 2 for texts only
  // partly inside the window, 7 in all.
  EXPECT_LE(font.geometry_cache_size(18), most);
  EXPECT_LE(font.measure_cache_size(18), most);
  zvr_glfont::t_geometry_info info{};
  ASSERT_TRUE(font.geometry_info(18, "Stable label", &info)) << "a text drawn every frame went";
  const unsigned int label_array = info.vertex_array;
  ASSERT_NE(label_array, 0u);

  // Not drawn in the last frame of the loop above: gone once `window` frames passed without it.
  for (uint64_t frame = frames; frame < frames + window - 1; ++frame) draw_frame(frame, false);
  // The label was last drawn in frame frames - 1. After window - 1 frames without it the entry
  // still stands; one more frame drops it and deletes its vertex array.
  EXPECT_TRUE(font.geometry_info(18, "Stable label", &info)) << "gone before its window ended";
  draw_frame(frames + window - 1, false);
  EXPECT_FALSE(font.geometry_info(18, "Stable label", &info));
  EXPECT_FALSE(glIsVertexArray(label_array));
}

TEST(TextBoxOrigin, AlignsInsideTheBoxWithTwoPixelMargins) {
  struct origin_case {
    double text_width;
    t_rect4f box;
    int size, alignment;
    double x, y;
    const char* why;
  };
  const origin_case cases[] = {
      {40, {0, 0, 100, 30}, 18, 2, 58, 12, "right: 100 - 40 - 4 + 2; baseline 18 / 3 + (30 - 18) / 2"},
      {40, {0, 0, 100, 30}, 18, 1, 32, 12, "centred: (100 - 40) / 2 + 2"},
      {40, {0, 0, 100, 30}, 18, 0, 2, 12, "left"},
      {40, {0, 0, 100, 30}, 18, 7, 2, 12, "an unknown alignment is left"},
      {120, {0, 0, 100, 30}, 18, 2, 2, 12, "wider than the box: left whatever the alignment"},
      {120, {0, 0, 100, 30}, 18, 1, 2, 12, "wider than the box, centred"},
      {40, {50, 20, 150, 50}, 14, 1, 32, 4 + 8, "only the box's size counts; 14 / 3 in whole pixels"},
  };
  for (const origin_case& c : cases) {
    // The origin is relative to the box's lower-left corner. The box at (50, 20) is 100 wide, so
    // its x is (100 - 40) / 2 + 2 = 32, without the 50.
    const t_text_origin o = text_box_origin(c.text_width, c.box, c.size, c.alignment);
    EXPECT_DOUBLE_EQ(o.x, c.x) << c.why;
    EXPECT_DOUBLE_EQ(o.y, c.y) << c.why;
  }
}

// What the glyphs draw keeps a text that fits inside the box: the toolkit's
// narrower measure does not push it past the box's edge, and the baseline
// goes down where the font's tallest letters would rise past the box's
// whole rows, as far as the font's descenders allow.
TEST(TextBoxOrigin, WhatTheGlyphsDrawKeepsTheTextInsideTheBox) {
  // The drawn line holds the width the glyphs cover, their rise above the baseline and their depth
  // below it, in pixels.
  struct drawn_case {
    double text_width;
    t_drawn_line drawn;
    t_rect4f box;
    int size, alignment;
    double x, y;
    const char* why;
  };
  // Second row: centring by the measured 40 starts at 32 and would end at 32 + 90 = 122, so the
  // text moves left to 100 - 2 - 90 = 8. A box 16 high puts the baseline at 14 / 3 + (16 - 14) / 2
  // = 5; a rise of 12 would reach 17, so it drops to 4. At height 14 the rise asks for 2, but the
  // depth of 3 holds the baseline at 3.
  const drawn_case cases[] = {
      {40, {30, 0, 0}, {0, 0, 100, 30}, 18, 1, 32, 12, "drawn narrower than measured: as measured"},
      {40, {90, 0, 0}, {0, 0, 100, 30}, 18, 1, 8, 12, "centred, drawn wider: ends 2 pixels in"},
      {40, {90, 0, 0}, {0, 0, 100, 30}, 18, 2, 8, 12, "right, drawn wider: ends 2 pixels in"},
      {40, {90, 0, 0}, {0, 0, 100, 30}, 18, 0, 2, 12, "left: as ever"},
      {40, {97, 0, 0}, {0, 0, 100, 30}, 18, 1, 32, 12, "drawn wider than the margins leave: as measured"},
      {6, {4.5, 0, 0}, {0, 0, 10, 10}, 14, 1, 4, 2, "into the margin, not past the edge: as measured"},
      {40, {-1, 0, 0}, {0, 0, 100, 30}, 18, 1, 32, 12, "drawn width unknown: as measured"},
      {40, {30, 9, 3}, {0, 0, 100, 16}, 14, 0, 2, 4 + 1, "the tallest letters fit: the baseline stays"},
      {40, {30, 12, 3}, {0, 0, 100, 16}, 14, 0, 2, 16 - 12, "they would not: down as far as they need"},
      {40, {30, 12, 3}, {0, 0, 100, 15.77f}, 14, 0, 2, 15 - 12, "the clip keeps whole rows"},
      {40, {30, 12, 3}, {0, 0, 100, 14}, 14, 0, 2, 3, "too low for the line: the descenders stay in"},
      {40, {30, 12, 3}, {0, 0, 100, 10}, 14, 0, 2, 4 - 2, "never up for the descenders"},
  };
  for (const drawn_case& c : cases) {
    const t_text_origin o = text_box_origin(c.text_width, c.box, c.size, c.alignment, c.drawn);
    EXPECT_DOUBLE_EQ(o.x, c.x) << c.why;
    EXPECT_NEAR(o.y, c.y, 1e-5) << c.why;
  }
}

// A box as high as the font's own Latin-1 line (from the highest top to the
// lowest bottom of its baked glyphs) shows every glyph of it whole, at every
// size: accents and descenders stay inside the box.
TEST_F(TextRendererTest, ABoxAsHighAsTheFontsLineShowsEveryGlyphWhole) {
  zvr_glfont font(font_path());
  for (int size : {14, 18, 24, 36}) {
    SCOPED_TRACE(size);
    int rise = 0, drop = 0;
    std::vector<int> codes;
    for (int code = 0x20; code <= 0xFF; ++code) {
      const t_baked_glyph* g = font.glyph(size, code);
      // Blank glyphs such as the space and the control codes 0x7F to 0x9F are left out, because
      // the loop below expects pixels from each code it draws.
      if ((code >= 0x7F && code < 0xA0) || !g || g->y1 <= g->y0) continue;
      const int top = static_cast<int>(std::floor(g->y_offset + 0.5f));
      // With a top of -14 and a height of 17 rows, a glyph rises 14 above the baseline and drops 3
      // below it.
      rise = std::max(rise, -top);
      drop = std::max(drop, top + (g->y1 - g->y0));
      codes.push_back(code);
    }
    // The box starts at row 10, so a higher line could run out of the window, and what spilled
    // over its top would go uncounted.
    ASSERT_LT(rise + drop, k_height - 10);
    // The box's corner 10 pixels up, at one canvas unit.
    const t_rect4f box{0, 0, 160, static_cast<float>(rise + drop)};
    for (int code : codes) {
      clear();
      // Each glyph gets its own push and pop; otherwise the upward shift of one unit would add up
      // over the loop.
      matrix_mode(GL_MODELVIEW);
      matrix_push();
      matrix_translate(0, 1, 0);
      font.draw_text_in_box(wxString(wxUniChar(code)), size, box, 0);
      matrix_pop();
      const std::vector<uint8_t> cov = coverage();
      long inside = 0, outside = 0;
      for (int row = 0; row < k_height; ++row)
        for (int x = 0; x < k_width; ++x)
          (row >= 10 && row < 10 + rise + drop ? inside : outside) += cov[static_cast<size_t>(row) * k_width + x];
      ASSERT_GT(inside, 0) << "glyph " << code << " is drawn";
      ASSERT_EQ(outside, 0) << "glyph " << code << " leaves a box of " << rise << " + " << drop << " rows";
    }
  }
}

TEST_F(TextRendererTest, TextInABoxIsDrawnAtTheMeasuredOriginInLatin1) {
  zvr_glfont font(font_path());
  font.set_measure_window(win_->frame());
  const t_rect4f box{0, 0, 150, 30};
  struct box_case {
    wxString text;
    std::string latin1;  // what draw_string must have drawn
    int alignment;
  };
  const box_case cases[] = {
      {wxT("Ok"), "Ok", 2},
      {wxString::FromUTF8("Caf\xC3\xA9"), "Caf\xE9", 1},
      {wxString::FromUTF8("\xCE\xA9 ohm"), "", 0},  // outside Latin-1: the empty string
  };
  for (const box_case& c : cases) {
    SCOPED_TRACE(c.latin1);
    int w = 0, h = 0;
    // The toolkit can measure a text that has no Latin-1 form, so width and height are positive
    // even where nothing will be drawn.
    font.text_extent(c.text, 18, &w, &h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    clear();
    font.draw_text_in_box(c.text, 18, box, c.alignment);
    const std::vector<uint8_t> in_box = coverage();
    // The origin is worked out here from the same measured width and drawn line, so the Latin-1
    // string drawn there must match the boxed drawing pixel for pixel.
    const t_text_origin o = text_box_origin(w, box, 18, c.alignment, font.drawn_line(18, c.text));
    clear();
    font.draw_string(18, c.latin1, o.x, o.y);
    EXPECT_EQ(in_box, coverage());
    EXPECT_EQ(total(in_box) > 0, !c.latin1.empty());
  }
  // Measuring a text and drawing it in the box share one entry per text.
  EXPECT_EQ(font.measure_cache_size(18), 3u);
}

TEST_F(TextRendererTest, AMissingFontIsReportedAndDrawsNothing) {
  zvr_glfont font(zvr_test::scratch_directory() + "no-such-font.ttf");
  EXPECT_FALSE(font.fonts_ready());
  EXPECT_TRUE(log_->contains("I001: Exe path error, cannot open resources"));
  const matrix_snapshot before = snapshot();
  font.draw_string(18, "Nothing", 0, 4);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(total(coverage()), 0);
  EXPECT_EQ(font.geometry_cache_size(18), 0u);
}

TEST_F(TextRendererTest, ASizeThatWasNotBakedDrawsNothing) {
  zvr_glfont font(font_path());
  const matrix_snapshot before = snapshot();
  font.draw_string(20, "Twenty", 0, 4);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(total(coverage()), 0);
  EXPECT_EQ(font.geometry_cache_size(20), 0u);
}

TEST(TrueTypeCheck, TheProgramFontPasses) {
  const bytes font = read_file(zvr_test::build_resources_directory() + "skin/font/monda/Monda-Bold.ttf");
  ASSERT_GT(font.size(), 1000u);
  EXPECT_EQ(truetype_font_problem(font.data(), font.size()), "");
}

TEST_F(TextRendererTest, FilesThatAreNoUsableFontAreRefusedWithACode) {
  const bytes good = read_file(font_path());
  ASSERT_GT(good.size(), 1000u);
  const uint32_t accented = compound_latin1_glyph(good);
  ASSERT_NE(accented, 0u) << "the font draws no accented letter from other glyphs";

  struct bad_case {
    const char* name;
    // Built on demand from the good font, so one case's damage cannot reach the next.
    std::function<bytes()> make;
    const char* problem;  // a fragment of the reason
  };
  const bad_case cases[] = {
      {"empty", [] { return bytes(); }, "empty"},
      {"text", [] { const std::string t = "just some words, not a font\n"; return bytes(t.begin(), t.end()); },
       "signature"},
      {"header only", [&] { return bytes(good.begin(), good.begin() + 12); }, "truncated"},
      {"cut in half", [&] { return bytes(good.begin(), good.begin() + good.size() / 2); }, "truncated"},
      {"table past the end",
       [&] {
         bytes f = good;
         put_u32(f, directory_entry(f, "glyf") + 12, 0x7FFFFFFF);
         return f;
       },
       "truncated glyf"},
      {"metrics table at offset 0",  // stb_truetype takes such a table for a missing one
       [&] {
         bytes f = good;
         put_u32(f, directory_entry(f, "hmtx") + 8, 0);
         return f;
       },
       "no hmtx table"},
      {"no horizontal metrics",
       [&] {
         bytes f = good;
         put_u16(f, table_offset(f, "hhea") + 34, 0);
         return f;
       },
       "metrics"},
      {"glyph location past glyf",
       [&] {
         bytes f = good;
         // The location after the accented glyph is where its data ends, so this makes that glyph
         // run past the table.
         put_location_past_glyf(f, accented + 1);
         return f;
       },
       "glyph"},
      {"character map format 2",
       [&] {
         bytes f = good;
         const uint32_t cmap = table_offset(f, "cmap");
         // Encoding records are 8 bytes long from byte 4, with the subtable's offset in the second
         // half. Every subtable is changed, so no usable one is left whichever is chosen.
         for (uint32_t i = 0; i < get_u16(f, cmap + 2); ++i)
           put_u16(f, cmap + get_u32(f, cmap + 4 + 8 * i + 4), 2);
         return f;
       },
       "format 2"},
      {"compound glyph naming itself",
       [&] {
         bytes f = good;
         const uint32_t at = glyph_offset(f, accented);
         EXPECT_LT(static_cast<int16_t>(get_u16(f, at)), 0) << "expected a compound glyph";
         // After the 10-byte glyph header come the first component's flags and, at byte 12, its
         // glyph number. With the glyph's own number there, following the components would not
         // end.
         put_u16(f, at + 12, accented);
         return f;
       },
       "nested"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    const bytes data = c.make();
    EXPECT_NE(truetype_font_problem(data.data(), data.size()).find(c.problem), std::string::npos)
        << truetype_font_problem(data.data(), data.size());
    const std::string path = scratch_file(std::string("bad-") + c.name + ".ttf");
    write_file(path, data);
    // Cleared for each case, so the message found below comes from this font file.
    log_->clear();
    zvr_glfont font(path);
    EXPECT_FALSE(font.fonts_ready());
    EXPECT_FALSE(font.bake_size(18));
    EXPECT_TRUE(log_->contains("I002: Font file is not a usable TrueType font: " + path)) << c.name;
    font.draw_string(18, "x", 0, 4);
    EXPECT_EQ(total(coverage()), 0);
  }

  // A folder where the font should be cannot be read as one.
  const std::string folder = scratch_file("font-folder.ttf");
  fs::create_directories(folder);
  log_->clear();
  zvr_glfont font(folder);
  EXPECT_FALSE(font.fonts_ready());
  // The folder does exist, so the code is I002 and not the I001 of a missing file.
  EXPECT_TRUE(log_->contains("I002: Font file is not a usable TrueType font: " + folder));
}

TEST_F(TextRendererTest, AFontBeyondOneMebibyteIsReadWhole) {
  const bytes good = read_file(font_path());
  // Move the glyph outlines 1.5 MiB into the file, behind zeros.
  const uint32_t glyf = table_offset(good, "glyf");
  // 3 * 2^19 is 1,572,864 bytes; being a multiple of 4, it keeps the tables' alignment.
  const uint32_t pad = 3u << 19;
  bytes big(good.begin(), good.begin() + glyf);
  big.resize(big.size() + pad, 0);
  big.insert(big.end(), good.begin() + glyf, good.end());
  for (uint32_t i = 0; i < get_u16(big, 4); ++i) {
    const size_t entry = 12 + 16 * i;
    // Only tables from the outlines onwards moved, so the entries of those in front keep their
    // offsets.
    if (get_u32(big, entry + 8) >= glyf) put_u32(big, entry + 8, get_u32(big, entry + 8) + pad);
  }
  const std::string path = scratch_file("big-font.ttf");
  write_file(path, big);
  ASSERT_GT(fs::file_size(path), 1u << 20);

  zvr_glfont original(font_path());
  zvr_glfont moved(path);
  ASSERT_TRUE(moved.fonts_ready());
  EXPECT_TRUE(log_->texts(wxLOG_Error).empty());
  for (int code : {int('A'), int('g'), 0xE9}) {
    const t_baked_glyph* a = original.glyph(36, code);
    const t_baked_glyph* b = moved.glyph(36, code);
    ASSERT_NE(b, nullptr);
    // Equal structs mean equal metrics and equal places in the atlas. A reader that stopped at 1
    // MiB would get no outlines at all, since they start beyond 1.5 MiB.
    EXPECT_EQ(std::memcmp(a, b, sizeof(t_baked_glyph)), 0) << code;
  }
  EXPECT_EQ(atlas(original, 36), atlas(moved, 36));
}
