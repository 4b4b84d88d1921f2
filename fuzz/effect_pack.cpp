// Effect packs, the zip files operators download and share: each input is
// the pack file, loaded as the effect manager loads one (textures extracted
// from "textures/", the first "effects/*.zvf" preprocessed and compiled with
// the GL of a hidden window current).
//   Nothing undefined happens whatever the archive holds;
//   extraction writes plain files straight into the private temporary
//   folder under the pack's name, never a folder;
//   what a pack unpacks keeps to its bounds (made small here, so that inputs
//   reach past them): no file larger than a member may be, none past the
//   pack's total, whatever the directory claims.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "core/text_codec.h"
#include "effects/effect_pack.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "gl_test_window.h"

namespace {

namespace fs = std::filesystem;

zvr_test::gl_test_window& window() {
  static auto* w = new zvr_test::gl_test_window(64, 64);
  return *w;
}

std::string pack_path;

// Bounds a fuzzer's inputs can reach past.
const t_pack_limits k_limits = [] {
  t_pack_limits l;
  l.shader_bytes = 16 * 1024;
  l.member_bytes = 32 * 1024;
  l.total_bytes = 48 * 1024;
  l.entries = 64;
  return l;
}();

// Every entry of the folder with its kind, and nothing below it.
std::set<std::string> entries(const std::string& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    out.insert(it->path().filename().string() + (it->is_directory(ec) ? "/" : ""));
  return out;
}

void empty_folder(const std::string& folder, const std::string& prefix) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(prefix, 0) == 0) fs::remove_all(it->path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("effect_pack", zvr_fuzz::t_toolkit::display);
  zvr_fuzz::require_gl(window(), "effect_pack");
  pack_path = zvr_test::scratch_directory() + "/input.zip";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (!zvr_fuzz::write_file(pack_path, data, size)) zvr_fuzz::fail("cannot write the pack");
  const std::string temp = to_bytes(zvr_effectbase::temp_folder());
  const std::string prefix = "FuzzPack";
  empty_folder(temp, prefix);
  const std::set<std::string> before = entries(temp);
  {
    zvr_fxpack pack;
    pack.name = wxString::FromUTF8(prefix.c_str());
    pack.pack_path = wxString::FromUTF8(pack_path.c_str());
    pack.limits = k_limits;
    const bool loaded = pack.load();
    ZVR_FUZZ_CHECK(loaded == pack.loaded);
  }
  // What extraction added: plain files of the pack's prefix, nothing else,
  // each within the member bound and all within the pack's.
  uint64_t total = 0;
  for (const std::string& entry : entries(temp)) {
    if (before.count(entry)) continue;
    ZVR_FUZZ_CHECK(entry.rfind(prefix, 0) == 0);
    ZVR_FUZZ_CHECK(entry.back() != '/');
    std::error_code ec;
    const uint64_t size = fs::file_size(fs::path(temp) / entry, ec);
    ZVR_FUZZ_CHECK(!ec && size <= k_limits.member_bytes);
    total += size;
  }
  ZVR_FUZZ_CHECK(total <= k_limits.total_bytes);
  empty_folder(temp, prefix);
  return 0;
}
