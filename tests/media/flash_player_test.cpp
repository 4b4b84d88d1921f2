// The SWF player alone: header and body reading, refusals of broken input,
// the tag walk and timeline, and the fill tessellation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "flash_swf_writer.h"
#include "platform/swf_player.h"

namespace {

namespace swf = zvr_platform::swf;
using zvr_mtest::swf_movie;
using zvr_mtest::swf_shape;

// The same movie with its body compressed ("CWS").
std::vector<uint8_t> compressed(const std::vector<uint8_t>& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size() - 8));
  std::vector<uint8_t> out(8 + size);
  std::memcpy(out.data(), plain.data(), 8);
  out[0] = 'C';
  EXPECT_EQ(compress(out.data() + 8, &size, plain.data() + 8, static_cast<uLong>(plain.size() - 8)), Z_OK);
  out.resize(8 + size);
  return out;
}

// A file the player reads from memory.
struct memory_file {
  std::vector<uint8_t> bytes;
  std::size_t at = 0;
};
std::size_t mem_read(void* buffer, std::size_t n, void* handle) {
  auto* f = static_cast<memory_file*>(handle);
  const std::size_t take = std::min(n, f->bytes.size() - f->at);
  std::memcpy(buffer, f->bytes.data() + f->at, take);
  f->at += take;
  return take;
}
const swf::file_callbacks k_memory{mem_read, nullptr, nullptr, nullptr, nullptr, nullptr};

std::vector<uint8_t> read_through_player(std::vector<uint8_t> bytes, bool header_only) {
  memory_file source{std::move(bytes)};
  swf::file f(&source, &k_memory);
  return swf::read_movie_bytes(f, header_only);
}

swf::movie_info info_of(const std::vector<uint8_t>& file) {
  const std::vector<uint8_t> bytes = read_through_player(file, true);
  swf::movie_header header;
  if (!swf::parse_header(bytes.data(), bytes.size(), header)) return {};
  return swf::info_of(header);
}

double mesh_area(const std::vector<swf::mesh>& meshes) {
  double area = 0.0;
  for (const swf::mesh& m : meshes)
    for (std::size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
      const swf::point a = m.triangles[i], b = m.triangles[i + 1], c = m.triangles[i + 2];
      area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5;
    }
  return area;
}

swf_movie square_movie(uint16_t frames) {
  swf_movie movie(11000, 8000, 24 << 8, frames);
  movie.shape(swf_shape(1, {255, 0, 0}).move_to(0, 0).line_to(2000, 0).line_to(2000, 2000).line_to(0, 2000).line_to(0, 0));
  return movie;
}

TEST(FlashPlayer, HeaderOfPlainAndCompressedMovie) {
  // 20 × 550 by 20 × 400 twips, rate byte 24 with fraction 0.
  const std::vector<uint8_t> plain = square_movie(7).show_frame().bytes();
  for (const std::vector<uint8_t>& file : {plain, compressed(plain)}) {
    const swf::movie_info info = info_of(file);
    EXPECT_EQ(info.version, 10);
    EXPECT_EQ(info.width, 550);
    EXPECT_EQ(info.height, 400);
    EXPECT_FLOAT_EQ(info.fps, 24.0f);
    EXPECT_EQ(info.frame_count, 7);
  }
  // The whole compressed movie inflates to the plain one (its signature kept).
  std::vector<uint8_t> inflated = read_through_player(compressed(plain), false);
  ASSERT_EQ(inflated.size(), plain.size());
  EXPECT_EQ(inflated[0], 'C');
  inflated[0] = 'F';
  EXPECT_EQ(inflated, plain);
}

