// Packed data attributes (LZF, then Base64) as show files keep them.
//   The whole input, as data: written into an attribute and read back, it
//   comes back byte for byte. The data ends at an inaccessible page, so
//   liblzf (built without the sanitizers) faults on any byte past it.
//   The input after its first two bytes, as an attribute text, read into a
//   buffer of the capacity those two bytes give (little-endian): a refused
//   attribute leaves the buffer as it was; one that reads is written and read
//   back to the same bytes.
#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/packed_blob.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "guarded_bytes.h"

namespace {

void check_round_trip(const uint8_t* data, std::size_t size) {
  const zvr_fuzz::guarded_bytes source(data, size);
  TiXmlElement element("Blob");
  write_packed_blob_attribute(source.data(), source.size(), "data", &element);
  zvr_fuzz::guarded_bytes back(size, 0x5a);
  if (!read_packed_blob_attribute(back.data(), back.size(), "data", &element))
    zvr_fuzz::fail(std::to_string(size) + " bytes written do not read back");
  if (size > 0 && std::memcmp(back.data(), source.data(), size) != 0)
    zvr_fuzz::fail(std::to_string(size) + " bytes written read back different");
}

void check_reader(const uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const std::size_t capacity = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8;
  // An attribute holds no NUL: the text ends at the first one, as a file's would.
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  TiXmlElement element("Blob");
  element.SetAttribute("data", text.c_str());
  std::vector<uint8_t> buffer(capacity + 1, 0xa5);
  const bool read = read_packed_blob_attribute(buffer.data(), capacity, "data", &element);
  if (buffer[capacity] != 0xa5) zvr_fuzz::fail("written past the capacity");
  if (!read) {
    for (std::size_t i = 0; i < capacity; ++i)
      if (buffer[i] != 0xa5) zvr_fuzz::fail("a refused attribute changed the buffer");
    return;
  }
  TiXmlElement again("Blob");
  write_packed_blob_attribute(buffer.data(), capacity, "data", &again);
  std::vector<uint8_t> back(capacity + 1, 0x5a);
  ZVR_FUZZ_CHECK(read_packed_blob_attribute(back.data(), capacity, "data", &again));
  ZVR_FUZZ_CHECK(std::memcmp(back.data(), buffer.data(), capacity) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("packed_blob", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  check_round_trip(data, size);
  check_reader(data, size);
  return 0;
}
