/*
 * Supplies the effect tests with a fake medium, packs zipped on disk, textures that can be written
 * and read back, PNG data and a fixture that builds the host objects. The fixture opens a GL
 * window first, since the texture helpers and the medium need a current context, then creates
 * settings, cache, widget registry and effect manager. Teardown undoes this in roughly the reverse
 * order, with the window near the end.
 */
#include "effect_fixtures.h"

#include <cstdlib>
#include <fstream>
#include <zlib.h>

#include "gl/shader_cache.h"
#include "effects/effect_manager.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace zvr_fxtest {

frames_medium::frames_medium(uint32_t frames, uint32_t w, uint32_t h) {
  width = w;
  height = h;
  frame_count = frames;
  for (uint32_t i = 0; i < frames; ++i) {
    // Neighbouring frames differ by 10 in shade, so a test can tell the frame from one byte. The
    // cast wraps from frame 26 on: 260 becomes 4.
    const uint8_t v = static_cast<uint8_t>(i * 10);
    std::vector<uint8_t> px;
    for (uint32_t p = 0; p < w * h; ++p) px.insert(px.end(), {v, v, v, 255});
    textures.push_back(make_texture(static_cast<int>(w), static_cast<int>(h), px));
  }
}

frames_medium::~frames_medium() {
  for (uint32_t t : textures) glDeleteTextures(1, &t);
}

void frames_medium::get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t offset) {
  // The texture argument works both ways: it arrives as a frame number and leaves as a texture
  // name, so it is recorded before being overwritten. A frame past the end gives 0, like one not
  // ready.
  requests.push_back({texture, offset});
  texture = deliver && texture < textures.size() ? textures[texture] : 0;
}

void make_pack(const fs::path& pack, const std::string& shader,
               const std::map<std::string, std::vector<uint8_t>>& textures,
               const std::string& source_name) {
  const fs::path stage = pack.parent_path() / (".stage-" + pack.filename().string());
  fs::remove_all(stage);
  fs::create_directories(stage / "effects");
  fs::create_directories(stage / "textures");
  std::ofstream(stage / "effects" / source_name, std::ios::binary) << shader;
  for (const auto& t : textures) {
    std::ofstream out(stage / "textures" / t.first, std::ios::binary);
    out.write(reinterpret_cast<const char*>(t.second.data()), static_cast<std::streamsize>(t.second.size()));
  }
  // zip adds to an archive that exists already, which would keep members of the previous pack.
  fs::remove(pack);
  // Running inside the staging folder makes the member names start at effects/ and textures/.
  const std::string command = "cd '" + stage.string() + "' && zip -q -r '" + pack.string() + "' effects textures";
  // A failure returns from this helper alone; the calling test runs on, marked as failed.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  fs::remove_all(stage);
}

uint32_t make_texture(int w, int h, const std::vector<uint8_t>& rgba) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // The default minifying filter expects mipmaps, without which the texture would be incomplete;
  // nearest also keeps the texels unblended.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return t;
}

// The size comes from the texture itself, so callers can check output of unknown size. Four bytes
// per texel, bottom row first; the texture stays bound.
std::vector<uint8_t> read_texture(uint32_t texture) {
  GLint w = 0, h = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

namespace {
void put32(std::vector<uint8_t>& v, uint32_t x) {
  // Highest byte first, as PNG wants: 0x01020304 is stored as 01 02 03 04.
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}
void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  // The length counts the data alone, while the checksum covers the type and the data.
  put32(png, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  put32(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}
}  // namespace

std::vector<uint8_t> png_bytes(int w, int h, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  put32(ihdr, static_cast<uint32_t>(w));
  put32(ihdr, static_cast<uint32_t>(h));
  // Eight bits per channel, colour type 6 for RGBA, then the standard compression, filter method
  // and no interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk(png, "IHDR", ihdr);
  std::vector<uint8_t> raw;
  for (int y = 0; y < h; ++y) {
    // Every row starts with its filter type; 0 means the bytes follow as they are.
    raw.push_back(0);
    raw.insert(raw.end(), rgba.begin() + y * w * 4, rgba.begin() + (y + 1) * w * 4);
  }
  // The size goes in as the room available and comes back as the bytes used, to which the buffer
  // is then cut.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(size);
  compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(size);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});
  return png;
}

void effects_test::SetUp() {
  ZVR_REQUIRE_DISPLAY();
  window = std::make_unique<zvr_test::gl_test_window>(64, 64);
  ASSERT_TRUE(window->ok());
  settings = std::make_unique<SingletonAccessor<zvr_config>>();
  const fs::path dir = effects_dir();
  // Removing a symbolic link deletes the link and leaves the folder it points to untouched.
  fs::remove_all(dir);  // a link to the shipped packs, or an earlier test's fixtures
  fs::create_directories(dir);
  install_still_picture_kind();  // pack textures are still pictures
  cache = std::make_unique<zvr_globalmediacache>();
  registry = std::make_unique<zvr_widgetregistry>();
  g_widgetregistry = registry.get();
  effects = std::make_unique<zvr_effectmanager>();
  glEnableClientState(GL_VERTEX_ARRAY);
}

void effects_test::TearDown() {
  // googletest calls this even when SetUp stopped early, so the window may be missing; resetting
  // the empty pointers does nothing.
  if (window) window->make_current();
  effects.reset();
  registry.reset();
  g_widgetregistry = nullptr;
  cache.reset();
  // Cached programs belong to this test's context.
  drop_shader_cache();
  settings.reset();
  window.reset();
  zvr_test::remove_config_files();
}

fs::path effects_test::effects_dir() const { return fs::path(zvr_test::resources_directory()) / "effects"; }

void effects_test::set_render_size(int w, int h) {
  (*settings)->set_int("/windows/out/", "use_different_rendersize", 1);
  (*settings)->set_int("/windows/out/", "rendersizeX", w);
  (*settings)->set_int("/windows/out/", "rendersizeY", h);
}

}  // namespace zvr_fxtest