TEST(FlashPlayer, BrokenInputIsRefused) {
  const std::vector<uint8_t> plain = square_movie(1).show_frame().bytes();
  std::vector<uint8_t> wrong_signature = plain;
  wrong_signature[0] = 'Z';
  std::vector<uint8_t> garbage_stream = compressed(plain);
  for (std::size_t i = 8; i < garbage_stream.size(); ++i) garbage_stream[i] ^= 0x5A;
  // More zeros than any movie may hold; the declared length lies about it.
  std::vector<uint8_t> endless(8 + 1, 0);
  {
    const std::vector<uint8_t> zeros(swf::max_movie_bytes + 4096, 0);
    uLongf size = compressBound(static_cast<uLong>(zeros.size()));
    endless.assign(8 + size, 0);
    std::memcpy(endless.data(), "CWS\x0a\x20\x00\x00\x00", 8);
    ASSERT_EQ(compress(endless.data() + 8, &size, zeros.data(), static_cast<uLong>(zeros.size())), Z_OK);
    endless.resize(8 + size);
  }
  const struct {
    const char* why;
    std::vector<uint8_t> file;
  } cases[] = {
      {"ends inside the plain bytes", std::vector<uint8_t>(plain.begin(), plain.begin() + 6)},
      {"ends inside the stage rectangle", std::vector<uint8_t>(plain.begin(), plain.begin() + 10)},
      {"ends before the frame count", std::vector<uint8_t>(plain.begin(), plain.begin() + 8 + 9 + 3)},
      {"no movie signature", wrong_signature},
      {"compressed body that is no zlib stream", garbage_stream},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(info_of(c.file).version, 0) << c.why;
    const std::vector<uint8_t> bytes = read_through_player(c.file, false);
    EXPECT_EQ(swf::load_movie(bytes.data(), bytes.size()), nullptr) << c.why;
  }
  EXPECT_TRUE(read_through_player(endless, false).empty()) << "a body past the limit";
  // Its header alone is still read: the start of the stream is sound.
  EXPECT_EQ(info_of(endless).version, 10);
}

TEST(FlashPlayer, LyingTagsEndTheWalkWithoutReadingPast) {
  // A tag claiming 4 GiB, a shape claiming 65535 fills, a cut shape: the
  // walk keeps what came before and stops or skips.
  std::vector<uint8_t> huge_fill_count = {1, 0, 0x00, 0xFF, 0xFF, 0xFF};  // id, empty rect, count 0xFF → 0xFFFF
  swf_movie movie = square_movie(2);
  movie.place(1, 1).show_frame().tag(32, huge_fill_count).place(2, 2).show_frame();
  std::vector<uint8_t> bytes = movie.bytes();
  bytes.resize(bytes.size() - 2);  // no End
  // A DefineShape in long form with length 2^32 - 1.
  const std::vector<uint8_t> lying = {0xBF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};
  bytes.insert(bytes.end(), lying.begin(), lying.end());
  const auto def = swf::load_movie(bytes.data(), bytes.size());
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->root.frames.size(), 2u);
  EXPECT_EQ(def->shapes.size(), 1u) << "the broken shape is left out";
  swf::movie_instance play(def);
  play.goto_frame(1);
  EXPECT_EQ(play.display_list().size(), 2u) << "placing an unknown character keeps it listed, drawn as nothing";
}

TEST(FlashPlayer, TimelinePlacesMovesAndRemoves) {
  swf_movie movie = square_movie(4);
  movie.place(1, 1).show_frame();                 // frame 0: at 0
  movie.move(1, 400, 0).place(2, 1).show_frame();  // frame 1: moved, a second one
  movie.remove(2).show_frame();                   // frame 2: one left
  movie.remove(1).show_frame();                   // frame 3: empty
  const std::vector<uint8_t> bytes = movie.bytes();
  const auto def = swf::load_movie(bytes.data(), bytes.size());
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(def->root.frames.size(), 4u);
  swf::movie_instance play(def);
  const struct {
    int frame;
    std::size_t objects;
    float x_of_depth1;
  } expect[] = {{1, 2, 400.0f}, {3, 0, 0.0f}, {0, 1, 0.0f}, {2, 1, 400.0f}, {99, 0, 0.0f}};
  for (const auto& e : expect) {
    play.goto_frame(e.frame);
    EXPECT_EQ(play.display_list().size(), e.objects) << "frame " << e.frame;
    if (e.objects > 0) {
      EXPECT_FLOAT_EQ(play.display_list().at(1).placement.tx, e.x_of_depth1) << "frame " << e.frame;
    }
  }
  EXPECT_EQ(play.current_frame(), 3) << "a frame past the end shows the last";
  EXPECT_FALSE(play.playing());
}

