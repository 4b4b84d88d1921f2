// The one-pass XML check of a show load's members: each input is a member
// file's bytes as they come out of a received show archive.
//   Nothing undefined happens whatever the bytes are;
//   a document that passes names no problem, and one more root element
//   after it makes it fail;
//   the nodes counted never outnumber the bytes (each takes some).
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "ui/xml_wellformed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::size_t nodes = 0;
  const std::string problem = xml_wellformed_problem(bytes, &nodes);
  ZVR_FUZZ_CHECK(nodes <= bytes.size());
  if (!problem.empty()) return 0;
  ZVR_FUZZ_CHECK(!bytes.empty() && nodes >= 1);
  ZVR_FUZZ_CHECK(!xml_wellformed_problem(bytes + "<x/>").empty());
  return 0;
}
