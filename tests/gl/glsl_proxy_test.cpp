/*
 * Takes zvr_glslproxy and the shader cache behind it through compiling, sharing, saving and
 * restoring programs in a real OpenGL context. Proxies share one cache, which finds a program by a
 * key and by both of its sources. The first proxy loads that cache from its folder and the last
 * one to go saves it. Several tests therefore put proxies in a block, whose end triggers the save,
 * and then call drop_shader_cache to act out a restart. Whether anything was compiled shows in the
 * debug log and in the count of programs linked from source.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gl/glsl_proxy.h"
#include "gl/shader_cache.h"
#include "core/text_codec.h"
#include "gl_test_window.h"
#include "log_capture.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;
using rgba = std::array<uint8_t, 4>;

// Applies no matrix, so the corners from -1 to 1 used in draw cover the whole window.
const std::string k_vertex = "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n";
const std::string k_fragment =
    "#version 120\nuniform vec4 colour;\nvoid main() { gl_FragColor = colour; }\n";
// Part of the debug message logged when compileProgram finds no cached program; tests count it to
// see how often one had to be compiled.
const char* const k_no_hit = "zvr_glslproxy::compileProgram: NO cache hit";

// Puts the low byte first whatever the machine's own byte order: 3222 is 0x0C96 and becomes the
// bytes 96 0C 00 00.
std::string le32(uint32_t value) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
  return out;
}

// A cache file laid out by hand: marker, key, counted vertex and fragment
// sources, then whatever trailer the case wants.
std::string cache_file(uint32_t marker, uint32_t key, const std::string& vertex,
                       const std::string& fragment, const std::string& trailer = "") {
  // Three 4-byte numbers come first, so the vertex source starts at byte 12 and the fragment
  // length at 12 + vertex.size().
  return le32(marker) + le32(key) + le32(static_cast<uint32_t>(vertex.size())) + vertex +
         le32(static_cast<uint32_t>(fragment.size())) + fragment + trailer;
}

fs::path cache_folder() { return fs::path(to_bytes(shader_cache_dir())); }

// The decimal key is also the name the cache gives a file when it saves one.
fs::path cache_file_path(uint32_t key) {
  return cache_folder() / (std::to_string(key) + ".zvr_shadercache");
}

// An ofstream doesn't create folders, so they are made first. The temporary stream closes at the
// end of its statement, so the bytes are written out before the caller goes on.
void write_bytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened gives an empty string, not an error.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A driver may offer no binary formats at all; the cache files then hold sources only, and tests
// choose their expectations by this count.
int binary_formats() {
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  return formats;
}

// Counts messages, not occurrences: a message that holds the text twice adds 1.
size_t count_of(const zvr_test::log_capture& log, wxLogLevel level, const std::string& text) {
  size_t n = 0;
  for (const std::string& t : log.texts(level)) n += t.find(text) != std::string::npos;
  return n;
}

// Starts each test with no live proxy, an empty cache in memory and no cache folder, so the
// compile counts don't depend on which tests ran before.
class GlslProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    window_ = std::make_unique<zvr_test::gl_test_window>(16, 16);
    ASSERT_TRUE(window_->ok());
    // A proxy still alive from an earlier test would keep the next one from being the first, and
    // the cache would not be loaded when a test expects it.
    ASSERT_EQ(zvr_glslproxy::alive_count(), 0);
    drop_shader_cache();
    // With an error code, remove_all throws no exception if the removal fails.
    std::error_code ec;
    fs::remove_all(cache_folder(), ec);
  }
  void TearDown() override {
    if (window_ && window_->ok()) drop_shader_cache();  // while its context is current
    std::error_code ec;
    fs::remove_all(cache_folder(), ec);
    zvr_test::remove_config_files();
  }

  // Fills the window with the program's "colour" uniform and reads the middle.
  rgba draw(zvr_glslproxy& proxy, float r, float g, float b) {
    glViewport(0, 0, window_->width(), window_->height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(proxy.program());
    // glUniform4f sets the program in use, so glUseProgram has to come first. GL silently ignores
    // location -1, so a missing uniform would show up only in the colour read back.
    glUniform4f(proxy.get_uniform_location("colour"), r, g, b, 1);
    // The four corners make two triangles over the whole window, so pixel (8, 8) must have the
    // colour passed in.
    glBegin(GL_TRIANGLE_STRIP);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(-1, 1);
    glVertex2f(1, 1);
    glEnd();
    glUseProgram(0);
    return window_->read_pixel(8, 8);
  }

  std::unique_ptr<zvr_test::gl_test_window> window_;
};

TEST_F(GlslProxyTest, SameSourcesShareOneProgramAndCompileOnce) {
  zvr_test::log_capture log;
  // The count may already be above 0 from earlier tests, so only its growth is checked.
  const int64_t linked = programs_linked_from_source();
  zvr_glslproxy first, second;
  first.compileProgram("test::share", k_vertex, k_fragment);
  ASSERT_TRUE(first.valid());
  EXPECT_EQ(count_of(log, wxLOG_Debug, k_no_hit), 1u);

  second.compileProgram("test::share", k_vertex, k_fragment);
  EXPECT_TRUE(second.valid());
  EXPECT_EQ(second.program(), first.program());
  EXPECT_EQ(count_of(log, wxLOG_Debug, k_no_hit), 1u);
  EXPECT_EQ(programs_linked_from_source(), linked + 1);
  EXPECT_EQ(cached_program_count(), 1u);

  EXPECT_EQ(draw(second, 1, 0, 0), (rgba{255, 0, 0, 255}));
  EXPECT_GE(second.get_uniform_location("colour"), 0);
  // An unknown name gives -1, whether passed as a C string or a std::string, and the last check
  // shows that it isn't logged as an error.
  EXPECT_EQ(second.get_uniform_location("not_there"), -1);
  EXPECT_EQ(second.get_uniform_location(std::string("not_there")), -1);
  EXPECT_EQ(log.texts(wxLOG_Error).size(), 0u);
}

// The key is symmetric and two equal sources give 0, and 32 bits collide:
// different pairs can share a key, and a hit must be the program of the
// very same sources.
TEST_F(GlslProxyTest, PairsSharingAKeyKeepTheirOwnPrograms) {
  const std::string noop = "#version 120\nvoid main() {}\n";
  EXPECT_EQ(shader_cache_key(k_vertex, k_fragment), shader_cache_key(k_fragment, k_vertex));
  EXPECT_EQ(shader_cache_key(noop, noop), 0u);
  // Two comments found to make the vertex hashes collide.
  const std::string vertex_a = k_vertex + "// 60578\n";
  const std::string vertex_b = k_vertex + "// 124262\n";
  // Pins the hash function itself: if it changed, the two comments would no longer collide and the
  // rest of the test would prove nothing.
  ASSERT_EQ(murmur_hash2(vertex_a.data(), vertex_a.size(), 0), 0x2ad06cf8u);
  ASSERT_EQ(shader_cache_key(vertex_a, k_fragment), shader_cache_key(vertex_b, k_fragment));

  const uint32_t key = shader_cache_key(vertex_a, k_fragment);
  zvr_test::log_capture log;
  {
    // All four live until the block ends, so both programs are in memory under one key when the
    // cache is saved.
    zvr_glslproxy a, b, a_again, b_again;
    a.compileProgram("test::key_a", vertex_a, k_fragment);
    b.compileProgram("test::key_b", vertex_b, k_fragment);
    ASSERT_TRUE(a.valid());
    ASSERT_TRUE(b.valid());
    EXPECT_NE(a.program(), b.program());
    // The second pair met an entry with its own key but different sources, and was compiled
    // instead of taking that program.
    EXPECT_EQ(count_of(log, wxLOG_Debug, k_no_hit), 2u);
    a_again.compileProgram("test::key_a", vertex_a, k_fragment);
    b_again.compileProgram("test::key_b", vertex_b, k_fragment);
    EXPECT_EQ(a_again.program(), a.program());
    EXPECT_EQ(b_again.program(), b.program());
    EXPECT_EQ(count_of(log, wxLOG_Debug, k_no_hit), 2u);
    EXPECT_EQ(draw(b_again, 1, 0, 1), (rgba{255, 0, 255, 255}));
  }
  // One file per key: the first pair is stored; the other compiles anew
  // after a restart instead of taking the stored one's program.
  EXPECT_EQ(read_bytes(cache_file_path(key)).find(vertex_b), std::string::npos);
  // Empties the memory but not the folder, so the next proxy made loads the stored first pair.
  drop_shader_cache();
  zvr_glslproxy restored_a, b;
  b.compileProgram("test::key_b", vertex_b, k_fragment);
  EXPECT_EQ(count_of(log, wxLOG_Debug, k_no_hit), 3u);
  EXPECT_TRUE(b.valid());
  // One program came from the file and one was just compiled.
  EXPECT_EQ(cached_program_count(), 2u);
  restored_a.compileProgram("test::key_a", vertex_a, k_fragment);
  EXPECT_EQ(count_of(log, wxLOG_Debug, k_no_hit), 3u);
  EXPECT_NE(restored_a.program(), b.program());
}

TEST_F(GlslProxyTest, LinkFailureReportsEachStageAndCachesNothing) {
  // The semicolon missing after vec4(1.0) breaks the fragment stage only.
  const std::string broken = "#version 120\nvoid main() { gl_FragColor = vec4(1.0) }\n";
  const uint32_t key = shader_cache_key(k_vertex, broken);
  {
    zvr_test::log_capture log;
    zvr_glslproxy proxy;
    proxy.compileProgram("test::broken", k_vertex, broken);
    EXPECT_FALSE(proxy.valid());
    EXPECT_EQ(proxy.program(), 0u);
    EXPECT_EQ(cached_program_count(), 0u);
    const auto errors = log.texts(wxLOG_Error);
    // Both stages are reported, the vertex stage first, although its source is fine.
    ASSERT_EQ(errors.size(), 2u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(errors[0].rfind("Shader Load Error:\n\n", 0), 0u);
    EXPECT_NE(errors[0].find("\n\nin shader\ntest::broken/ Vertexshader.fxpack\n\n"), std::string::npos);
    EXPECT_NE(errors[1].find("\n\nin shader\ntest::broken/ Fragmentshader.fxpack\n\n"), std::string::npos);

    proxy.compileProgram("test::broken", k_vertex, broken);  // compiled and reported again
    EXPECT_EQ(log.texts(wxLOG_Error).size(), 4u);
    EXPECT_EQ(count_of(log, wxLOG_Debug, k_no_hit), 2u);
  }
  // Checked after the block because the save happens when the last proxy goes.
  EXPECT_FALSE(fs::exists(cache_file_path(key)));
}

// Needs no window, as the report is built from strings. The line number is the third field between
// colons, counted from 1: "ERROR: 0:12: 'x'" splits into ERROR, 0 and 12, and in "ERROR::7: y" the
// empty field still counts, so 7 is third.
TEST(ShaderLinkReport, QuotesTheSourceLinesTheProgramLogNames) {
  std::string source;
  // Fifteen lines make 3 and 12 valid while 0 and 99 are out of range. Sorting by number puts 3
  // before 12; sorting as text would put 12 first.
  for (int i = 1; i <= 15; ++i) source += "line" + std::to_string(i) + "\n";
  // PLOG is replaced by each row's program log, while SLOG is passed as the shader log and stays.
  const std::string head =
      "Shader Load Error:\n\nPLOG\n----\nSLOG\n\nin shader\nfx/ Fragmentshader.fxpack\n\n"
      "---------------------\n\n";
  struct row {
    const char* why;
    std::string program_log;
    std::string quoted;
  } rows[] = {
      {"lines in ascending order, once each",
       "ERROR: 0:12: 'x' : syntax error\n\nERROR: 0:3: bad\nERROR: 0:12: again\n",
       "(3)\t\tline3\n(12)\t\tline12\n"},
      {"no ERROR, no quotes", "error: 0:12: lower case", ""},
      {"third field not a number or out of range", "ERROR: 0:x: a\nERROR: 0:99: b\nERROR: 0:0: c\n", ""},
      {"empty first field kept", "ERROR::7: y", "(7)\t\tline7\n"},
  };
  for (const row& r : rows) {
    const std::string report = shader_link_report(r.program_log, "SLOG", "fx/ Fragmentshader", source);
    std::string expected = head;
    expected.replace(expected.find("PLOG"), 4, r.program_log);
    EXPECT_EQ(report, expected + r.quoted) << r.why;
  }
  EXPECT_EQ(shader_link_report("ERROR: 0:2: z", "", "l", ""),
            "Shader Load Error:\n\nERROR: 0:2: z\n----\n\n\nin shader\nl.fxpack\n\n"
            "---------------------\n\n");
}

TEST_F(GlslProxyTest, EmptyFragmentSourceLinksTheVertexStageAlone) {
  zvr_glslproxy proxy;
  proxy.compileProgram("test::vertex_only", k_vertex, "");
  EXPECT_TRUE(proxy.valid());
  GLint attached = 0;
  glGetProgramiv(proxy.program(), GL_ATTACHED_SHADERS, &attached);
  // A count of 1 means that no fragment shader was made for the empty source.
  EXPECT_EQ(attached, 1);
}

TEST_F(GlslProxyTest, ProgramFilesAreReadLineByLineFromTheResources) {
  const fs::path folder = fs::path(zvr_test::resources_directory()) / "glsl_proxy_test";
  // A byte-order mark and CR LF line ends in one, no final line end in the other.
  std::string vertex_file = "\xEF\xBB\xBF";
  for (char c : k_vertex) vertex_file += c == '\n' ? std::string("\r\n") : std::string(1, c);
  write_bytes(folder / "plain.vert", vertex_file);
  // Drops the final newline, which the line-by-line reading has to put back.
  write_bytes(folder / "plain.frag", k_fragment.substr(0, k_fragment.size() - 1));

  zvr_glslproxy proxy;
  proxy.load_program_files("test::files", "glsl_proxy_test/plain.vert", "glsl_proxy_test/plain.frag");
  ASSERT_TRUE(proxy.valid());
  // The lookup compares the full sources, so a hit proves that the mark and the carriage returns
  // are gone and that the last line end was added.
  EXPECT_EQ(find_cached_program(shader_cache_key(k_vertex, k_fragment), k_vertex, k_fragment),
            proxy.program());
  EXPECT_EQ(draw(proxy, 0, 0, 1), (rgba{0, 0, 255, 255}));

  // A file that isn't there doesn't make loading fail: the program links from the other stage
  // alone and is cached like any other.
  zvr_glslproxy missing;
  missing.load_program_files("test::missing", "glsl_proxy_test/none.vert", "glsl_proxy_test/plain.frag");
  EXPECT_TRUE(missing.valid());
  EXPECT_NE(find_cached_program(shader_cache_key("", k_fragment), "", k_fragment), 0u);
  fs::remove_all(folder);
}

// A program compiled in one run comes back from its file in the next one
// without being compiled again.
TEST_F(GlslProxyTest, SavedProgramIsRestoredWithoutCompiling) {
  const uint32_t key = shader_cache_key(k_vertex, k_fragment);
  {
    zvr_glslproxy proxy;
    proxy.compileProgram("test::saved", k_vertex, k_fragment);
    ASSERT_TRUE(proxy.valid());
  }  // the last proxy saves the cache
  const std::string bytes = read_bytes(cache_file_path(key));
  // Built by hand instead of by the cache's own writer, so a change of the file layout fails here.
  const std::string sources = cache_file(3222, key, k_vertex, k_fragment);
  ASSERT_GE(bytes.size(), sources.size());
  EXPECT_EQ(bytes.substr(0, sources.size()), sources);
  EXPECT_EQ(bytes.size() > sources.size(), binary_formats() > 0);  // the driver's binary follows

  drop_shader_cache();
  // Taken before the proxy is made, since its constructor loads the cache and may already link
  // from source.
  const int64_t linked = programs_linked_from_source();
  zvr_test::log_capture log;
  zvr_glslproxy restarted;  // the first proxy loads the cache
  EXPECT_EQ(cached_program_count(), 1u);
  // Without driver binaries the file's sources are compiled instead.
  EXPECT_EQ(programs_linked_from_source(), binary_formats() > 0 ? linked : linked + 1);
  restarted.compileProgram("test::saved", k_vertex, k_fragment);
  EXPECT_TRUE(restarted.valid());
  EXPECT_EQ(count_of(log, wxLOG_Debug, k_no_hit), 0u);
  EXPECT_EQ(draw(restarted, 0, 1, 0), (rgba{0, 255, 0, 255}));
  EXPECT_TRUE(log.texts(wxLOG_Error).empty());
}

TEST_F(GlslProxyTest, DamagedCacheFilesAreReportedAndSkipped) {
  const uint32_t key = shader_cache_key(k_vertex, k_fragment);
  const std::string good = cache_file(3222, key, k_vertex, k_fragment);
  std::string edited_vertex = k_vertex;
  // Changes one letter and keeps the length, so the file still reads correctly and only the
  // sources no longer fit the stored key.
  edited_vertex[edited_vertex.find("gl_Vertex")] = 'G';
  // A trailer with a binary the driver cannot take, in a format it offers.
  std::vector<GLint> formats(static_cast<size_t>(std::max(binary_formats(), 1)), 0);
  // The vector has at least one element, so formats[0] can be read even when the driver offers no
  // format.
  if (binary_formats() > 0) glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats.data());
  // The trailer is a marker, a format, a length and 8 bytes of data, 20 bytes in all; cutting it
  // to 14 leaves 2 of the 8.
  const std::string refused_binary = le32(0x4250565a) + le32(static_cast<uint32_t>(formats[0])) +
                                     le32(8) + std::string("notabin!");
  // The first cut, at 20 bytes, leaves 8 bytes of the vertex source; the second leaves 2 of the 4
  // bytes of the fragment length.
  struct row {
    const char* why;
    std::string bytes;
    // A different marker is skipped without an error, and so is a bad trailer, because the sources
    // before it can still be compiled.
    bool reported;
    bool loaded;
  } rows[] = {
      {"intact", good, false, true},
      {"source edited after writing", cache_file(3222, key, edited_vertex, k_fragment), true, false},
      {"key changed", cache_file(3222, key + 1, k_vertex, k_fragment), true, false},
      {"cut short inside the vertex source", good.substr(0, 20), true, false},
      {"cut short inside the fragment length", good.substr(0, 12 + k_vertex.size() + 2), true, false},
      {"empty", "", true, false},
      {"another build's marker", cache_file(3221, key, k_vertex, k_fragment), false, false},
      {"binary refused, sources compiled", good + refused_binary, false, true},
      {"trailer cut short, sources compiled", good + refused_binary.substr(0, 14), false, true},
  };
  for (const row& r : rows) {
    drop_shader_cache();
    std::error_code ec;
    fs::remove_all(cache_folder(), ec);
    // The name is fixed and not made from the key, so the intact row shows that loading goes by
    // the file's contents.
    const fs::path path = cache_folder() / "4711.zvr_shadercache";
    write_bytes(path, r.bytes);
    zvr_test::log_capture log;
    {
      zvr_glslproxy proxy;  // loads
      EXPECT_EQ(count_of(log, wxLOG_Error, "LS006: Shader cache file"), r.reported ? 1u : 0u) << r.why;
      if (r.reported) {
        EXPECT_NE(log.texts(wxLOG_Error)[0].find("4711.zvr_shadercache"), std::string::npos);
      }
      EXPECT_EQ(cached_program_count(), r.loaded ? 1u : 0u) << r.why;
      EXPECT_EQ(find_cached_program(key, k_vertex, k_fragment) != 0, r.loaded) << r.why;
      if (r.loaded) {
        proxy.compileProgram("test::damage", k_vertex, k_fragment);
        EXPECT_EQ(count_of(log, wxLOG_Debug, k_no_hit), 0u) << r.why;
        EXPECT_EQ(draw(proxy, 1, 1, 0), (rgba{255, 255, 0, 255})) << r.why;
      }
    }
    EXPECT_TRUE(fs::exists(path)) << r.why;  // skipped files stay on disk
  }
}

TEST_F(GlslProxyTest, CacheFolderIsMadeWithMode0755) {
  // With a umask of 0 the folder keeps exactly the mode it was created with; a usual 022 would
  // turn 0777 into 0755 and hide a wrong mode.
  const mode_t previous = umask(0);
  { zvr_glslproxy proxy; }
  // Restored before the checks, so a failing ASSERT can't leave the process with the changed
  // umask.
  umask(previous);
  struct stat info {};
  ASSERT_EQ(stat(cache_folder().c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
}

}  // namespace