TEST(FlashPlayer, ClockStepsFramesAndWraps) {
  swf_movie movie = square_movie(4);
  for (int i = 0; i < 4; ++i) movie.show_frame();
  const std::vector<uint8_t> bytes = movie.bytes();
  swf::movie_instance play(swf::load_movie(bytes.data(), bytes.size()));
  const double frame = 1.0 / 24.0;
  play.advance(frame * 2.5);
  EXPECT_EQ(play.current_frame(), 2);
  play.advance(frame * 0.6);  // the half frame left over counts
  EXPECT_EQ(play.current_frame(), 3);
  EXPECT_FALSE(play.has_looped());
  play.advance(frame);
  EXPECT_EQ(play.current_frame(), 0);
  EXPECT_TRUE(play.has_looped());
  play.restart();
  EXPECT_FALSE(play.has_looped());
  // Hours at once: whole rounds are skipped, not stepped; bad times do nothing.
  play.advance(3600.0 * 5 + frame * 1.1);
  EXPECT_EQ(play.current_frame(), 1);
  for (const double bad : {-1.0, 0.0, std::nan(""), HUGE_VAL}) play.advance(bad);
  EXPECT_EQ(play.current_frame(), 1);
}

TEST(FlashPlayer, FillsCoverTheirArea) {
  const struct {
    const char* what;
    swf_shape outline;
    double area;       // twips²
    double tolerance;  // straight edges are exact; a curve's segments stray a quarter pixel (5 twips) at most
  } cases[] = {
      {"square drawn clockwise", swf_shape(1, {1, 2, 3}).move_to(0, 0).line_to(1000, 0).line_to(1000, 1000).line_to(0, 1000).line_to(0, 0),
       1e6, 1.0},
      {"same square the other way round",
       swf_shape(1, {1, 2, 3}).move_to(0, 0).line_to(0, 1000).line_to(1000, 1000).line_to(1000, 0).line_to(0, 0), 1e6, 1.0},
      // Both rings share fill 1 on their right; the inner one runs the
      // other way, so the hole has winding 0.
      {"square with a square hole",
       swf_shape(1, {1, 2, 3}).move_to(0, 0).line_to(1000, 0).line_to(1000, 1000).line_to(0, 1000).line_to(0, 0)
           .move_to(250, 250).line_to(250, 750).line_to(750, 750).line_to(750, 250).line_to(250, 250),
       1e6 - 250000, 1.0},
      // The parabola segment from (0,0) over control (500,1000) to (1000,0)
      // closed by the chord: 2/3 of the triangle under the control.
      {"quadratic edge", swf_shape(1, {1, 2, 3}).move_to(0, 0).curve_to(500, 1000, 1000, 0).line_to(0, 0),
       2.0 / 3.0 * 0.5 * 1000 * 1000, 5.0 * 1500.0},
  };
  for (const auto& c : cases) {
    swf_movie movie(2000, 2000, 256, 1);
    movie.shape(c.outline).show_frame();
    const std::vector<uint8_t> bytes = movie.bytes();
    const auto def = swf::load_movie(bytes.data(), bytes.size());
    ASSERT_NE(def, nullptr) << c.what;
    ASSERT_EQ(def->shapes.count(1), 1u) << c.what;
    const swf::shape_meshes meshes = swf::tessellate(def->shapes.at(1));
    EXPECT_NEAR(mesh_area(meshes.fills), c.area, c.tolerance) << c.what;
    ASSERT_EQ(meshes.fills.size(), 1u) << c.what;
    EXPECT_EQ(meshes.fills[0].colour.b, 3) << c.what;
  }
}

}  // namespace

