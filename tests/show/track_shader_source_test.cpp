// The track's generated GLSL against hand-written texts, the mode files, and
// the programs compiled, linked and drawn with Mesa.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gl_test_window.h"
#include "log_capture.h"
#include "platform/resources_dir.h"
#include "show/track_shader_source.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;

// Tests select these by position: 0 blends by alpha and opacity, 1 adds. BUFCOL, LAYCOL and
// OPACITY are placeholders that the generator replaces for each slot.
const std::vector<std::string> k_formulas = {
    "BUFCOL = mix(BUFCOL, LAYCOL, LAYCOL.a * OPACITY);",
    "BUFCOL = BUFCOL + LAYCOL * OPACITY;",
};

// __FILE__ is relative to the build folder, the parent of the binaries' folder.
std::string read_golden(const std::string& name) {
  const fs::path here(__FILE__);
  // An absolute path is used as it stands. A relative one is resolved from the executable's
  // folder, so the result does not depend on the working directory.
  const fs::path dir = here.is_absolute()
                           ? here.parent_path()
                           : fs::path(zvr_platform::executable_directory()) / ".." / here.parent_path();
  // Binary mode keeps line ends as stored, because the generated text is compared byte for byte. A
  // missing file is reported here and yields an empty string.
  std::ifstream in(dir / "golden" / name, std::ios::binary);
  EXPECT_TRUE(in) << "golden text " << (dir / "golden" / name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string write_scratch_file(const std::string& name, const std::string& text) {
  const std::string path = zvr_test::scratch_directory() + name;
  // The temporary stream closes at the end of this statement, so the text is completely on disk
  // before a reader opens the path.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(TrackShaderSource, LayerProgramForSlotsZeroAndTwoMatchesTheHandWrittenText) {
  // One entry per slot: a number is the index of the slot's formula, nullopt an empty slot. Empty
  // slots keep their place, so the second occupied one is still numbered 2.
  const t_layer_slot_modes slots = {0, std::nullopt, 1, std::nullopt};
  EXPECT_EQ(layer_program_fragment_source(4, slots, k_formulas), read_golden("layer_slots_0_2.frag"));
  EXPECT_EQ(layer_program_vertex_source(4), read_golden("layer_slots_0_2.vert"));
}

TEST(TrackShaderSource, WipeProgramMatchesTheHandWrittenText) {
  // A wipe mode is a pair of functions joined by the name's suffix: "Fade" selects coord_Fade and
  // color_Fade, so both must be in the code passed along.
  const std::string code =
      "vec2 coord_Fade(float p, vec2 tc) { return tc; }\n"
      "vec4 color_Fade(float p, vec2 tc, vec4 c) { return vec4(p); }\n";
  EXPECT_EQ(wipe_program_fragment_source(code, "Fade"), read_golden("wipe_fade.frag"));
  EXPECT_EQ(wipe_program_vertex_source(), read_golden("wipe.vert"));
}

TEST(TrackShaderSource, EmptyTrackWritesOpaqueBlackWithoutSamplers) {
  const std::string f = layer_program_fragment_source(3, {std::nullopt, std::nullopt, std::nullopt}, k_formulas);
  EXPECT_EQ(f, "varying vec4 tex_coord[3];\nvoid main()\n{\n\tvec4 c = vec4(0.0,0.0,0.0,1.0);\n\tgl_FragColor = c;\n}\n\n");
  // Slots past the layer count are not part of the track.
  EXPECT_EQ(layer_program_fragment_source(1, {std::nullopt, 0}, k_formulas).find("L1"), std::string::npos);
}

TEST(TrackShaderSource, FormulaSelection) {
  struct t_pick {
    int32_t mode;
    std::size_t expected;
    const char* why;
  };
  // The table has two formulas. Index 2 is one past the end and takes the last; -1 read as
  // unsigned 32-bit is 4294967295, far past the end, and takes the last too.
  const t_pick picks[] = {
      {0, 0, "in the table"}, {1, 1, "in the table"}, {2, 1, "beyond the table: the last"},
      {-1, 1, "negative reads as unsigned, beyond the table"}, {-33, 1, "the none value"},
  };
  for (const t_pick& p : picks) EXPECT_EQ(select_blend_formula(k_formulas, p.mode), k_formulas[p.expected]) << p.why;
  // No table at all: the built-in mode keeps the program valid.
  EXPECT_EQ(select_blend_formula({}, 5), builtin_layer_mode_table().formulas.at(0));
  zvr_test::log_capture log;
  // Mode 7 with an empty table brings in the built-in formula for slot 1. In the line expected
  // below, BUFCOL has become c, LAYCOL a lookup in L1 and OPACITY the uniform opacityL1.
  const std::string f = layer_program_fragment_source(2, {std::nullopt, 7}, {});
  EXPECT_NE(f.find("\tc = mix(c, texture2D(L1,tex_coord[1].xy), texture2D(L1,tex_coord[1].xy).a * opacityL1);\n"),
            std::string::npos);
  EXPECT_TRUE(log.contains("built-in Normal"));
}

TEST(TrackShaderSource, EveryPlaceholderIsReplaced) {
  // OPACITY occurs twice to show that replacement does not stop at the first match, and slot 12
  // shows that a two-digit number is written whole in all three names.
  EXPECT_EQ(blend_formula_statement("BUFCOL = BUFCOL * LAYCOL + LAYCOL * OPACITY * OPACITY;", 12),
            "c = c * texture2D(L12,tex_coord[12].xy) + texture2D(L12,tex_coord[12].xy) * opacityL12 * opacityL12;");
}

TEST(TrackShaderSource, LayerModeFileLines) {
  // The first line is dropped although it looks like a mode, and so are comment and blank lines.
  // In the others the formula runs up to and including the first semicolon. The line ending in a
  // carriage return must give a name without it, and the last line counts without a line feed.
  const std::string path = write_scratch_file("layermodes.txt",
                                              "BUFCOL = LAYCOL;//Header line is never a mode\n"
                                              "// a comment\n"
                                              "\n"
                                              "BUFCOL = LAYCOL;//Replace\n"
                                              "BUFCOL = BUFCOL + LAYCOL; c = c;//Add\r\n"
                                              "xxNo semicolon\n"
                                              "BUFCOL = BUFCOL;\n"
                                              "BUFCOL = BUFCOL * LAYCOL;//Last without line feed");
  const t_layer_mode_table t = read_layer_mode_file(path);
  const std::vector<std::string> formulas = {"BUFCOL = LAYCOL;", "BUFCOL = BUFCOL + LAYCOL;", "",
                                             "BUFCOL = BUFCOL;", "BUFCOL = BUFCOL * LAYCOL;"};
  // The name starts two characters after the first ";".
  const std::vector<std::string> names = {"Replace", " = c;//Add", "No semicolon", "", "Last without line feed"};
  EXPECT_EQ(t.formulas, formulas);
  EXPECT_EQ(t.names, names);
}

TEST(TrackShaderSource, WipeModeFileLines) {
  // The first line is skipped here too, so "Lost" never becomes a name. After it, "//--" starts a
  // name, other comments and blank lines are dropped, and what remains is code.
  const std::string path = write_scratch_file("wipemodes.txt",
                                              "//--Lost\n"
                                              "//--First\n"
                                              "// comment\n"
                                              "\n"
                                              "vec2 a;\n"
                                              "//--Second\n"
                                              "  vec4 b;");
  const t_wipe_mode_table t = read_wipe_mode_file(path);
  EXPECT_EQ(t.names, (std::vector<std::string>{"First", "Second"}));
  // Code lines are joined in file order with their indentation kept, and each gets a line feed,
  // including the last one, which had none in the file.
  EXPECT_EQ(t.code, "vec2 a;\n  vec4 b;\n");
}

TEST(TrackShaderSource, MissingOrEmptyFilesFallBackToTheBuiltInModes) {
  {
    // Each case has its own block, so its capture ends before the next begins and a message from
    // one cannot satisfy another.
    zvr_test::log_capture log;
    const t_layer_mode_table t = read_layer_mode_file(zvr_test::scratch_directory() + "no-such-file.txt");
    EXPECT_TRUE(log.contains("Layer modes file corrupt, please re-install"));
    EXPECT_EQ(t.formulas, builtin_layer_mode_table().formulas);
    EXPECT_EQ(t.names, (std::vector<std::string>{"Normal"}));
  }
  {
    zvr_test::log_capture log;
    // A file that opens but holds no mode is not reported as corrupt, yet it still falls back to
    // one built-in formula, so the table is never left empty.
    const t_layer_mode_table t = read_layer_mode_file(write_scratch_file("header-only.txt", "// header\n// c\n\n"));
    EXPECT_FALSE(log.contains("corrupt"));
    EXPECT_TRUE(log.contains("built-in Normal"));
    EXPECT_EQ(t.formulas.size(), 1u);
  }
  {
    zvr_test::log_capture log;
    const t_wipe_mode_table t = read_wipe_mode_file(zvr_test::scratch_directory() + "no-such-file.txt");
    EXPECT_TRUE(log.contains("Wipe modes file corrupt, please re-install"));
    EXPECT_EQ(t.names, builtin_wipe_mode_table().names);
    EXPECT_EQ(t.code, builtin_wipe_mode_table().code);
  }
}

// The project's own tables, as the program finds them in its resources folder.
TEST(TrackShaderSource, ResourceTablesAreRead) {
  zvr_test::log_capture log;
  const t_layer_mode_table layers = read_layer_mode_resource();
  const t_wipe_mode_table wipes = read_wipe_mode_resource();
  EXPECT_FALSE(log.contains("corrupt"));
  EXPECT_FALSE(log.contains("built-in"));
  ASSERT_GE(layers.formulas.size(), 10u);
  EXPECT_EQ(layers.names.front(), "Normal");
  for (std::size_t i = 0; i < layers.formulas.size(); ++i) {
    // The first semicolon must also be the last character, so one formula is one statement. For an
    // empty formula both sides come out as npos and this check passes; the search for "BUFCOL ="
    // below then fails.
    EXPECT_EQ(layers.formulas[i].find(';'), layers.formulas[i].size() - 1) << layers.names[i];
    EXPECT_NE(layers.formulas[i].find("BUFCOL ="), std::string::npos) << layers.names[i];
  }
  ASSERT_GE(wipes.names.size(), 5u);
  for (const std::string& name : wipes.names) {
    // The wipe program calls these functions by name, so a listed mode without both of them would
    // produce a program that cannot link or compile.
    EXPECT_NE(wipes.code.find("vec2 coord_" + name + "(float"), std::string::npos) << name;
    EXPECT_NE(wipes.code.find("vec4 color_" + name + "(float"), std::string::npos) << name;
  }
}

// A program object deleted at the end of scope.
struct t_program {
  // Zero means no program yet, and the destructor then does nothing. The struct is passed by
  // reference, since a copy would delete the same program a second time.
  GLuint id = 0;
  std::string log;
  // Deleting needs a current context. Programs local to a test body die before TearDown destroys
  // the window.
  ~t_program() {
    if (id) glDeleteProgram(id);
  }
};

bool compile_and_link(const std::string& vertex, const std::string& fragment, t_program& program) {
  // The shader is returned even when it failed to compile. Its message is added to the log,
  // linking then fails as well, and the caller gets false with both texts.
  const auto compile = [&program](GLenum kind, const std::string& text) {
    const GLuint s = glCreateShader(kind);
    const char* src = text.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      // Zero-filled, so the text is terminated even if GL writes nothing into it.
      std::array<char, 4096> info{};
      glGetShaderInfoLog(s, static_cast<GLsizei>(info.size()), nullptr, info.data());
      program.log += info.data();
    }
    return s;
  };
  const GLuint v = compile(GL_VERTEX_SHADER, vertex);
  const GLuint f = compile(GL_FRAGMENT_SHADER, fragment);
  program.id = glCreateProgram();
  glAttachShader(program.id, v);
  glAttachShader(program.id, f);
  glLinkProgram(program.id);
  // The shaders are still attached, so this only marks them; GL frees them when the program is
  // deleted. Nothing has to remember their names.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint linked = 0;
  glGetProgramiv(program.id, GL_LINK_STATUS, &linked);
  if (!linked) {
    std::array<char, 4096> info{};
    glGetProgramInfoLog(program.id, static_cast<GLsizei>(info.size()), nullptr, info.data());
    program.log += info.data();
  }
  return linked != 0;
}

class TrackShaderProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    win_ = std::make_unique<zvr_test::gl_test_window>(32, 32);
    ASSERT_TRUE(win_->ok());
  }
  void TearDown() override {
    // Textures must be deleted while their context exists and is current, hence before the window
    // is reset. The window is null if set-up ended early.
    if (win_) win_->make_current();
    for (GLuint t : textures_) glDeleteTextures(1, &t);
    win_.reset();
  }

  GLuint solid_texture(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Four equal texels make a 2 x 2 picture, so the sampled colour does not depend on the texture
    // coordinates.
    const std::array<uint8_t, 16> texels = {r, g, b, a, r, g, b, a, r, g, b, a, r, g, b, a};
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // The default minifying filter expects mipmaps. With just level 0 uploaded the texture would
    // be incomplete and would not give its colour.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    textures_.push_back(t);
    return t;
  }

  std::unique_ptr<zvr_test::gl_test_window> win_;
  std::vector<GLuint> textures_;
};

