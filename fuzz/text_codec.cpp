// Byte strings from files and the network (UTF-8, or older Latin-1 names)
// to wide strings and back: nothing readable vanishes, what was read once
// crosses to bytes and back unchanged, and bytes read as UTF-8 are written
// back as they were.
#include <cstdint>
#include <string>

#include "core/text_codec.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("text_codec", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const wxString text = from_bytes(bytes);
  if (!bytes.empty() && text.empty()) zvr_fuzz::fail("non-empty bytes read as an empty text");
  const std::string written = to_bytes(text);
  if (from_bytes(written) != text) zvr_fuzz::fail("a text read once does not cross to bytes and back");
  // Read as UTF-8 (not as Latin-1), the bytes come back as they were.
  if (text != wxString(bytes.data(), wxConvISO8859_1, bytes.size()) && written != bytes)
    zvr_fuzz::fail("UTF-8 bytes come back different");
  // The C-string form stops at the first NUL, as an XML attribute would.
  from_bytes(bytes.c_str());
  return 0;
}
