// Shader cache files (the compiled programs a previous run left in the
// user's data folder), with the GL of a hidden window current. Each input is
// stored as a cache file and loaded twice: as it is, and with its key made
// to match its sources (an input whose counted sources do not read whole
// stays as it is), so that the sources reach the compiler and a stored
// driver binary reaches the driver.
//   A file whose key does not match its sources enters nothing;
//   nothing undefined happens; the cache empties cleanly afterwards.
#include <GL/glew.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <wx/filename.h>

#include "gl/shader_cache.h"
#include "core/text_codec.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "gl_test_window.h"

namespace {

zvr_test::gl_test_window& window() {
  static auto* w = new zvr_test::gl_test_window(64, 64);
  return *w;
}

uint32_t get_u32(const std::string& bytes, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

// The two counted sources after the marker and the key, when they read whole.
bool read_sources(const std::string& bytes, std::string& vertex, std::string& fragment) {
  std::size_t at = 8;
  for (std::string* out : {&vertex, &fragment}) {
    if (bytes.size() < at + 4) return false;
    const uint32_t length = get_u32(bytes, at);
    at += 4;
    if (bytes.size() - at < length) return false;
    out->assign(bytes, at, length);
    at += length;
  }
  return true;
}

void load_file(const std::string& bytes) {
  const std::string path = to_bytes(shader_cache_dir()) + "/fuzz.zvr_shadercache";
  if (!zvr_fuzz::write_file(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
    zvr_fuzz::fail("cannot write " + path);
  load_shader_cache();
  std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("shader_cache", zvr_fuzz::t_toolkit::display);
  zvr_fuzz::require_gl(window(), "shader_cache");
  wxFileName::Mkdir(shader_cache_dir(), 0755, wxPATH_MKDIR_FULL);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string vertex, fragment;
  const bool whole = read_sources(bytes, vertex, fragment);
  load_file(bytes);
  if (whole && get_u32(bytes, 4) != shader_cache_key(vertex, fragment))
    ZVR_FUZZ_CHECK(cached_program_count() == 0);
  drop_shader_cache();
  if (whole) {
    const uint32_t key = shader_cache_key(vertex, fragment);
    for (int i = 0; i < 4; ++i)
      bytes[4 + static_cast<std::size_t>(i)] = static_cast<char>((key >> (8 * i)) & 0xff);
    load_file(bytes);
    ZVR_FUZZ_CHECK(cached_program_count() <= 1);
    drop_shader_cache();
  }
  glGetError();
  return 0;
}