namespace {

using zvr_mtest::swf_fill;

swf::movie_instance play_of(const std::vector<uint8_t>& bytes) { return swf::movie_instance(swf::load_movie(bytes.data(), bytes.size())); }

TEST(FlashPlayer, SelfPlacingSpritesAndGotoLoopsStayBounded) {
  // A sprite placing itself twice a frame would double at each level; one
  // placing itself at one depth again and again replaces itself each time.
  swf_movie doubling(0, 0, 0, 2);
  doubling.place(1, 7).place(2, 7).show_frame().remove(2).show_frame();
  swf_movie replacing(0, 0, 0, 1);
  for (int i = 0; i < 8; ++i) replacing.place(1, 7);
  replacing.show_frame();
  for (const swf_movie* inner : {&doubling, &replacing}) {
    swf_movie movie = square_movie(1);
    movie.sprite(7, *inner).place(1, 7).show_frame();
    swf::movie_instance play = play_of(movie.bytes());
    play.advance(1.0);
    play.goto_frame(0);
    play.restart();
    EXPECT_GT(play.playing_sprites(), 0u);
    EXPECT_LE(play.playing_sprites(), swf::max_playing_sprites);
  }
  // Two frames sending each other back within one frame time: the actions
  // run a bounded number of times and the movie goes on.
  swf_movie ping_pong = square_movie(2);
  ping_pong.actions(swf_movie::join({swf_movie::action_goto(1), swf_movie::action_play()})).show_frame();
  ping_pong.actions(swf_movie::join({swf_movie::action_goto(0), swf_movie::action_play()})).show_frame();
  swf::movie_instance play = play_of(ping_pong.bytes());
  play.advance(10.0);
  EXPECT_TRUE(play.playing());
  EXPECT_GE(play.current_frame(), 0);
  EXPECT_LE(play.current_frame(), 1);
}

TEST(FlashPlayer, BrokenBitmapsAndFontsAreLeftOutAndNoted) {
  swf_movie movie = square_movie(1);
  movie.tag(21, {1, 0, 0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3});             // a JPEG that is no JPEG
  movie.tag(20, {2, 0, 5, 4, 0, 4, 0, 0x78, 0x9C, 0x03, 0x00}, true);  // lossless data cut short
  movie.tag(20, {3, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x9C}, true);  // 65535 × 65535 pixels
  movie.lossless(4, 1, 1, {1, 2, 3, 255}, false);
  // A DefineFont2 of two glyphs whose second offset lies past the tag.
  movie.tag(48, {5, 0, 0, 0, 0, 2, 0, 6, 0, 0x40, 0, 8, 0, 0x10, 0x00}, true);
  movie.shape(swf_shape::filled(9, swf_fill::bitmap(0x41, 3, 20, 0, 0)).move_to(0, 0).line_to(100, 0).line_to(100, 100).line_to(0, 0));
  movie.show_frame();
  const std::vector<uint8_t> bytes = movie.bytes();
  const auto def = swf::load_movie(bytes.data(), bytes.size());
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->bitmaps.size(), 1u) << "the broken bitmaps are left out";
  EXPECT_EQ(def->bitmaps.count(4), 1u);
  ASSERT_EQ(def->fonts.count(5), 1u);
  ASSERT_EQ(def->fonts.at(5).glyphs.size(), 2u);
  EXPECT_TRUE(def->fonts.at(5).glyphs[1].edges.empty());
  int noted = 0;
  for (const swf::unsupported_tag& t : def->unsupported) noted += t.detail == "a bitmap that cannot be decoded";
  EXPECT_EQ(noted, 2) << "once for each tag kind: DefineBitsJPEG2 and DefineBitsLossless";
  ASSERT_EQ(def->shapes.count(9), 1u);
  EXPECT_TRUE(swf::tessellate(def->shapes.at(9), &def->bitmaps).fills.empty()) << "a fill of a missing bitmap draws nothing";
}

TEST(FlashPlayer, DefineShape4ReadsAsTheEarlierShapes) {
  swf_movie movie(2000, 2000, 256, 1);
  movie.shape4(swf_shape(1, {1, 2, 3}).move_to(0, 0).line_to(1000, 0).line_to(1000, 1000).line_to(0, 1000).line_to(0, 0));
  movie.show_frame();
  const std::vector<uint8_t> bytes = movie.bytes();
  const auto def = swf::load_movie(bytes.data(), bytes.size());
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(def->shapes.count(1), 1u);
  EXPECT_NEAR(mesh_area(swf::tessellate(def->shapes.at(1)).fills), 1e6, 1.0);
  EXPECT_TRUE(def->unsupported.empty());
}

}  // namespace

