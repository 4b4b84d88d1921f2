// The download server's pack list: whatever the server sends, every entry
// is a plain pack name inside the effects folder and its checksum, when
// there is one, is 64 lower-case hex digits.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "ui/shader_pack_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n';
  const auto entries = parse_pack_index(text);
  if (entries.size() > lines) zvr_fuzz::fail("more packs than lines");
  for (const auto& e : entries) {
    const std::string& n = e.name;
    if (n.size() <= 7 || n.compare(n.size() - 7, 7, ".fxpack") != 0) zvr_fuzz::fail("not a .fxpack name");
    if (n.find_first_of("/\\") != std::string::npos) zvr_fuzz::fail("a name with a folder");
    if (n[0] == '_' || n[0] == '.' || n.find("sys") != std::string::npos) zvr_fuzz::fail("a reserved name");
    for (const char c : n)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) zvr_fuzz::fail("a control character in a name");
    if (!e.sha256.empty()) {
      if (e.sha256.size() != 64) zvr_fuzz::fail("a checksum of the wrong length");
      for (const char c : e.sha256)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) zvr_fuzz::fail("a checksum digit that is not lower-case hex");
    }
  }
  return 0;
}