TEST_F(TrackShaderProgram, SlotsZeroAndTwoCompileAndLink) {
  t_program p;
  EXPECT_TRUE(compile_and_link(layer_program_vertex_source(4),
                               layer_program_fragment_source(4, {0, std::nullopt, 1, std::nullopt}, k_formulas), p))
      << p.log;
  t_program empty;
  // The slot list may be shorter than the layer count; missing entries count as empty slots.
  EXPECT_TRUE(compile_and_link(layer_program_vertex_source(4), layer_program_fragment_source(4, {}, k_formulas), empty))
      << empty.log;
}

TEST_F(TrackShaderProgram, EveryModeOfTheResourceTablesCompiles) {
  const t_layer_mode_table layers = read_layer_mode_resource();
  // Each mode is put in slot 1 above a slot using mode 0, so its formula is compiled with a layer
  // already composited beneath it.
  for (std::size_t m = 0; m < layers.formulas.size(); ++m) {
    t_program p;
    EXPECT_TRUE(compile_and_link(layer_program_vertex_source(2),
                                 layer_program_fragment_source(2, {0, static_cast<int32_t>(m)}, layers.formulas), p))
        << layers.names[m] << ": " << p.log;
  }
  const t_wipe_mode_table wipes = read_wipe_mode_resource();
  for (const std::string& name : wipes.names) {
    t_program p;
    EXPECT_TRUE(compile_and_link(wipe_program_vertex_source(), wipe_program_fragment_source(wipes.code, name), p))
        << name << ": " << p.log;
  }
}