namespace {

// A movie's variables: one variable under each path form of the main
// timeline, and bounds that refuse rather than grow without end.
TEST(FlashMovieVariables, PathsNameTheMainTimelinesVariableAndBoundsRefuse) {
  swf::movie_variables vars;
  EXPECT_EQ(vars.get("score"), "") << "never set";
  const struct {
    const char* set_path;
    const char* value;
    const char* read_path;
  } same[] = {
      {"score", "1", "_root.score"},
      {"_root.score", "2", "/:score"},
      {"/:score", "3", "_level0.score"},
      {"_level0.score", "4", "score"},
  };
  for (const auto& c : same) {
    EXPECT_TRUE(vars.set(c.set_path, c.value)) << c.set_path;
    EXPECT_EQ(vars.get(c.read_path), c.value) << c.set_path << " read as " << c.read_path;
  }
  EXPECT_EQ(vars.count(), 1u);
  EXPECT_FALSE(vars.set("_root.", "x")) << "names no variable";
  EXPECT_FALSE(vars.set("big", std::string(swf::movie_variables::max_bytes + 1, 'x')));
  EXPECT_EQ(vars.get("big"), "");

  for (std::size_t i = vars.count(); i < swf::movie_variables::max_count; ++i)
    ASSERT_TRUE(vars.set("v" + std::to_string(i), "x"));
  EXPECT_FALSE(vars.set("one_more", "x")) << "full";
  EXPECT_TRUE(vars.set("score", "5")) << "a known variable still changes";
  EXPECT_EQ(vars.get("score"), "5");
}

// ActionPush of the given constants (each a type byte and its bytes).
std::vector<uint8_t> push(std::initializer_list<std::vector<uint8_t>> constants) {
  std::vector<uint8_t> body;
  for (const auto& c : constants) body.insert(body.end(), c.begin(), c.end());
  std::vector<uint8_t> out{0x96, static_cast<uint8_t>(body.size()), static_cast<uint8_t>(body.size() >> 8)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
std::vector<uint8_t> text(const std::string& s) {
  std::vector<uint8_t> out{0};
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
  return out;
}
std::vector<uint8_t> integer(int32_t v) {
  std::vector<uint8_t> out{7};
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  return out;
}
std::vector<uint8_t> boolean(bool v) { return {5, static_cast<uint8_t>(v ? 1 : 0)}; }
const std::vector<uint8_t> k_set_variable{0x1D};

// The movie's own frame actions set its variables; a sprite sets only
// those it names on the main timeline.
TEST(FlashMovieVariables, FrameActionsSetThemAsText) {
  swf_movie inner(0, 0, 0, 1);
  inner.actions(swf_movie::join({push({text("own"), text("x")}), k_set_variable,
                                 push({text("_root.from_sprite"), text("yes")}), k_set_variable}))
      .show_frame();
  swf_movie movie = square_movie(1);
  movie.sprite(7, inner).place(2, 7);
  movie.actions(swf_movie::join({
      push({text("score"), integer(7)}), k_set_variable,               // one Push of both
      push({text("/:title")}), push({text("Zwölf")}), k_set_variable,  // two Pushes
      push({text("flag"), boolean(true)}), k_set_variable,
      push({text("half"), {6, 0x00, 0x00, 0xE0, 0x3F, 0, 0, 0, 0}}), k_set_variable,  // the double 0.5
      push({text("lonely")}), swf_movie::action_stop(), k_set_variable,  // stop keeps the stack
      k_set_variable,                                                    // nothing left: skipped
  }));
  movie.show_frame();
  const swf::movie_instance play = play_of(movie.bytes());
  const struct {
    const char* path;
    const char* value;
  } expected[] = {
      {"score", "7"}, {"title", "Zwölf"}, {"flag", "true"}, {"half", "0.5"},
      {"from_sprite", "yes"}, {"own", ""}, {"lonely", ""},
  };
  for (const auto& e : expected) EXPECT_EQ(play.variables().get(e.path), e.value) << e.path;
}

}  // namespace
