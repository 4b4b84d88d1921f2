// A DMX fixture file: the text read as a fixture, written, and read again.
//   Nothing undefined happens;
//   what was read writes, reads back equal and writes the same text again.
#include <tinyxml.h>

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "keystone/dmx_fixture.h"
#include "xml_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("dmx_fixture", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  zvr_fixture fixture;
  if (!zvr_parse_fixture_text(fixture, text.c_str(), "input")) return 0;
  TiXmlDocument once;
  fixture.write_xml(once);
  const std::string first = zvr_fuzz::printed(once);
  zvr_fixture again;
  if (!zvr_parse_fixture_text(again, first, "saved")) zvr_fuzz::fail("a saved fixture does not read: " + first);
  if (!(again == fixture)) zvr_fuzz::fail("a saved fixture reads differently: " + first);
  TiXmlDocument twice;
  again.write_xml(twice);
  if (zvr_fuzz::printed(twice) != first) zvr_fuzz::fail("a fixture saves differently the second time: " + first);
  return 0;
}