// Red at full opacity in slot 0, then green added at half opacity in slot 2.
TEST_F(TrackShaderProgram, CompositesTheOccupiedSlotsBottomFirst) {
  t_program p;
  ASSERT_TRUE(compile_and_link(layer_program_vertex_source(3),
                               layer_program_fragment_source(3, {0, std::nullopt, 1}, k_formulas), p))
      << p.log;
  // glUniform calls act on the program in use, so it is selected before the loop sets any.
  glUseProgram(p.id);
  const std::array<float, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Both textures are created here, while unit 0 is still active. Creating one binds it to the
  // active unit, so doing that inside the loop after switching units would disturb a slot's
  // binding.
  const struct {
    int slot;
    GLuint texture;
    float opacity;
  } layers[] = {{0, solid_texture(255, 0, 0, 255), 1.0f}, {2, solid_texture(0, 255, 0, 255), 0.5f}};
  for (const auto& l : layers) {
    const std::string i = std::to_string(l.slot);
    glActiveTexture(GL_TEXTURE0 + l.slot);
    glBindTexture(GL_TEXTURE_2D, l.texture);
    // A sampler uniform takes the number of a texture unit, not a texture name. Slot 2 therefore
    // uses unit 2, and unit 1 is left alone like the empty slot 1.
    glUniform1i(glGetUniformLocation(p.id, ("L" + i).c_str()), l.slot);
    glUniformMatrix4fv(glGetUniformLocation(p.id, ("tex_mat[" + i + "]").c_str()), 1, GL_FALSE, identity.data());
    glUniform1f(glGetUniformLocation(p.id, ("opacityL" + i).c_str()), l.opacity);
  }
  glActiveTexture(GL_TEXTURE0);
  // With both matrices at identity the vertices are clip coordinates, so the fan from -1 to 1
  // covers the whole 32 x 32 viewport.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, 32, 32);
  // Blue appears in neither layer, so a blue value of 0 at the end shows that the quad really
  // replaced the background.
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_TRIANGLE_FAN);
  glMultiTexCoord2f(GL_TEXTURE0, 0, 0);
  glVertex2f(-1, -1);
  glMultiTexCoord2f(GL_TEXTURE0, 1, 0);
  glVertex2f(1, -1);
  glMultiTexCoord2f(GL_TEXTURE0, 1, 1);
  glVertex2f(1, 1);
  glMultiTexCoord2f(GL_TEXTURE0, 0, 1);
  glVertex2f(-1, 1);
  glEnd();
  glFinish();
  glUseProgram(0);
  // A uniform name that is not found gives location -1, which glUniform ignores without an error.
  // A wrong name therefore shows in the pixel below, not here.
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Slot 0 mixes red at 1.0 * 1.0 and gives (1, 0, 0). Slot 2 adds green times 0.5 and gives (1,
  // 0.5, 0). Half of 255 is 127.5, which may round either way, hence the tolerance on green.
  const std::array<uint8_t, 4> px = win_->read_pixel(16, 16);
  EXPECT_EQ(px[0], 255);
  EXPECT_NEAR(px[1], 128, 2);
  EXPECT_EQ(px[2], 0);
}

}  // namespace
